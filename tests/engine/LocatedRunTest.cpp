// Discontinuities are found where they happen: each kind changes the state at its
// exact time, and the trajectory after it follows the analytic solution.
#include "LambdaModel.h"
#include "engine/ChangeConditions.h"
#include "engine/RunState.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kr {
namespace {

using test::LambdaModel;

constexpr double Tight = 1e-9;

class LocatedRunTest : public testing::Test {
protected:
    TChangeConditions conditions;
    TCalculationData data;
    TGearMethod gear;

    LocatedRunTest() {
        conditions.Uniform = [] { return 0.5; };
        conditions.Normal = [] { return 0.0; };
        gear.Conditions = &conditions;
        gear.Settings.EPS = 1e-10;
        gear.Settings.HMAX = 1.0;
    }
    int Run(LambdaModel& model, const std::vector<double>& initial, double end, int points) {
        conditions.Arrange();
        return test::Integrate(gear, model, initial, end, points, data);
    }
    double At(int variable, int row) const { return data.GetCalcValue(0, variable + 1, row); }
    double Time(int row) const { return data.GetCalcValue(0, 0, row); }

    static TEventData Event(int target, int index) {
        TEventData event;
        event.Targets = {target};
        event.EventIndex = index;
        event.Execute = "State Transition";
        event.Trigger = "trigger" + std::to_string(index);
        event.Origin = std::to_string(index);
        return event;
    }
};

TEST_F(LocatedRunTest, EventActsWhenItsTriggerTurnsTrue) {
    // x' = -x from 1; when x falls below 0.5 it is set to 2 and the time is noted in y.
    LambdaModel model(2, [](double, const double* x, double* dx) {
        dx[0] = -x[0];
        dx[1] = 0.0;
    });
    model.EventFunctions = {
        [](const std::vector<double>& y) { return std::pair(y[1] < 0.5 ? 1.0 : 0.0, 2.0); },
        [](const std::vector<double>& y) { return std::pair(y[1] < 0.5 ? 1.0 : 0.0, y[0]); }};
    conditions.Events = {Event(1, 0), Event(2, 1)};
    ASSERT_EQ(Run(model, {1.0, 0.0}, 2.0, 20), 0) << StepStatusName(gear.Status);
    const double fired = std::log(2.0);
    EXPECT_NEAR(At(1, 20), fired, Tight);
    for (int row = 1; row <= 20; ++row) {
        double t = Time(row);
        EXPECT_DOUBLE_EQ(t, row * 0.1);
        double expected = t < fired ? std::exp(-t) : 2.0 * std::exp(-(t - fired));
        EXPECT_NEAR(At(0, row), expected, 1e-7) << t;
    }
}

TEST_F(LocatedRunTest, DelayedEventActsAtItsExecutionTime) {
    // At t = 1 (trigger time >= 1) z is scheduled to become 5 after 0.25; y notes when.
    LambdaModel model(2, [](double, const double*, double* dx) { dx[0] = dx[1] = 0.0; });
    model.EventFunctions = {
        [](const std::vector<double>& y) { return std::pair(y[0] >= 1.0 ? 1.0 : 0.0, 5.0); },
        [](const std::vector<double>& y) { return std::pair(y[0] >= 1.0 ? 1.0 : 0.0, y[0]); }};
    conditions.Events = {Event(1, 0), Event(2, 1)};
    for (TEventData& e : conditions.Events) {
        e.DelayValue = 0.25;
        e.UseValuesFromTriggerTime = false;
    }
    ASSERT_EQ(Run(model, {0.0, 0.0}, 2.0, 8), 0) << StepStatusName(gear.Status);
    EXPECT_NEAR(At(1, 8), 1.25, Tight);
    for (int row = 0; row <= 8; ++row)
        EXPECT_EQ(At(0, row), Time(row) < 1.25 ? 0.0 : 5.0) << Time(row);
}

TEST_F(LocatedRunTest, SwitchTurnsItsStepOnAtTheThreshold) {
    // x = t; z' = factor, which the switch turns on when x passes 0.7: z = max(0, t - 0.7).
    LambdaModel model(2, [&](double, const double*, double* dx) {
        dx[0] = 1.0;
        dx[1] = gear.RunState.ParameterValues[2];
    });
    gear.RunState.ParameterValues = {0.0, 0.7, 0.0};
    conditions.Switches = {{"On", 1, -1, 2, 1}};
    ASSERT_EQ(Run(model, {0.0, 0.0}, 2.0, 20), 0) << StepStatusName(gear.Status);
    for (int row = 0; row <= 20; ++row)
        EXPECT_NEAR(At(1, row), std::max(0.0, Time(row) - 0.7), Tight) << Time(row);
}

TEST_F(LocatedRunTest, SquareWaveEdgesAreStepBoundaries) {
    // z' = W with W a square wave of cycle 2: 1 on [0, 1), 0 on [1, 2).
    LambdaModel model(2, [](double, const double* x, double* dx) {
        dx[0] = 0.0;
        dx[1] = x[0];
    });
    conditions.Signals = {{SignalKind::Square, 1, {"1", "2", "0", "False"}}};
    ASSERT_EQ(Run(model, {1.0, 0.0}, 4.0, 16), 0) << StepStatusName(gear.Status);
    for (int row = 0; row <= 16; ++row) {
        double t = Time(row), cycle = std::floor(t / 2.0);
        double expected = cycle + std::min(t - 2.0 * cycle, 1.0);
        EXPECT_NEAR(At(1, row), expected, Tight) << t;
        EXPECT_EQ(At(0, row), std::fmod(t, 2.0) < 1.0 ? 1.0 : 0.0) << t;
    }
}

TEST_F(LocatedRunTest, PerturbationPointActsAtItsTime) {
    // z' = U with U = 1, set to 3 at t = 0.35.
    LambdaModel model(2, [](double, const double* x, double* dx) {
        dx[0] = 0.0;
        dx[1] = x[0];
    });
    conditions.PerturbationPoints = {{1, 0.35, "3"}};
    ASSERT_EQ(Run(model, {1.0, 0.0}, 1.0, 10), 0) << StepStatusName(gear.Status);
    for (int row = 0; row <= 10; ++row) {
        double t = Time(row);
        double expected = t < 0.35 ? t : 0.35 + 3.0 * (t - 0.35);
        EXPECT_NEAR(At(1, row), expected, Tight) << t;
    }
}

TEST_F(LocatedRunTest, ChainsOfRulesAreExactInsideTheRightHandSide) {
    // A' = -B with B = 2 C and C = A (the rule for B comes first): A = exp(-2t).
    LambdaModel model(3, [](double, const double* x, double* dx) {
        dx[0] = -x[1];
        dx[1] = dx[2] = 0.0;
    });
    model.Rules = {[](const std::vector<double>& y) { return 2.0 * y[3]; },
                   [](const std::vector<double>& y) { return y[1]; }};
    conditions.AlgebraicRules = {{2, 1, "2*X[3]", "", ReadsOfTerm("2*X[3]")},
                                 {3, 0, "X[1]", "", ReadsOfTerm("X[1]")}};
    ASSERT_EQ(Run(model, {1.0, 0.0, 0.0}, 1.0, 10), 0) << StepStatusName(gear.Status);
    for (int row = 0; row <= 10; ++row) {
        double a = std::exp(-2.0 * Time(row));
        EXPECT_NEAR(At(0, row), a, 1e-7 * a) << Time(row);
        EXPECT_NEAR(At(1, row), 2.0 * a, 1e-7 * a) << Time(row);
        EXPECT_NEAR(At(2, row), a, 1e-7 * a) << Time(row);
    }
}

TEST_F(LocatedRunTest, AFailingRuleAtTheStartLeavesTheOthersTheirValues) {
    // B = 1/A comes before A = 5: A is 0 when B is first evaluated.
    LambdaModel model(2, [](double, const double*, double* dx) { dx[0] = dx[1] = 0.0; });
    model.Rules = {[](const std::vector<double>& y) {
                       if (y[1] == 0.0)
                           throw NumericError(NumericFault::ZeroDivide, "division by zero");
                       return 1.0 / y[1];
                   },
                   [](const std::vector<double>&) { return 5.0; }};
    conditions.AlgebraicRules = {{2, 1, "1/X[1]", "", ReadsOfTerm("1/X[1]")}, {1, 0, "5", "", {}}};
    gear.Settings.EPS = 1e-6;
    for (TSteppingKind stepping : {TSteppingKind::Located, TSteppingKind::Literal}) {
        gear.Settings.Stepping = stepping;
        ASSERT_EQ(Run(model, {0.0, 0.0}, 1.0, 2), 0) << StepStatusName(gear.Status);
        EXPECT_EQ(At(0, 0), 5.0);
        EXPECT_EQ(At(1, 0), 0.2);
        EXPECT_EQ(At(1, 2), 0.2);
    }
}

TEST_F(LocatedRunTest, LooseMaximalStepsAreRefusedNotRun) {
    LambdaModel model(1, [](double, const double*, double* dx) { dx[0] = 1.0; });
    for (double step : {0.0, -1.0, 1e-300, std::nan("")}) {
        gear.Settings.HMAX = step;
        EXPECT_THROW(Run(model, {0.0}, 1.0, 10), Error) << step;
    }
}

// The records of one origin (the assignments of one imported event) execute together from
// the place of the first, a compartment's new size after the species; records of an origin
// of their own keep their places. Every record arrives whole (its texts and targets).
TEST(PendingEventOrder, RecordsOfOneOriginStayTogetherWhole) {
    TRunState run;
    run.N = 4;
    run.HasCompartments = true;
    run.CompartmentIndex = {0, 3, 3, -1}; // X[3] is the compartment of X[1] and X[2]
    using Records = std::vector<std::pair<std::string, int>>; // name (origin first), target
    auto trigger = [](const std::string& name) { return name + ": a trigger longer than SSO"; };
    struct Case {
        Records pending, order;
    };
    const Case cases[] = {
        {{{"E1 species", 1}, {"E2 species", 2}, {"E1 size", 3}, {"E3 species", 2}},
         {{"E1 species", 1}, {"E1 size", 3}, {"E2 species", 2}, {"E3 species", 2}}},
        {{{"E1 size", 3}, {"E2 species", 1}, {"E1 species", 2}},
         {{"E1 species", 2}, {"E1 size", 3}, {"E2 species", 1}}},
        {{{"E2 species", 1}, {"E1 species", 2}, {"E3 size", 3}},
         {{"E2 species", 1}, {"E1 species", 2}, {"E3 size", 3}}},
    };
    for (const Case& c : cases) {
        TChangeConditions conditions;
        for (const auto& [name, target] : c.pending) {
            TEventData event;
            event.Origin = name.substr(0, 2);
            event.Targets = {target};
            event.Trigger = trigger(name);
            conditions.PendingEvents.push_back(event);
        }
        conditions.KeepOriginsTogether(run);
        Records order;
        for (const TEventData& event : conditions.PendingEvents) {
            EXPECT_EQ(event.Trigger, trigger(event.Trigger.substr(0, event.Trigger.find(':'))));
            EXPECT_EQ(event.Origin, event.Trigger.substr(0, 2));
            ASSERT_EQ(event.Targets.size(), 1u);
            order.emplace_back(event.Trigger.substr(0, event.Trigger.find(':')),
                               event.Targets.front());
        }
        EXPECT_EQ(order, c.order);
    }
}

} // namespace
} // namespace kr
