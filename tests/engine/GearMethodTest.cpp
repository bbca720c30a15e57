#include "LambdaModel.h"
#include "engine/GearIntegrator.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace kr {
namespace {

using test::Integrate;
using test::LambdaModel;

struct MethodCase {
    const char* method;
    double maxStep;
    double convergence;
    double tolerance; // relative, against the analytic solution
};

class AnalyticTest : public testing::TestWithParam<MethodCase> {
protected:
    TGearMethod Gear() const {
        TGearMethod gear;
        gear.Settings.Method = ParseIntegrationMethod(GetParam().method);
        gear.Settings.HMAX = GetParam().maxStep;
        gear.Settings.EPS = GetParam().convergence;
        return gear;
    }
};

// Every recorded row is compared with the exact solution at the row's own time.
template <typename Exact>
void ExpectRows(const TCalculationData& data, int variables, Exact exact, double tolerance) {
    for (int row = 1; row < data.RowCount; ++row) {
        double t = data.GetCalcValue(0, 0, row);
        std::vector<double> expected = exact(t);
        for (int v = 0; v < variables; ++v) {
            double got = data.GetCalcValue(0, v + 1, row);
            EXPECT_NEAR(got, expected[v], tolerance * std::max(1.0, std::fabs(expected[v])))
                << "row " << row << " variable " << v << " t=" << t;
        }
        EXPECT_NEAR(data.GetCalcValue(0, variables + 1, row) +
                        data.GetCalcValue(0, variables + 2, row) +
                        data.GetCalcValue(0, variables + 3, row),
                    10.0, 1e-10);
    }
}

TEST_P(AnalyticTest, FirstOrderDecay) {
    LambdaModel model(1, [](double, const double* x, double* dx) { dx[0] = -2.0 * x[0]; });
    TCalculationData data;
    TGearMethod gear = Gear();
    ASSERT_EQ(Integrate(gear, model, {5.0}, 2.0, 20, data), 0) << StepStatusName(gear.Status);
    ExpectRows(
        data, 1, [](double t) { return std::vector<double>{5.0 * std::exp(-2.0 * t)}; },
        GetParam().tolerance);
}

TEST_P(AnalyticTest, ConsecutiveReactions) {
    const double k1 = 1.0, k2 = 0.5;
    LambdaModel model(3, [=](double, const double* x, double* dx) {
        dx[0] = -k1 * x[0];
        dx[1] = k1 * x[0] - k2 * x[1];
        dx[2] = k2 * x[1];
    });
    TCalculationData data;
    TGearMethod gear = Gear();
    ASSERT_EQ(Integrate(gear, model, {1.0, 0.0, 0.0}, 5.0, 50, data), 0)
        << StepStatusName(gear.Status);
    ExpectRows(
        data, 3,
        [=](double t) {
            double a = std::exp(-k1 * t);
            double b = k1 / (k2 - k1) * (std::exp(-k1 * t) - std::exp(-k2 * t));
            return std::vector<double>{a, b, 1.0 - a - b};
        },
        GetParam().tolerance);
}

TEST_P(AnalyticTest, ReversibleReaction) {
    const double kf = 2.0, kb = 1.0;
    LambdaModel model(2, [=](double, const double* x, double* dx) {
        double v = kf * x[0] - kb * x[1];
        dx[0] = -v;
        dx[1] = v;
    });
    TCalculationData data;
    TGearMethod gear = Gear();
    ASSERT_EQ(Integrate(gear, model, {3.0, 0.0}, 3.0, 30, data), 0) << StepStatusName(gear.Status);
    ExpectRows(
        data, 2,
        [=](double t) {
            double eq = 3.0 * kb / (kf + kb);
            double a = eq + (3.0 - eq) * std::exp(-(kf + kb) * t);
            return std::vector<double>{a, 3.0 - a};
        },
        GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Methods, AnalyticTest,
                         testing::Values(MethodCase{"Gear", 0.1, 1e-4, 2e-3},
                                         MethodCase{"Gear", 0.1, 1e-6, 2e-5},
                                         MethodCase{"Runge-Kutta", 0.01, 0.1, 1e-7},
                                         MethodCase{"Euler", 0.001, 0.1, 3e-3}),
                         [](const auto& info) {
                             std::string name = info.param.method;
                             std::erase(name, '-');
                             return name + std::to_string(info.index);
                         });

TEST(GearMethodTest, RobertsonStiffProblem) {
    LambdaModel model(3, [](double, const double* y, double* dy) {
        dy[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
        dy[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
        dy[2] = 3e7 * y[1] * y[1];
    });
    TCalculationData data;
    TGearMethod gear;
    gear.Settings.HMAX = 1.0;
    gear.Settings.EPS = 1e-6;
    gear.ExactOutputTimes = true;
    ASSERT_EQ(Integrate(gear, model, {1.0, 0.0, 0.0}, 40.0, 40, data), 0)
        << StepStatusName(gear.Status);
    int last = data.RowCount - 1;
    // Reference solution at t = 40 (Hairer and Wanner's published values).
    EXPECT_NEAR(data.GetCalcValue(0, 0, last), 40.0, 1e-9);
    EXPECT_NEAR(data.GetCalcValue(0, 1, last), 0.7158270687, 0.7158 * 1e-4);
    EXPECT_NEAR(data.GetCalcValue(0, 2, last), 9.185534764e-6, 9.185e-6 * 1e-4);
    EXPECT_NEAR(data.GetCalcValue(0, 3, last), 0.2841637457, 0.2842 * 1e-4);
}

// A smooth run held at the maximal step size: a review that finds the step could grow
// keeps it and the order, so the steps need neither recomputing nor a new factorisation;
// and every corrector converges without a second evaluation on most steps.
TEST(GearMethodTest, StepsAtTheMaximalStepKeepTheirFactorisation) {
    LambdaModel model(2, [](double, const double* x, double* dx) {
        dx[0] = x[0] - x[0] * x[1];
        dx[1] = x[0] * x[1] - x[1];
    });
    TCalculationData data;
    TGearMethod gear;
    gear.Settings.HMAX = 0.01;
    gear.Settings.EPS = 1e-6;
    ASSERT_EQ(Integrate(gear, model, {2.0, 1.0}, 100.0, 1000, data), 0)
        << StepStatusName(gear.Status);
    const auto* method = dynamic_cast<const TGearIntegrator*>(gear.Method());
    ASSERT_NE(method, nullptr);
    const TGearIntegrator::Counts& work = method->Work();
    EXPECT_GE(work.steps, 10000);
    EXPECT_LT(work.steps, 10100);
    EXPECT_LT(work.factorisations, 100);
    EXPECT_LT(work.evaluations, work.steps * 3 / 2);
}

// Components declared constant are left out of the step's work component by component;
// every step and every interpolation gives the same bits as without the declaration (a
// constant -0 included, which the prediction turns into +0).
TEST(GearMethodTest, ConstantComponentsChangeNoBitOfTheSteps) {
    class Rhs : public TRightHandSide {
    public:
        void Evaluate(const std::vector<double>& y, std::vector<double>& f) override {
            f.assign(y.size(), 0.0);
            f[0] = 1.0;
            f[1] = -2.0 * y[1] + y[3] * std::sin(y[0]);
            f[2] = y[1] - 1e3 * y[2];
        }
        bool Random() const override { return false; }
    } rhs;
    TIntegratorSettings settings;
    settings.EPS = 1e-6;
    settings.HMAX = 0.1;
    const std::vector<double> start{0.0, 1.0, 0.0, 2.5, -0.0, 0.0, 7.0};
    auto make = [&](bool declared) {
        auto method = std::make_unique<TGearIntegrator>(settings, rhs, 7);
        method->SetErrorScale(std::vector<double>(7, 1e-3), std::vector<double>(7, 1e-3),
                              std::vector<bool>(7, false));
        if (declared) method->SetConstantComponents({false, false, false, true, true, true, true});
        method->Restart(start);
        return method;
    };
    auto plain = make(false), declared = make(true);
    std::vector<double> a = start, b = start, ya, yb;
    for (int step = 0; step < 300; ++step) {
        plain->Step(a, 0.1);
        declared->Step(b, 0.1);
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << step;
        const double t = a[0] - 0.3 * plain->StepSize();
        plain->Interpolate(t, ya);
        declared->Interpolate(t, yb);
        ASSERT_EQ(std::memcmp(ya.data(), yb.data(), ya.size() * sizeof(double)), 0) << step;
        if (step == 150) {
            plain->Restart(a);
            declared->Restart(b);
        }
    }
    EXPECT_EQ(b[3], 2.5);
    EXPECT_EQ(b[6], 7.0);
}

TEST(GearMethodTest, FixedStepMethodsStepByMaximalStep) {
    LambdaModel model(1, [](double, const double*, double* dx) { dx[0] = 1.0; });
    for (const char* method : {"Runge-Kutta", "Euler"}) {
        TCalculationData data;
        TGearMethod gear;
        gear.Settings.Method = ParseIntegrationMethod(method);
        gear.Settings.Stepping = TSteppingKind::Literal;
        gear.Settings.HMAX = 0.1;
        ASSERT_EQ(Integrate(gear, model, {0.0}, 1.0, 4, data), 0);
        // Outputs every 0.25 with steps of 0.1: each row is the first step past its time.
        EXPECT_NEAR(data.GetCalcValue(0, 0, 1), 0.3, 1e-12) << method;
        EXPECT_NEAR(data.GetCalcValue(0, 1, 1), 0.3, 1e-12) << method;
        EXPECT_NEAR(data.GetCalcValue(0, 0, 2), 0.5, 1e-12) << method;
    }
}

TEST(GearMethodTest, SteadyStateCompletesTheRun) {
    // Nothing changes: the run reaches a steady state and still writes every row.
    LambdaModel model(1, [](double, const double*, double* dx) { dx[0] = 0.0; });
    TCalculationData data;
    TGearMethod gear;
    int result = Integrate(gear, model, {2.0}, 200.0, 10, data);
    EXPECT_EQ(result, 0);
    for (int row = 0; row < data.RowCount; ++row)
        EXPECT_EQ(data.GetCalcValue(0, 1, row), 2.0) << row;
    EXPECT_GE(data.GetCalcValue(0, 0, 10), 200.0);
}

TEST(GearMethodTest, AStateAtRestIsJumpedOverOnlyWhereTheJumpSavesSteps) {
    // A decay that comes to rest early, run to t = 100 with the maximal step 0.1.
    LambdaModel model(2, [](double, const double* x, double* dx) {
        dx[0] = -5.0 * x[0];
        dx[1] = 5.0 * x[0];
    });
    struct Case {
        int points;
        bool jumps; // outputs far apart: from rest to the next output at once
    };
    for (Case c : {Case{1000, false}, Case{10, true}}) {
        TCalculationData data;
        TGearMethod gear;
        gear.Settings.HMAX = 0.1;
        gear.Settings.EPS = 1e-6;
        ASSERT_EQ(Integrate(gear, model, {2.0, 0.0}, 100.0, c.points, data), 0)
            << StepStatusName(gear.Status);
        const auto* method = dynamic_cast<const TGearIntegrator*>(gear.Method());
        ASSERT_NE(method, nullptr);
        const TGearIntegrator::Counts& work = method->Work();
        SCOPED_TRACE(testing::Message() << c.points << " points: " << work.steps << " steps, "
                                        << work.evaluations << " evaluations, " << work.restarts
                                        << " restarts, " << work.steadyStates << " at rest");
        EXPECT_GT(work.steadyStates, 0);
        if (c.jumps) {
            // A restart per output from rest on, and far fewer steps than the 1000 that
            // stepping at the maximal step would take.
            EXPECT_GE(work.restarts, 4);
            EXPECT_LT(work.steps, 500);
        } else {
            // An output every maximal step: a jump would skip less than a step, so the steps
            // go on with the method kept, one evaluation each.
            EXPECT_LE(work.restarts, 1);
            EXPECT_LT(work.evaluations, work.steps * 3 / 2);
        }
        EXPECT_NEAR(data.GetCalcValue(0, 2, c.points), 2.0, 1e-9);
        EXPECT_NEAR(data.GetCalcValue(0, 1, c.points / 5), 2.0 * std::exp(-100.0), 1e-9);
    }
}

// A run to a steady state with one output at its end and the whole span as its largest step
// (as a search for a steady state makes them): from rest on it jumps to the end, whatever the
// span, instead of stepping on with steps that would have to grow to the span.
TEST(GearMethodTest, ARunToASteadyStateTakesTheStepsOfItsTransientWhateverItsSpan) {
    LambdaModel model(2, [](double, const double* x, double* dx) {
        dx[0] = -5.0 * x[0];
        dx[1] = 5.0 * x[0];
    });
    long long transient = 0;
    for (double span : {1e3, 1e5, 1e7, 1e9, 1e11}) {
        TCalculationData data;
        TGearMethod gear;
        gear.Settings.HMAX = span;
        gear.Settings.EPS = 1e-10;
        ASSERT_EQ(Integrate(gear, model, {2.0, 0.0}, span, 1, data), 0);
        const auto* method = dynamic_cast<const TGearIntegrator*>(gear.Method());
        ASSERT_NE(method, nullptr);
        const long long steps = method->Work().steps;
        if (transient == 0) transient = steps;
        EXPECT_LE(steps, transient + 10) << "span " << span;
        EXPECT_NEAR(data.GetCalcValue(0, 2, 1), 2.0, 1e-9);
    }
}

TEST(GearMethodTest, NumericFaultKeepsRowsComputedSoFar) {
    LambdaModel model(1, [](double t, const double*, double* dx) {
        if (t > 0.5)
            throw NumericError(NumericFault::ZeroDivide, "Floating point division by zero");
        dx[0] = 1.0;
    });
    TCalculationData data;
    TGearMethod gear;
    EXPECT_EQ(Integrate(gear, model, {0.0}, 1.0, 10, data), 1);
    EXPECT_EQ(gear.ErrorCode, 0);
    EXPECT_GE(data.GetCalcValue(0, 0, 4), 0.4);
    EXPECT_NEAR(data.GetCalcValue(0, 1, 4), data.GetCalcValue(0, 0, 4), 1e-6);
    EXPECT_EQ(data.GetCalcValue(0, 1, 10), MissingValue);
}

TEST(GearMethodTest, AbortFromProgressGivesResultTwo) {
    LambdaModel model(1, [](double, const double*, double* dx) { dx[0] = 1.0; });
    TCalculationData data;
    TGearMethod gear;
    gear.Progress = [](int percent) {
        if (percent > 50) throw AbortError("Calculation was aborted !!");
    };
    EXPECT_EQ(Integrate(gear, model, {0.0}, 1.0, 10, data), 2);
    EXPECT_EQ(data.GetCalcValue(0, 1, 10), MissingValue);
}

} // namespace
} // namespace kr
