/*
 * Tests TranslateIPTermToC, which turns expression text into C source text, against exact expected
 * strings, and checks that bad text throws an Error whose message is "syntax error". Each table
 * row pairs an input with its output, and PrintTo makes gtest name a failing row by its input
 * alone. The rows show ^ and ** both becoming pow and MOD becoming fmod. They also show the logic
 * words becoming C operators and spaces being dropped except between two signs. A "(double)"
 * prefix or ".0" suffix appears where C would otherwise use int arithmetic.
 */
#include "expression/CTranslator.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace kr {
namespace {

// The two texts are compared as whole strings, so spacing counts: "X[1]- -X[2]" keeps its space
// because "--" would read as a C decrement.
struct TranslationCase {
    const char* IPTerm;
    const char* C;
};

void PrintTo(const TranslationCase& c, std::ostream* os) {
    *os << '"' << c.IPTerm << '"';
}

class Translation : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(Translation, GivesCText) {
    EXPECT_EQ(TranslateIPTermToC(GetParam().IPTerm), GetParam().C);
}

// Traced rows: "X[1] ** 2 ^ 3" gives pow(X[1],pow(2,3)), so the power is right-associative, and
// "-X[1]^2" gives -pow(X[1],2), so power binds tighter than unary minus. XOR has no C operator and
// becomes two comparisons with zero joined by !=.
INSTANTIATE_TEST_SUITE_P(
    Constructs, Translation,
    ::testing::Values(
        TranslationCase{"(k[31] * X[1] * X[2]^2)", "(k[31]*X[1]*pow(X[2],2))"},
        TranslationCase{"-X[1]^2", "-pow(X[1],2)"}, TranslationCase{"X[1]^-1", "pow(X[1],-1)"},
        TranslationCase{"X[1] ** 2 ^ 3", "pow(X[1],pow(2,3))"},
        TranslationCase{"X[1] - -X[2]", "X[1]- -X[2]"}, TranslationCase{"- -X[1]", "- -X[1]"},
        TranslationCase{"X[1] + +X[2] - +-t[0]", "X[1]+ +X[2]- + -t[0]"},
        TranslationCase{"NOT X[1] = 0", "!X[1]==0"}, TranslationCase{"X[1] MOD 3", "fmod(X[1],3)"},
        TranslationCase{"X[1] - X[2] - X[3]", "X[1]-X[2]-X[3]"},
        TranslationCase{"X[1] = X[2] AND X[3] < X[4]", "X[1]==X[2]&&X[3]<X[4]"},
        TranslationCase{"X[1] <> X[2] OR X[1] <= 2 and X[1] >= 1 Or X[2] > t[1]",
                        "X[1]!=X[2]||X[1]<=2&&X[1]>=1||X[2]>t[1]"},
        TranslationCase{"X[1] XOR X[2] < 1", "((X[1])!=0)!=((X[2]<1)!=0)"},
        TranslationCase{"pi * RANDU + randg", "PI*randu()+randg()"},
        TranslationCase{"ABS(X[1])+SQRT(X[1])+FACT(X[1])+EXP(X[1])+LOG(X[1])+LOG10(X[1])",
                        "fabs(X[1])+sqrt(X[1])+fact(X[1])+exp(X[1])+log(X[1])+log10(X[1])"},
        TranslationCase{"CEIL(k[1])*FLOOR(k[1])*ROUND(k[1])", "ceil(k[1])*floor(k[1])*round(k[1])"},
        TranslationCase{"SIN(t[0])+COS(t[0])+TAN(t[0])+ASIN(t[0])+ACOS(t[0])+ATAN(t[0])",
                        "sin(t[0])+cos(t[0])+tan(t[0])+asin(t[0])+acos(t[0])+atan(t[0])"},
        TranslationCase{"1.5E-3 * X[0] + 0.25e+2", "1.5E-3*X[0]+0.25e+2"},
        TranslationCase{"( X[1] )", "(X[1])"},
        // C would compute these in int: 1/2 == 0, and a product of factorials overflows
        TranslationCase{"1/2*X[1]", "(double)1/2*X[1]"},
        TranslationCase{"X[1]^(1/3)", "pow(X[1],((double)1/3))"},
        TranslationCase{"(X[1] < 1) / (X[2] < 2)", "(double)(X[1]<1)/(X[2]<2)"},
        TranslationCase{"FACT(12) * FACT(12)", "(double)fact(12)*fact(12)"},
        TranslationCase{"2147483647 + 1 - NOT X[1]", "2147483647.0+1-!X[1]"},
        TranslationCase{"999999999 * 999999999", "(double)999999999*999999999"},
        TranslationCase{"- 1 * 2", "(double)-1*2"}, TranslationCase{"2 * X[1] / 3", "2*X[1]/3"},
        TranslationCase{"12345678901 * 2", "12345678901.0*2"}));

class TranslationError : public ::testing::TestWithParam<const char*> {};

// Only an Error with exactly this message passes. A returned value fails through ADD_FAILURE, and
// any other exception escapes and fails the test.
TEST_P(TranslationError, IsSyntaxError) {
    try {
        TranslateIPTermToC(GetParam());
        ADD_FAILURE() << "accepted: " << GetParam();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "syntax error");
    }
}

// SA, Km and TIME are accepted by CheckExpression but rejected here. So are lowercase x, chained
// comparisons, a leading dot, a zero-padded index and 1E400, which lies beyond the double range.
INSTANTIATE_TEST_SUITE_P(NamesAndBadText, TranslationError,
                         ::testing::Values("(k[31] * S)", "TIME", "SA", "Km", "X", "x[1]",
                                           "sine(1)", "PIE", "LOG1(2)", "1 < 2 < 3",
                                           "X[1] = X[2] = X[3]", "", "(X[1]", "X[1])", ".5",
                                           "X[01]", "1E400", "X[1] X[2]", "1 $ 2", "SIN X[1]"));

} // namespace
} // namespace kr
