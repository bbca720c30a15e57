/*
 * Runs whole time courses of small schemes and checks the recorded values. The schemes cover
 * decay, compartments, algebraic rules, events with and without delay, signals, band switches,
 * numeric faults and gated steps. The fixture's Run sets UseRandSeed, encodes the scheme built so
 * far and calls RunTimeCourse with an end time and a point count. Value finds a column of run 0 by
 * name, and Time reads column 0.
 */
#include "../engine/SchemeBuilder.h"

#include "analyses/TimeCourse.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kr {
namespace {

class TimeCourseTest : public testing::Test {
protected:
    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};
    test::SchemeBuilder build{dataset.Scheme};

    TTimeCourseOutcome Run(double end, int points) {
        dataset.Numerical.UseRandSeed = true;
        // The scheme is encoded only here, so everything the test body adds before calling Run is
        // included.
        build.Encode();
        return RunTimeCourse(dataset, {end, points});
    }
    double Value(const std::string& name, int row) const {
        const auto& names = dataset.CalcData.ColumnNames;
        // The column is found by name; the tests ask only for names that exist.
        int column = static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
        return dataset.CalcData.GetCalcValue(0, column, row);
    }
    double Time(int row) const { return dataset.CalcData.GetCalcValue(0, 0, row); }
};

TEST_F(TimeCourseTest, FirstOrderDecayThroughTheInterpreter) {
    TReactant& a = build.Reactant("A", "1");
    TReactant& b = build.Reactant("B", "0");
    build.MassAction("R", "1", {&a}, {&b});
    dataset.Numerical.Convergence = 1e-5;
    TTimeCourseOutcome outcome = Run(2.0, 20);
    ASSERT_TRUE(outcome.Ran);
    EXPECT_EQ(outcome.Text, "Calculation has completed.");
    // 20 points give 21 rows, the extra one being t = 0.
    EXPECT_EQ(dataset.CalcData.RowCount, 21);
    // A rate of 1 from A to B gives A = e^-t (about 0.3679 at t = 1), while A + B stays 1 to
    // within 1e-9.
    for (int row = 0; row <= 20; ++row) {
        EXPECT_NEAR(Value("A", row), std::exp(-Time(row)), 1e-4) << row;
        EXPECT_NEAR(Value("A", row) + Value("B", row), 1.0, 1e-9) << row;
    }
}

TEST_F(TimeCourseTest, CompartmentSpeciesAreIntegratedAsAmountsAndRecordedAsConcentrations) {
    build.Reactant("V", "2", "Compartment");
    TReactant& a = build.Reactant("A", "1");
    a.Compartment = "V";
    build.Equation("Decay", "D1", EquationKind::ReactionStep, "k*SA", {{"k", "1", false}}, {&a}, {},
                   {});
    dataset.Numerical.Convergence = 1e-5;
    Run(2.0, 10);
    // The rate is an amount per time: the concentration falls with k / V.
    for (int row = 0; row <= 10; ++row)
        EXPECT_NEAR(Value("A", row), std::exp(-Time(row) / 2.0), 1e-4) << row;
    // The compartment's own value stays at its initial 2.
    EXPECT_EQ(Value("V", 10), 2.0);
}

TEST_F(TimeCourseTest, AlgebraicRuleDefinesItsProduct) {
    TReactant& a = build.Reactant("A", "1");
    TReactant& b = build.Reactant("B", "0");
    build.MassAction("R", "1", {&a}, {});
    TMathematicalEquation& rule = build.Equation("Double", "AE1", EquationKind::AlgebraicEquation,
                                                 "2*MA", {}, {}, {&a}, {&b});
    // Bind makes B the product defined by the rule, so B follows 2*A instead of staying at 0; at
    // row 0, A = 1 gives B = 2.
    dataset.Scheme.Bind(b, rule);
    Run(1.0, 10);
    EXPECT_EQ(Value("B", 0), 2.0);
    for (int row = 1; row <= 10; ++row)
        EXPECT_NEAR(Value("B", row), 2.0 * Value("A", row), 1e-12) << row;
}

