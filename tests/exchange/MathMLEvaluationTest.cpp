/*
 * Checks text evaluation of formulas. EvaluateFormula turns a formula into its value as text,
 * drawing any random numbers from the generator it is given. Any formula it cannot evaluate,
 * whether through an unknown name, a numeric fault or bad syntax, yields the shared failure marker
 * text. EvaluateImportedFormula handles text converted from MathML: it answers infinities and NaN
 * as words and gives the marker for time. ReplaceInternalOperators turns the one-character
 * operators of that text into words.
 */
#include "exchange/MathML.h"

#include "expression/RandomGenerator.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace kr {
namespace {

// One parameterized case: a formula and the text it should evaluate to.
struct FormulaCase {
    const char* Formula;
    const char* Value; // nullptr: the failure marker
};

// Lets gtest name a failing case by its formula instead of dumping the struct's bytes.
void PrintTo(const FormulaCase& c, std::ostream* os) {
    *os << '"' << c.Formula << '"';
}

class FormulaValue : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(FormulaValue, EvaluatesToText) {
    TRandomGenerator random(7);
    const FormulaCase& c = GetParam();
    // A null Value stands for the failure marker, so failure cases need not spell out its text.
    EXPECT_EQ(EvaluateFormula(c.Formula, random), c.Value ? c.Value : FormulaFailureMarker());
}

// The expected texts fix precedence and rounding. 2^3^2 is 512, so power groups to the right; -2^2
// is -4, so power binds tighter than negation. mod takes the sign of its left operand (7 mod -2 is
// 1, -7 mod 2 is -1), and round(-2.5) is -3, so halves round away from zero.
INSTANTIATE_TEST_SUITE_P(
    Values, FormulaValue,
    ::testing::Values(
        FormulaCase{"2*time", "2"}, FormulaCase{"1/3", "0.333333333333333"},
        FormulaCase{"0.1+0.2", "0.3"}, FormulaCase{"2^3^2", "512"}, FormulaCase{"-2^2", "-4"},
        FormulaCase{"7 mod -2", "1"}, FormulaCase{"-7 mod 2", "-1"}, FormulaCase{"not 0 + 1", "2"},
        FormulaCase{"1 = (1 = 1)", "1"}, FormulaCase{"2 < 3 and 3 <> 3", "0"},
        FormulaCase{"0 or 2", "1"}, FormulaCase{"1 xor 1", "0"}, FormulaCase{"round(-2.5)", "-3"},
        FormulaCase{"round(2.5)", "3"}, FormulaCase{"fact(3.01)", "24"},
        FormulaCase{"fact(-3)", "1"}, FormulaCase{"ceil(2.1) * floor(-2.1)", "-9"},
        FormulaCase{"log10(1000) + log(exp(2))", "5"}, FormulaCase{"PI", "3.14159265358979"},
        FormulaCase{"abs(-1.5E-5)", "1.5E-5"}, FormulaCase{"1E20*10", "1E21"},
        FormulaCase{"2 * ( 3 + 4 )", "14"},
        // failures
        FormulaCase{"a + 1", nullptr}, FormulaCase{"SA", nullptr}, FormulaCase{"randu", nullptr},
        FormulaCase{"X[1]", nullptr}, FormulaCase{"1/0", nullptr}, FormulaCase{"0/0", nullptr},
        FormulaCase{"sqrt(-1)", nullptr}, FormulaCase{"log(0)", nullptr},
        FormulaCase{"exp(1000)", nullptr}, FormulaCase{"1e999", nullptr},
        FormulaCase{"1 < 2 < 3", nullptr}, FormulaCase{"", nullptr}, FormulaCase{"(1", nullptr},
        FormulaCase{"1\r2", nullptr}, FormulaCase{"INF", nullptr}));

TEST(FormulaValue, FailureMarkerText) {
    // The marker is the general-format text of FormulaFailureValue, so a computed value and the
    // marker compare as plain text.
    EXPECT_EQ(FormulaFailureMarker(), "-1.7E308");
    EXPECT_EQ(FormatGeneral(FormulaFailureValue), FormulaFailureMarker());
}

TEST(FormulaValue, RandomDrawsComeFromTheGivenGenerator) {
    // Two generators with one seed give the same first draw, whether the name is written in lower
    // or upper case.
    TRandomGenerator first(42), second(42);
    const std::string a = EvaluateFormula("random", first);
    EXPECT_EQ(a, EvaluateFormula("RANDOM", second));
    // The drawn text parses back to a number in [0, 1).
    const double value = *ParseNumber(a);
    EXPECT_GE(value, 0.0);
    EXPECT_LT(value, 1.0);
    // The generator advanced: the next draw differs.
    EXPECT_NE(EvaluateFormula("random", first), a);
    // randg is accepted inside arithmetic, while randu is among the failing cases above.
    EXPECT_NE(EvaluateFormula("randg + 100", first), FormulaFailureMarker());
}

// Infinity and NaN come back as words, but arithmetic with an infinity gives the marker, so
// 1/(INF) does not become 0. Time is refused here, although EvaluateFormula accepts it.
TEST(ImportedFormula, AnswersInfinityAndRefusesTime) {
    const struct {
        const char* Formula;
        std::string Value;
    } cases[] = {
        {"(- (INF) )", "-INF"},
        {"( (inf) )", "INF"},
        {"(NAN)", "NAN"},
        {"(- (NAN) )", "NAN"},
        {"2 * Time", FormulaFailureMarker()},
        {"sin(time)", FormulaFailureMarker()},
        // arithmetic with an infinity is not the infinity
        {"1 / (INF)", FormulaFailureMarker()},
        {"( 1 +( 2 * 3 ))", "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateImportedFormula(c.Formula), c.Value) << c.Formula;
}

TEST(ImportedFormula, InternalOperatorsBecomeWords) {
    // Maps & | % ? ! to and, or, mod, xor and not, each padded with a blank on both sides, so
    // converted text can be read by the word-based evaluator.
    EXPECT_EQ(ReplaceInternalOperators("( a & b | c % d ?(! e ))"),
              "( a  and  b  or  c  mod  d  xor ( not  e ))");
    EXPECT_EQ(EvaluateImportedFormula(ReplaceInternalOperators("(( 1 < 2 )&(! 0 ))")), "1");
}

} // namespace
} // namespace kr
