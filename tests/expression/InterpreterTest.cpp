/*
 * Tests the interpreter: EvaluateIPTerm over a table of grammar, function and reference cases; the
 * 15-digit rounding of results; Compile and Evaluate reusing one compiled term and folding
 * constant parts; and TPowerCache agreeing with Power. It also checks that bad text is rejected as
 * "syntax error" and kept apart from a NumericError carrying a NumericFault kind. The reference
 * rows fix test::SampleContext's values: X[0]=0.25, X[1]=2, X[2]=3, X[4]=0, k[1]=0.5, k[2]=4,
 * k[31]=0.1, t[0]=1.25 and t[1]=-0.75. X[5], k[33] and t[2] lie out of range.
 */
#include "TestSupport.h"

#include "expression/Interpreter.h"
#include "expression/NumericOperations.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace kr {
namespace {

using test::SampleContext;
using test::ThroughText;

struct ValueCase {
    const char* Text;
    double Expected; // before the 15-digit rounding
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << '"' << c.Text << '"';
}

class ExpressionValue : public ::testing::TestWithParam<ValueCase> {};

// Each row gets a fresh SampleContext, so no row sees another row's state.
TEST_P(ExpressionValue, EvaluatesToRoundedValue) {
    TEvaluationContext context = SampleContext();
    const ValueCase& c = GetParam();
    EXPECT_EQ(EvaluateIPTerm(c.Text, context), ThroughText(c.Expected)) << c.Text;
}

constexpr double Pi = std::numbers::pi;

INSTANTIATE_TEST_SUITE_P(
    Grammar, ExpressionValue,
    ::testing::Values(
        // precedence and associativity
        ValueCase{"1+2*3", 7}, ValueCase{"(1+2)*3", 9}, ValueCase{"10 - 4 - 3", 3},
        ValueCase{"64 / 4 / 2", 8}, ValueCase{"2^3^2", 512}, ValueCase{"2**3**2", 512},
        ValueCase{"-2^2", -4}, ValueCase{"2^-1", 0.5}, ValueCase{"2^-1*4", 2},
        ValueCase{"2^-1^2", 0.5}, ValueCase{"2 * 3 MOD 4", 2}, ValueCase{"2 + 3 MOD 2", 3},
        ValueCase{"1 = (1 = 1)", 1}, ValueCase{"0 = 1 < 2", 0}, ValueCase{"2 < 3 = 1", 1},
        ValueCase{"NOT 0 + 1", 2}, ValueCase{"NOT 2 ^ 2", 0}, ValueCase{"NOT 2 = 1", 0},
        ValueCase{"0 AND 0 XOR 1", 0}, ValueCase{"1 OR 0 AND 0", 1}, ValueCase{"1 XOR 1 OR 1", 1},
        ValueCase{"--3", 3}, ValueCase{"- -3", 3}, ValueCase{"+-+3", -3}, ValueCase{"NOT NOT 5", 1},
        ValueCase{"NOT - 2 * 3", 0}, ValueCase{"- NOT 0 ^ 2", -1}, ValueCase{"2 ^ NOT 0 ^ 3", 2},
        // relations and logic give 0 or 1
        ValueCase{"1 <> 2", 1}, ValueCase{"2 <= 2", 1}, ValueCase{"3 >= 4", 0},
        ValueCase{"3 > 2", 1}, ValueCase{"3 < 2", 0}, ValueCase{"2 AND -1", 1},
        ValueCase{"0 OR 0", 0}, ValueCase{"2 XOR 3", 0}, ValueCase{"0 XOR 3", 1},
        // operators and functions
        ValueCase{"7 MOD -2", 1}, ValueCase{"-7 MOD 2", -1}, ValueCase{"5.5 MOD 2", 1.5},
        ValueCase{"-5.5 MOD 2", -1.5}, ValueCase{"ROUND(-2.5)", -3}, ValueCase{"ROUND(2.5)", 3},
        ValueCase{"ROUND(2.4999)", 2}, ValueCase{"FACT(-3)", 1}, ValueCase{"FACT(3.01)", 24},
        ValueCase{"FACT(2.3)", 6}, ValueCase{"FACT(0)", 1}, ValueCase{"FACT(12)", 479001600},
        ValueCase{"ABS(-2.5)", 2.5}, ValueCase{"abs (-1)", 1}, ValueCase{"SQRT(16)", 4},
        ValueCase{"EXP(1)", std::exp(1.0)}, ValueCase{"LOG(10)", std::log(10.0)},
        ValueCase{"LOG10(1000)", 3}, ValueCase{"CEIL(2.1)", 3}, ValueCase{"CEIL(-2.1)", -2},
        ValueCase{"FLOOR(-2.1)", -3}, ValueCase{"FLOOR(2.9)", 2},
        ValueCase{"SIN(PI)", std::sin(Pi)}, ValueCase{"COS(1)", std::cos(1.0)},
        ValueCase{"TAN(1)", std::tan(1.0)}, ValueCase{"ASIN(1)", Pi / 2},
        ValueCase{"ACOS(0.5)", std::acos(0.5)}, ValueCase{"ATAN(1)", Pi / 4},
        ValueCase{"(-2)^3", -8}, ValueCase{"(-2)^-2", 0.25}, ValueCase{"0^0", 1},
        ValueCase{"0^2.5", 0}, ValueCase{"4^0.5", 2}, ValueCase{"2^0.5", std::sqrt(2.0)},
        ValueCase{"1.1^3", 1.1 * 1.1 * 1.1}, ValueCase{"10^-400", 0}, ValueCase{"1E-300/1E300", 0},
        ValueCase{"1/3", 1.0 / 3},
        // numbers, constants, keywords in any case
        ValueCase{"1e3", 1000}, ValueCase{"1.5E-3", 0.0015}, ValueCase{"1E+2", 100},
        ValueCase{"0", 0}, ValueCase{"0.125", 0.125}, ValueCase{"1E-400", 0}, ValueCase{"pi", Pi},
        ValueCase{"Pi", Pi}, ValueCase{"PI", Pi}, ValueCase{"TIME", 1}, ValueCase{"2 mod 3", 2},
        ValueCase{"Not 0", 1},
        // references and line ends
        ValueCase{"X[0]", 0.25}, ValueCase{"X[1]*k[2]+t[0]", 9.25}, ValueCase{"t[1]", -0.75},
        ValueCase{"k[31] * X[1] * X[2]^2", 0.1 * 2 * 9},
        ValueCase{"(k[1]*X[1])/(k[2]+X[1])", 1.0 / 6}, ValueCase{"X[4] = 0", 1},
        ValueCase{"\t1 +  2 ", 3}, ValueCase{"1\n", 1}));

// The default context is enough because no reference is read. 1/3 comes back as 0.333333333333333,
// rounded to 15 significant digits.
TEST(EvaluateIPTerm, KeepsFifteenSignificantDigits) {
    TEvaluationContext context;
    EXPECT_EQ(EvaluateIPTerm("1/3", context), 0.333333333333333);
    EXPECT_EQ(EvaluateIPTerm("2/3*1E-20", context), 6.66666666666667E-21);
    EXPECT_EQ(EvaluateIPTerm("-1/3*1E200", context), -3.33333333333333E199);
    EXPECT_TRUE(std::signbit(EvaluateIPTerm("1", context)) == false);
    EXPECT_FALSE(std::signbit(EvaluateIPTerm("-0", context))); // read back as 0
}

// The compiled term reads the context at each Evaluate, so setting X[1] to 4 gives 0.5*4/(4+4) +
// 1.25^2 = 1.8125.
TEST(EvaluateIPTerm, CompiledTermGivesSameValueEveryTime) {
    TEvaluationContext context = SampleContext();
    const TCompiledTerm term = Compile("(k[1]*X[1])/(k[2]+X[1]) + t[0]^2");
    const double first = Evaluate(term, context);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Evaluate(term, context), first);
    context.StateValues[1] = 4.0;
    EXPECT_EQ(Evaluate(term, context), ThroughText(0.5 * 4 / 8 + 1.25 * 1.25));
}

