/*
 * Tests TRandomGenerator's linear congruential recurrence and its uniform, integer and Gaussian
 * draws, and then how the interpreter uses it. EvaluateIPTerm draws random values in text order
 * from the context's generator. CheckExpression reports the names and the substrate or modifier
 * letters a text uses, giving each name occurrence its own random value from that generator.
 * Reference generators seeded alike replay the expected draws, and test::ThroughText puts expected
 * values through the same rounding as the evaluator's results.
 */
#include "TestSupport.h"

#include "expression/Interpreter.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kr {
namespace {

// Traced: seed 0 becomes 0*0x08088405+1 = 1, so the first draw is 1/2^32, and the next seed is
// 1*0x08088405+1 = 134775814. A draw advances the seed first and then divides the new seed by
// 2^32.
TEST(RandomGenerator, FollowsTheLinearCongruentialRecurrence) {
    TRandomGenerator random(0);
    EXPECT_EQ(random.NextUniform(), 1.0 / 4294967296.0);
    EXPECT_EQ(random.Seed(), 1u);
    EXPECT_EQ(random.NextUniform(), 134775814.0 / 4294967296.0); // 0x08088405 + 1
    random.SetSeed(0xFFFFFFFFu);
    random.NextUniform(); // wraps modulo 2^32
    EXPECT_EQ(random.Seed(), 0xFFFFFFFFu * 0x08088405u + 1u);
    random.SetSeed(7);
    // The copy carries the same seed, so its next uniform is the one NextInteger(10) uses, scaled
    // by 10 and truncated.
    TRandomGenerator copy = random;
    const double u = copy.NextUniform();
    EXPECT_EQ(random.NextInteger(10), static_cast<std::uint32_t>(u * 10));
}

TEST(RandomGenerator, GaussianValuesAreStandardNormal) {
    TRandomGenerator random(42);
    double sum = 0, squares = 0;
    const int count = 200000;
    for (int i = 0; i < count; ++i) {
        const double g = random.NextGaussian();
        sum += g;
        squares += g * g;
    }
    const double mean = sum / count;
    // With 200000 samples the mean's standard error is about 0.0022, so 0.01 leaves a wide margin.
    // The variance must lie within 0.02 of 1.
    EXPECT_NEAR(mean, 0.0, 0.01);
    EXPECT_NEAR(squares / count - mean * mean, 1.0, 0.02);
}

TEST(RandomGenerator, GaussianUsesThePolarMethodOnTheUniformStream) {
    // Exact equality over 100 calls shows three things: each call rejects pairs with s >= 1, it
    // returns only the first value of the accepted pair, and it keeps nothing for the next call.
    TRandomGenerator random(99), reference(99);
    for (int i = 0; i < 100; ++i) {
        double u1, s;
        do {
            u1 = 2 * reference.NextUniform() - 1;
            const double u2 = 2 * reference.NextUniform() - 1;
            s = u1 * u1 + u2 * u2;
        } while (s >= 1);
        EXPECT_EQ(random.NextGaussian(), u1 * std::sqrt(-2 * std::log(s) / s));
    }
}

TEST(EvaluateIPTerm, RandomValuesAreDrawnLeftToRight) {
    TEvaluationContext context;
    context.Random.SetSeed(2024);
    TRandomGenerator reference(2024);
    const double u1 = reference.NextUniform();
    const double u2 = reference.NextUniform();
    const double g = reference.NextGaussian();
    const double u3 = reference.NextUniform();
    // The draws follow the text's left-to-right order even though the power is computed before the
    // division. The seed check shows that no extra draw was made.
    EXPECT_EQ(EvaluateIPTerm("RANDU - RANDU / (RANDG + 10) ^ randu", context),
              test::ThroughText(u1 - u2 / std::pow(g + 10, u3)));
    EXPECT_EQ(context.Random.Seed(), reference.Seed());
}

TEST(EvaluateIPTerm, RandomValuesLieInTheirRanges) {
    TEvaluationContext context;
    for (int i = 0; i < 1000; ++i) {
        const double u = EvaluateIPTerm("RANDU", context);
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

// Names are expected in order of first use, with repeats of the same spelling dropped.
struct CheckCase {
    const char* Text;
    std::vector<std::string> Names;
    std::string Substrates; // used letters
    std::string Modifiers;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << '"' << c.Text << '"';
}

// Turns the 26 flags into uppercase letters in alphabet order, so flags for A and Z give "AZ".
std::string Letters(const std::array<bool, 26>& used) {
    std::string letters;
    for (int i = 0; i < 26; ++i)
        if (used[i]) letters += static_cast<char>('A' + i);
    return letters;
}

class CheckExpressionCase : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckExpressionCase, CollectsNamesAndLetters) {
    TEvaluationContext context;
    const CheckCase& c = GetParam();
    TCheckResult result = CheckExpression(c.Text, context);
    EXPECT_EQ(result.UsedNames, c.Names);
    EXPECT_EQ(Letters(result.UsedSubstrateLetters), c.Substrates);
    EXPECT_EQ(Letters(result.UsedModifierLetters), c.Modifiers);
}

// Rows show that S or M followed by one letter, in either case, marks a substrate or modifier
// letter, while GA and GZ are reported nowhere. Names are case-sensitive. Keywords and function
// calls are not names, but longer words such as SINE, TIME2, log1 and MOD1 are.
INSTANTIATE_TEST_SUITE_P(
    UserForm, CheckExpressionCase,
    ::testing::Values(CheckCase{"SA*MB/GA + Km", {"Km"}, "A", "B"},
                      CheckCase{"S1 + SAB + Sab", {"S1", "SAB", "Sab"}, "", ""},
                      CheckCase{"sa * mz + SA", {}, "A", "Z"},
                      CheckCase{"Km + Km + km", {"Km", "km"}, "", ""},
                      CheckCase{"ATP' + A_b'c,d", {"ATP'", "A_b'c,d"}, "", ""},
                      CheckCase{"SINE + SI + SIN(1)", {"SINE"}, "I", ""},
                      CheckCase{"TIME2 * TIME + log1 + LOG10(2) + pi", {"TIME2", "log1"}, "", ""},
                      CheckCase{"MOD1 MOD MO", {"MOD1"}, "", "O"},
                      CheckCase{"Vmax*SS/(Km+SS) * GZ", {"Vmax", "Km"}, "S", ""}));

TEST(CheckExpression, GivesEveryOccurrenceItsOwnValueInOneToTwo) {
    TEvaluationContext context;
    context.Random.SetSeed(5);
    TRandomGenerator reference(5);
    const double first = 1 + reference.NextUniform();
    const double second = 1 + reference.NextUniform();
    // Km takes the first draw and SA the second, each being 1 plus a uniform, so the difference is
    // not zero.
    TCheckResult result = CheckExpression("Km - SA", context);
    EXPECT_EQ(result.Value, test::ThroughText(first - second));
    EXPECT_NE(result.Value, 0.0);
    EXPECT_EQ(CheckExpression("TIME", context).Value, 1.0);
    for (int i = 0; i < 200; ++i) {
        const double v = CheckExpression("Vmax", context).Value;
        EXPECT_GE(v, 1.0);
        EXPECT_LT(v, 2.0);
    }
}

TEST(CheckExpression, ReportsSyntaxAndNumericFaults) {
    TEvaluationContext context;
    EXPECT_THROW(CheckExpression("Km +", context), Error);
    // A name cannot take an index. Km lies in [1,2), so both Km / 0 and SQRT(-Km) fail
    // numerically.
    EXPECT_THROW(CheckExpression("Km[1]", context), Error);
    EXPECT_THROW(CheckExpression("Km / 0", context), NumericError);
    EXPECT_THROW(CheckExpression("SQRT(-Km)", context), NumericError);
}

} // namespace
} // namespace kr
