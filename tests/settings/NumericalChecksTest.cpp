/*
 * Tests for CheckNumericalSettings and CheckRunLength, which throw Error with a message naming the
 * offending value and the range it must lie in. The first test runs a table of settings through
 * the check and compares only the start of each message. The second test tests the cap on the
 * number of steps a run may take.
 */
#include "settings/NumericalChecks.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kr {
namespace {

struct CheckCase {
    const char* method;
    double maxStep;
    double convergence;
    const char* error; // nullptr: accepted
};

TEST(NumericalChecksTest, RefusesWhatNoRunCanUse) {
    const double inf = std::numeric_limits<double>::infinity();
    // Method names pass in any case; MaxStepSize has a floor of 1E-12 and no ceiling here,
    // Convergence must lie from 1E-15 to 1, and NaN or infinity fail either field.
    const CheckCase cases[] = {
        {"Gear", 0.1, 0.1, nullptr},
        {"runge-kutta", 1E-12, 1E-15, nullptr},
        {"EULER", 1E300, 1, nullptr},
        {"Simpson", 0.1, 0.1, "Method is \"Simpson\"; it must be Gear, Runge-Kutta or Euler."},
        {"", 0.1, 0.1, "Method is \"\""},
        {"Gear", 0, 0.1, "MaxStepSize is 0; it must be a number of at least 1E-12."},
        {"Gear", 1e-300, 0.1, "MaxStepSize is 1E-300; it must be a number of at least 1E-12."},
        {"Gear", -0.1, 0.1, "MaxStepSize is -0.1"},
        {"Gear", std::nan(""), 0.1, "MaxStepSize is NaN"},
        {"Gear", 0.1, inf, "Convergence is INF"},
        {"Gear", 0.1, 0, "Convergence is 0; it must be a number from 1E-15 to 1."},
        {"Gear", 0.1, 2, "Convergence is 2; it must be a number from 1E-15 to 1."},
    };
    for (const CheckCase& c : cases) {
        TNumericalSettings settings;
        settings.Method = c.method;
        settings.MaxStepSize = c.maxStep;
        settings.Convergence = c.convergence;
        if (!c.error) {
            EXPECT_NO_THROW(CheckNumericalSettings(settings)) << c.method << " " << c.maxStep;
            // Whatever case an accepted name was given in, after the check it must equal its
            // StandardMethodName form.
            EXPECT_TRUE(StandardMethodName(settings.Method) == settings.Method);
            continue;
        }
        try {
            CheckNumericalSettings(settings);
            ADD_FAILURE() << "accepted: " << c.error;
        } catch (const Error& e) {
            // rfind at position 0 succeeds only when the message starts with the expected text, so
            // the short entries test only its opening.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
}

TEST(NumericalChecksTest, RefusesRunsOfMoreThanABillionSteps) {
    // The step count is run length over step: 1000 / 1E-6 is exactly a billion and passes, while
    // 1000 / 1E-7 is ten billion and 1 / 1E-12 a trillion.
    EXPECT_NO_THROW(CheckRunLength(1000, 1E-6));
    EXPECT_THROW(CheckRunLength(1000, 1E-7), Error);
    EXPECT_THROW(CheckRunLength(1, 1E-12), Error);
}

} // namespace
} // namespace kr