TEST(EvaluateIPTerm, ConstantPartsAreComputedOnceWithTheSameValue) {
    TEvaluationContext context = SampleContext();
    // log(2) and 2^0.5*3 are folded into constants; X[1] stays a read.
    const TCompiledTerm term = Compile("X[1]*(log(2)/(2^0.5*3))");
    // Three instructions remain, and the folded constant is the second of them.
    ASSERT_EQ(term.Code().size(), 3u);
    EXPECT_EQ(term.Code()[1].Code, TOpCode::PushConstant);
    EXPECT_EQ(Evaluate(term, context), ThroughText(2.0 * (NaturalLog(2) / (Power(2, 0.5) * 3))));
    // A constant part that faults is left to fault when the term is evaluated.
    const TCompiledTerm faulting = Compile("X[1] + 1/0");
    EXPECT_EQ(faulting.Code().size(), 5u);
    EXPECT_THROW(Evaluate(faulting, context), NumericError);
}

// Powers kept by their operands: the same operands give Power's value again, other
// operands their own, and a power that faults faults every time.
TEST(PowerCache, GivesThePowersOfItsOperandsAndRepeatsFaults) {
    TPowerCache cache;
    // (2, 1.5) recurs after other operands, so a stale entry would show. The pairs that fault
    // under Power also recur, so a kept fault must be thrown again.
    const std::vector<std::pair<double, double>> operands{
        {2, 1.5},  {2, 1.5},  {3, 1.5},     {2, 0.5},     {2, 1.5},  {0.25, 2.5}, {2, 3},
        {-2, 1.5}, {-2, 1.5}, {1e300, 1.5}, {1e300, 1.5}, {0, -0.5}, {2, 1.5}};
    for (const auto& [a, b] : operands) {
        double expected = 0;
        try {
            expected = Power(a, b);
        } catch (const NumericError&) {
            EXPECT_THROW(cache.Power(a, b), NumericError) << a << "^" << b;
            continue;
        }
        EXPECT_EQ(cache.Power(a, b), expected) << a << "^" << b;
    }
    TEvaluationContext context = SampleContext();
    // The compiled power must follow X[1] from 2 to 3 rather than repeat the first result.
    const TCompiledTerm term = Compile("X[1]^1.5");
    EXPECT_EQ(Evaluate(term, context), ThroughText(Power(context.StateValues[1], 1.5)));
    context.StateValues[1] = 3.0;
    EXPECT_EQ(Evaluate(term, context), ThroughText(Power(3.0, 1.5)));
}

