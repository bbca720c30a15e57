/*
 * Checks that TranslateIPTermToMATLAB rewrites kinetic-language terms as MATLAB text. Each
 * TranslationCase pairs an input with the exact expected output, and the parameterised Translates
 * test compares the two as strings. The table covers dropping spaces, writing power as ** or ^,
 * adding brackets where the two languages group differently, relational and logical operators, mod
 * and xor as MATLAB calls, and renamed functions and constants. A separate test feeds text that is
 * not a valid term and expects Error for each input.
 */
#include "expression/MATLABTranslator.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

struct TranslationCase {
    const char* input;
    const char* output;
};

class MATLABTranslatorTest : public testing::TestWithParam<TranslationCase> {};

// The comparison is character for character, so any change in spacing or in added parentheses
// makes a case fail.
TEST_P(MATLABTranslatorTest, Translates) {
    EXPECT_EQ(TranslateIPTermToMATLAB(GetParam().input), GetParam().output);
}

// The "not X[1] ^ 2" case shows that not binds tighter than power here, so the translation wraps
// ~X[1] in parentheses before raising it.
INSTANTIATE_TEST_SUITE_P(
    Table, MATLABTranslatorTest,
    testing::Values(
        TranslationCase{"(k[31] * X[1] * X[2])", "(k[31]*X[1]*X[2])"},
        TranslationCase{"X[1] + 2.5E-3 - t[0] / k[4]", "X[1]+2.5E-3-t[0]/k[4]"},
        TranslationCase{"X[1] ** 2", "X[1]^2"}, TranslationCase{"X[1] ^ 2", "X[1]^2"},
        // MATLAB groups powers from the left; the kinetic language from the right.
        TranslationCase{"X[1] ^ X[2] ^ 3", "X[1]^(X[2]^3)"},
        TranslationCase{"(X[1] ^ X[2]) ^ 3", "(X[1]^X[2])^3"}, TranslationCase{"- X[1]", "-X[1]"},
        TranslationCase{"+ X[1]", "+X[1]"}, TranslationCase{"-(X[1] + 1)", "-(X[1]+1)"},
        TranslationCase{"- X[1] ^ 2", "-X[1]^2"}, TranslationCase{"X[1] = X[2]", "X[1]==X[2]"},
        TranslationCase{"X[1] <> X[2]", "X[1]~=X[2]"},
        TranslationCase{"X[1] <= X[2]", "X[1]<=X[2]"}, TranslationCase{"X[1] >= 2", "X[1]>=2"},
        // Equality binds less than ordering in the kinetic language.
        TranslationCase{"X[1] = X[2] < X[3]", "X[1]==(X[2]<X[3])"},
        TranslationCase{"X[1] mod 3", "rem(X[1],3)"},
        TranslationCase{"X[1] > 1 and X[2] < 2 or X[3]", "X[1]>1&&X[2]<2||X[3]"},
        TranslationCase{"X[1] xor X[2]", "xor(X[1],X[2])"}, TranslationCase{"not X[1]", "~X[1]"},
        TranslationCase{"not X[1] ^ 2", "(~X[1])^2"},
        TranslationCase{"fact(3) + sqrt(X[1])", "factorial(3)+sqrt(X[1])"},
        TranslationCase{"abs(exp(log(log10(X[1]))))", "abs(exp(log(log10(X[1]))))"},
        TranslationCase{"ceil(floor(round(X[1])))", "ceil(floor(round(X[1])))"},
        TranslationCase{"sin(cos(tan(asin(acos(atan(X[0]))))))",
                        "sin(cos(tan(asin(acos(atan(X[0]))))))"},
        TranslationCase{"RANDU + RANDG * PI", "rand+randn*pi"},
        TranslationCase{"X[1] - (X[2] - X[3])", "X[1]-(X[2]-X[3])"}));

// A dangling operator, a bare name such as Vmax or TIME, an unclosed bracket, two operands with no
// operator, and the empty string must each throw. The streamed text names the input that failed.
TEST(MATLABTranslatorErrorTest, RefusesWhatIsNoIPTerm) {
    for (const char* text : {"X[1] +", "Vmax * X[1]", "TIME", "(X[1]", "X[1] X[2]", ""})
        EXPECT_THROW(TranslateIPTermToMATLAB(text), Error) << text;
}

} // namespace
} // namespace kr