TEST_F(TimeCourseTest, StateTransitionEventFiresOnceOnItsRisingEdge) {
    TReactant& a = build.Reactant("A", "1");
    TMathematicalEquation& event =
        build.Equation("Kick", "EV1", EquationKind::Event, "5", {}, {}, {}, {&a});
    // Rows are 0.1 apart, so row 4 (t = 0.4) falls before the trigger and row 6 (t = 0.6) after
    // it, and A stays at the assigned 5 to the end.
    event.TriggerEquation = "time > 0.5";
    event.Execute = "State Transition";
    Run(1.0, 10);
    EXPECT_EQ(Value("A", 4), 1.0);
    EXPECT_EQ(Value("A", 6), 5.0);
    EXPECT_EQ(Value("A", 10), 5.0);
}

TEST_F(TimeCourseTest, EventWhoseTriggerHoldsAtTheStartFiresAtTimeZero) {
    TReactant& a = build.Reactant("A", "1");
    TMathematicalEquation& event =
        build.Equation("Set", "EV1", EquationKind::Event, "3", {}, {}, {}, {&a});
    // The trigger already holds at t = 0, so row 0 shows the assigned 3 instead of the initial 1.
    event.TriggerEquation = "time >= 0";
    event.Execute = "State Transition";
    Run(1.0, 4);
    EXPECT_EQ(Value("A", 0), 3.0);
}

TEST_F(TimeCourseTest, DelayedEventFiresLaterOnlyWhenPersistent) {
    for (bool persistent : {true, false}) {
        RecordingInteraction messages;
        TConfigurationDataset data(messages);
        test::SchemeBuilder b(data.Scheme);
        TReactant& a = b.Reactant("A", "1");
        TMathematicalEquation& event =
            b.Equation("Late", "EV1", EquationKind::Event, "10", {}, {}, {}, {&a});
        event.TriggerEquation = "time > 0.2";
        event.Execute = "State Transition";
        // The trigger holds after t = 0.2 and the delay is 0.5, so row 6 (t = 0.6) comes before
        // the event can act and row 9 (t = 0.9) after.
        event.DelayEquation = "0.5";
        event.Persistent = persistent;
        b.Encode();
        data.Numerical.UseRandSeed = true;
        RunTimeCourse(data, {1.0, 10});
        // Column 1 is A, the only column after time.
        auto value = [&](int row) { return data.CalcData.GetCalcValue(0, 1, row); };
        EXPECT_EQ(value(6), 1.0) << persistent;
        // A state-transition event whose delay outlasts the step is dropped unless persistent.
        EXPECT_EQ(value(9), persistent ? 10.0 : 1.0) << persistent;
    }
}

TEST_F(TimeCourseTest, NonPersistentEventsOfOneOriginAllExecute) {
    // Two assignments with the same trigger: siblings of one origin both act, while an
    // event of another origin drops the later non-persistent one.
    for (bool sameOrigin : {true, false}) {
        RecordingInteraction messages;
        TConfigurationDataset data(messages);
        test::SchemeBuilder b(data.Scheme);
        TReactant& x = b.Reactant("X", "0");
        TReactant& y = b.Reactant("Y", "0");
        for (TReactant* target : {&x, &y}) {
            TMathematicalEquation& event = b.Equation(
                "Set", "EV_" + target->SymbolName, EquationKind::Event, "1", {}, {}, {}, {target});
            event.TriggerEquation = "time > 0.5";
            event.Execute = "State Transition";
            event.Persistent = false;
            // Either both events share the origin "E1", or each takes its target's name as its
            // origin.
            event.EventOrigin = sameOrigin ? "E1" : target->SymbolName;
        }
        b.Encode();
        data.Numerical.UseRandSeed = true;
        RunTimeCourse(data, {1.0, 10});
        double sum = data.CalcData.GetCalcValue(0, 1, 10) + data.CalcData.GetCalcValue(0, 2, 10);
        // At t = 1, both targets hold 1 (a sum of 2) with one origin, and only one of them does
        // otherwise.
        EXPECT_EQ(sum, sameOrigin ? 2.0 : 1.0) << sameOrigin;
    }
}

TEST_F(TimeCourseTest, PerturbationReplacesTheNextOutputRow) {
    TReactant& signal = build.Signal("U", "Arbitrary Signal", {});
    signal.PerturbationPoints = {{"0", "1"}, {"2.5", "7"}};
    // Literal stepping with steps of at most 0.1 bounds where the perturbation lands; output rows
    // are 1.0 apart.
    dataset.Numerical.MaxStepSize = 0.1;
    dataset.Stepping = TSteppingKind::Literal;
    Run(5.0, 5);
    EXPECT_EQ(Value("U", 0), 1.0);
    EXPECT_EQ(Value("U", 2), 1.0);
    // The row meant for t = 3 holds the state at the end of the step past 2.5.
    EXPECT_EQ(Value("U", 3), 7.0);
    EXPECT_GT(Time(3), 2.5);
    EXPECT_LT(Time(3), 2.7);
    EXPECT_GE(Time(4), 4.0);
}