class SyntaxError : public ::testing::TestWithParam<std::string> {};

TEST_P(SyntaxError, IsRejected) {
    TEvaluationContext context = SampleContext();
    // NumericError is caught first, so a numeric fault is reported as its own failure and cannot
    // pass as an Error.
    try {
        EvaluateIPTerm(GetParam(), context);
        ADD_FAILURE() << "accepted: " << GetParam();
    } catch (const NumericError&) {
        ADD_FAILURE() << "numeric fault instead of syntax error: " << GetParam();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "syntax error");
    }
}

// The std::string built with length 4 keeps the embedded NUL, where a plain char pointer would
// end. 1E400 and X[99999999999] are syntax errors, not numeric faults. Of the line ends, only a
// single trailing \n is accepted, as the value rows show.
INSTANTIATE_TEST_SUITE_P(Grammar, SyntaxError,
                         ::testing::Values("", " ", "1 < 2 < 3", "1 = 1 = 1", "1 = 2 <> 3",
                                           "1 <= 2 > 0", ".5", "5.", "1.5.3", "1..2", "007",
                                           "X[01]", "x[1]", "K[1]", "T[1]", "X [1]", "X[ 1]", "X[]",
                                           "X[-1]", "X[1", "X[99999999999]", "1E400", "(1", "1)",
                                           "()", "(1))", "((1)", "1 2", "1 +", "* 2", "1 ** ** 2",
                                           "1^", "SIN", "SIN 1", "SIN()", "2 NOT 1", "NOT", "1 # 2",
                                           "1,2", "a b", "@", "1;", "\x80", "1\n2", "1\r\n",
                                           "1\n\n", "1\n\r", std::string("1\0+2", 4),
                                           "1 = NOT 2 = 3", "1 e5", "1 ^ - ", "k[1][2]"));

