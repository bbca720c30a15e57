/*
 * Runs each estimation method against the measurements that RecoveryProblem.h builds and checks
 * that it recovers the true rate constants TrueR1 and TrueR2. From noise-free data the values must
 * come within 5% of the truth, and two workers must give exactly the same numbers as one. From
 * data with 5% noise the values must come within 15%.
 */
#include "../analyses/RecoveryProblem.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using namespace test;

// A value-parameterised suite, so each TEST_P below runs once per method in the instantiation.
class Recovery : public testing::TestWithParam<EstimationMethodKind> {};

TEST_P(Recovery, NoiseFreeDataGiveTheTrueValuesAndWorkersDoNotChangeThem) {
    const TExperimentSheet sheet = Measurements(0.0);
    // The last argument is the worker count: the same sheet is estimated with 1 and then 2
    // workers.
    Estimate serial = EstimateChain(GetParam(), sheet, 1.0, 1);
    EXPECT_EQ(serial.Outcome, 0);
    EXPECT_LE(serial.Fitness, 1.0);
    ASSERT_EQ(serial.Values.size(), 2u);
    EXPECT_NEAR(serial.Values[0], TrueR1, 0.05 * TrueR1);
    EXPECT_NEAR(serial.Values[1], TrueR2, 0.05 * TrueR2);
    Estimate parallel = EstimateChain(GetParam(), sheet, 1.0, 2);
    // Exact equality, not a tolerance: splitting work over workers must not change any digit of
    // the values or the fitness.
    EXPECT_EQ(parallel.Values, serial.Values);
    EXPECT_EQ(parallel.Fitness, serial.Fitness);
}

// Noisy data cannot fit as closely, so the third argument is raised from 1.0 to 6.0 and the
// tolerance widens to 15%.
TEST_P(Recovery, FivePercentNoiseStillReachesTheAllowance) {
    const TExperimentSheet sheet = Measurements(0.05);
    Estimate e = EstimateChain(GetParam(), sheet, 6.0, 2);
    EXPECT_EQ(e.Outcome, 0);
    EXPECT_NEAR(e.Values[0], TrueR1, 0.15 * TrueR1);
    EXPECT_NEAR(e.Values[1], TrueR2, 0.15 * TrueR2);
}

INSTANTIATE_TEST_SUITE_P(Methods, Recovery,
                         testing::Values(EstimationMethodKind::ModifiedPowell,
                                         EstimationMethodKind::GeneticAlgorithm,
                                         EstimationMethodKind::Hybrid),
                         [](const auto& info) {
                             // gtest needs alphanumeric test names, so the enum is mapped to a
                             // short suffix such as Recovery/Methods.Powell.
                             return std::string(
                                 info.param == EstimationMethodKind::ModifiedPowell     ? "Powell"
                                 : info.param == EstimationMethodKind::GeneticAlgorithm ? "GA"
                                                                                        : "Hybrid");
                         });

} // namespace
} // namespace kr