TEST_F(TimeCourseTest, SquareWaveFollowsItsCycle) {
    // An amplitude of 2 on an offset of 1 gives 3 in the first half of each 10-unit cycle and 1 in
    // the second half.
    build.Signal("W", "Square Wave",
                 {{"Amplitude", "2", false},
                  {"Offset", "1", false},
                  {"Cycle", "10", false},
                  {"Inverse", "False", false}});
    dataset.Numerical.MaxStepSize = 0.5;
    Run(20.0, 40);
    for (int row = 1; row <= 40; ++row) {
        // Rows are 0.5 apart; the phase t mod 10 picks the level, so t = 12 gives 3 and t = 17
        // gives 1.
        double t = std::fmod(Time(row), 10.0);
        EXPECT_EQ(Value("W", row), t < 5.0 ? 3.0 : 1.0) << Time(row);
    }
}

TEST_F(TimeCourseTest, BandSwitchWithCrossedThresholdsEndsWithARangeError) {
    TReactant& a = build.Reactant("A", "1");
    TMathematicalEquation& step = build.Equation(
        "Switched", "SW1", EquationKind::ReactionStep, "k*SA",
        {{"k", "1", false}, {"High", "3", false}, {"Low", "5", false}}, {&a}, {}, {});
    // A Band switch on A with High 3 below Low 5 ends the run with error code 8 and exactly one
    // message, which carries the abort text.
    step.SwitcherSlots = {{&a, "Band", "Local", "Local"}};
    TTimeCourseOutcome outcome = Run(1.0, 10);
    EXPECT_EQ(outcome.Status, CalcStatusKind::CalculationError);
    EXPECT_EQ(dataset.CalcData.CalcErrorCode, 8);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nHigh threshold must be larger than low threshold.\t\r\n"
                            "Calculation has been aborted !!\t");
}

TEST_F(TimeCourseTest, NumericFaultEndsTheRunAndNamesTheStep) {
    TReactant& a = build.Reactant("A", "1");
    // 1/(SA - 1) divides by zero at A's start value of 1. Row 0 keeps the initial value, row 1 is
    // MissingValue, and the text names the step by its id, F1.
    build.Equation("Faulty", "F1", EquationKind::ReactionStep, "1/(SA - 1)", {}, {&a}, {}, {});
    TTimeCourseOutcome outcome = Run(1.0, 10);
    EXPECT_EQ(outcome.Status, CalcStatusKind::CalculationError);
    EXPECT_EQ(outcome.Text, "Calculation error !!  Floating-point divide-by-zero errors in [F1].");
    EXPECT_EQ(Value("A", 0), 1.0);
    EXPECT_EQ(Value("A", 1), MissingValue);
}

TEST_F(TimeCourseTest, NonNumericInitialValuesStartAtZero) {
    // The initial texts "nan" and "-INF" are both recorded as 0 in row 0.
    TReactant& a = build.Reactant("A", "nan");
    TReactant& b = build.Reactant("B", "-INF");
    build.MassAction("R", "1", {&a}, {&b});
    Run(1.0, 5);
    EXPECT_EQ(Value("A", 0), 0.0);
    EXPECT_EQ(Value("B", 0), 0.0);
}

TEST_F(TimeCourseTest, SwitchStepWithoutElseHasRateZeroWhileItsTriggerIsFalse) {
    TReactant& a = build.Reactant("A", "1");
    TMathematicalEquation& step =
        build.Equation("Gated", "G1", EquationKind::ReactionStep, "SA", {}, {&a}, {}, {});
    // The trigger stays false up to t = 1 and there is no else term, so the rate is 0 and A stays
    // at 1.
    step.BiochemicalSwitch = true;
    step.TriggerEquation = "time > 100";
    Run(1.0, 10);
    EXPECT_EQ(dataset.CalcData.CalcStatus, CalcStatusKind::Completed);
    EXPECT_EQ(Value("A", 10), 1.0);
}

} // namespace
} // namespace kr