struct FaultCase {
    const char* Text;
    NumericFault Fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << '"' << c.Text << '"';
}

class NumericFaultCase : public ::testing::TestWithParam<FaultCase> {};

TEST_P(NumericFaultCase, RaisesItsFault) {
    TEvaluationContext context = SampleContext();
    try {
        // A returned value fails the row. Exceptions other than NumericError escape and fail the
        // test.
        double value = EvaluateIPTerm(GetParam().Text, context);
        ADD_FAILURE() << GetParam().Text << " gave " << value;
    } catch (const NumericError& e) {
        EXPECT_EQ(e.fault(), GetParam().Fault) << GetParam().Text << ": " << e.what();
    }
}

using F = NumericFault;
// 0/0 and 0 MOD 0 give InvalidOperation, while a non-zero value over zero and LOG(0) give
// ZeroDivide. 10^-5000 is Overflow, whereas 10^-400 gives 0. 13! = 6227020800 overflows, whereas
// 12! = 479001600 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Operations, NumericFaultCase,
    ::testing::Values(
        FaultCase{"1/0", F::ZeroDivide}, FaultCase{"0/0", F::InvalidOperation},
        FaultCase{"1/(X[1]-2)", F::ZeroDivide}, FaultCase{"1 MOD 0", F::ZeroDivide},
        FaultCase{"0 MOD 0", F::InvalidOperation}, FaultCase{"SQRT(-1)", F::InvalidOperation},
        FaultCase{"LOG(-1)", F::InvalidOperation}, FaultCase{"LOG(0)", F::ZeroDivide},
        FaultCase{"LOG10(-1)", F::InvalidOperation}, FaultCase{"(-8)^0.5", F::InvalidOperation},
        FaultCase{"(-8)^(1/3)", F::InvalidOperation}, FaultCase{"0^-1", F::ZeroDivide},
        FaultCase{"0^-0.5", F::ZeroDivide}, FaultCase{"10^400", F::Overflow},
        FaultCase{"10^-5000", F::Overflow}, FaultCase{"2^1E10", F::Overflow},
        FaultCase{"1E308*10", F::Overflow}, FaultCase{"1E308+1E308", F::Overflow},
        FaultCase{"-1E308-1E308", F::Overflow}, FaultCase{"1E308/1E-10", F::Overflow},
        FaultCase{"EXP(1000)", F::Overflow}, FaultCase{"ASIN(2)", F::InvalidOperation},
        FaultCase{"ACOS(-1.5)", F::InvalidOperation}, FaultCase{"FACT(13)", F::Overflow},
        FaultCase{"CEIL(3E9)", F::InvalidOperation}, FaultCase{"FLOOR(-3E9)", F::InvalidOperation},
        FaultCase{"ROUND(1E19)", F::InvalidOperation}, FaultCase{"X[5]", F::RangeError},
        FaultCase{"k[33]", F::RangeError}, FaultCase{"t[2]", F::RangeError},
        // the fault stops the evaluation even when a later operation would hide it
        FaultCase{"0 * (1/0)", F::ZeroDivide}, FaultCase{"1/(1/0)", F::ZeroDivide},
        FaultCase{"(1E308*10) > 0", F::Overflow}));

TEST(EvaluateIPTerm, NonFiniteInputValueCannotBeReadBack) {
    TEvaluationContext context = SampleContext();
    // The NaN fails when the result is read back, giving ConversionError rather than a value.
    context.StateValues[1] = std::nan("");
    try {
        EvaluateIPTerm("X[1]", context);
        ADD_FAILURE();
    } catch (const NumericError& e) {
        EXPECT_EQ(e.fault(), NumericFault::ConversionError);
    }
    EXPECT_THROW(EvaluateIPTerm("X[1] + 1", context), NumericError);
    // The largest double rounds up to a text that no double can hold.
    try {
        EvaluateIPTerm("1.7976931348623157E308", context);
        ADD_FAILURE();
    } catch (const NumericError& e) {
        EXPECT_EQ(e.fault(), NumericFault::ConversionError);
    }
}

} // namespace
} // namespace kr
