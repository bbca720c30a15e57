/*
 * Checks that an estimation stopped through its abort flag still returns a result. The report sets
 * the shared flag once a chosen generation is reached, and the run must end with outcome 3 and
 * both rate constants set.
 */
#include "RecoveryProblem.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using namespace test;

// Aborts after the given generation.
class AbortAt : public TEstimationReport {
public:
    AbortAt(std::atomic<bool>& flag, int generation) : flag_(flag), generation_(generation) {}
    void Generation(int g, const std::vector<double>&, double f) override {
        last = f;
        if (g >= generation_) flag_ = true;
    }
    double last = 0;

private:
    std::atomic<bool>& flag_;
    int generation_;
};

TEST(EstimationAbort, KeepsTheBestPointFound) {
    std::atomic<bool> abort{false};
    AbortAt report(abort, 2);
    Estimate e = EstimateChain(EstimationMethodKind::GeneticAlgorithm, Measurements(0.0), 1e-9, 2,
                               &abort, &report);
    EXPECT_EQ(e.Outcome, 3);
    ASSERT_EQ(e.Values.size(), 2u);
    EXPECT_NE(e.Values[0], MissingValue);
    // Lower fitness is better, so the point kept must be at least as good as the last generation
    // reported.
    EXPECT_LE(e.Fitness, report.last);
    EXPECT_GT(e.Values[0], 0.01);
}

} // namespace
} // namespace kr
