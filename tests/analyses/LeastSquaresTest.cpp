#include "analyses/LeastSquares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kr {
namespace {

// Rosenbrock's valley as residuals: 10 (y - x^2) and 1 - x, least at (1, 1). `cliff`: no
// value where y < cliff, as a model that cannot be simulated there (the first full
// Gauss-Newton step from (-1.2, 1) goes there).
TResidualFunction Rosenbrock(double cliff, int* calls = nullptr) {
    return [cliff, calls](const std::vector<double>& p, std::vector<double>& r) {
        if (calls) ++*calls;
        if (p[1] < cliff) return false;
        r = {10.0 * (p[1] - p[0] * p[0]), 1.0 - p[0]};
        return true;
    };
}

struct Case {
    const char* name;
    double upperX, cliff;
    double x, y; // the least point within the box
};

// From the classic start (-1.2, 1): the minimum, the minimum on a face of the box (the
// other coordinate free along it), and the minimum reached beside a region that fails.
TEST(LeastSquares, FindsTheLeastPointWithinTheBox) {
    const double none = -std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{"free", 5.0, none, 1.0, 1.0}, Case{"bounded", 0.5, none, 0.5, 0.25},
                          Case{"cliff", 5.0, -1.0, 1.0, 1.0}}) {
        TLeastSquaresRules rules;
        rules.Lower = {-5.0, -5.0};
        rules.Upper = {c.upperX, 5.0};
        // The whole box as the first region: the first full step lands beyond the cliff.
        if (std::string(c.name) == "cliff") rules.Radius = 1.0;
        int calls = 0;
        TLeastSquaresResult found =
            MinimizeLeastSquares(Rosenbrock(c.cliff, &calls), {-1.2, 1.0}, rules);
        ASSERT_TRUE(found.Ok) << c.name;
        EXPECT_NEAR(found.X[0], c.x, 1e-5) << c.name << " " << found.Stop;
        EXPECT_NEAR(found.X[1], c.y, 1e-5) << c.name << " " << found.Stop;
        EXPECT_LE(found.X[0], c.upperX) << c.name;
        EXPECT_NE(found.Stop, "iterations") << c.name;
        EXPECT_LT(found.Iterations, 40) << c.name;
        EXPECT_EQ(found.Evaluations, calls) << c.name;
        if (std::string(c.name) == "cliff") {
            EXPECT_GT(found.Failures, 0);
        }
    }
}

// A start outside the box begins on its face; one that fails is reported, not searched
// from; the iterations cap the Jacobians.
TEST(LeastSquares, StartsInsideTheBoxStopsAtItsCapAndReportsAFailedStart) {
    TLeastSquaresRules rules;
    rules.Lower = {-2.0, -2.0};
    rules.Upper = {2.0, 2.0};
    rules.Iterations = 3;
    std::vector<std::vector<double>> seen;
    auto recorded = [&](const std::vector<double>& p, std::vector<double>& r) {
        seen.push_back(p);
        return Rosenbrock(-std::numeric_limits<double>::infinity())(p, r);
    };
    TLeastSquaresResult capped = MinimizeLeastSquares(recorded, {-9.0, 0.5}, rules);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (std::vector<double>{-2.0, 0.5}));
    for (const auto& p : seen)
        for (double v : p) {
            EXPECT_GE(v, -2.0);
            EXPECT_LE(v, 2.0);
        }
    EXPECT_EQ(capped.Iterations, 3);
    EXPECT_EQ(capped.Stop, "iterations");
    EXPECT_LT(capped.Cost, 0.5 * (100.0 * 3.5 * 3.5 + 9.0));

    TLeastSquaresResult failed = MinimizeLeastSquares(Rosenbrock(10.0), {0.0, 0.0}, rules);
    EXPECT_FALSE(failed.Ok);
    EXPECT_EQ(failed.Evaluations, 1);
}

} // namespace
} // namespace kr
