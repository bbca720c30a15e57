// Imported events and rules act at the instants SBML defines, and an output row at such an
// instant shows the state at that instant: after the changes whose conditions hold there,
// before those that become due just after it.
#include "SBMLTestSupport.h"

#include "analyses/TimeCourse.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kr {
namespace {

using namespace kr::test;

std::string Time() {
    return "<csymbol encoding=\"text\" definitionURL=\"http://www.sbml.org/sbml/symbols/time\"> t "
           "</csymbol>";
}

// An event with one assignment and an optional delay.
std::string Event(const std::string& id, const std::string& trigger, const std::string& variable,
                  const std::string& value, const std::string& delay = "") {
    std::string text = "<event id=\"" + id + "\"><trigger>" + MathOf(trigger) + "</trigger>";
    if (!delay.empty()) text += "<delay>" + MathOf(Cn(delay)) + "</delay>";
    return text + "<listOfEventAssignments><eventAssignment variable=\"" + variable + "\">" +
           MathOf(value) + "</eventAssignment></listOfEventAssignments></event>";
}

class SBMLEventTimingTest : public testing::Test {
protected:
    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};
    TSBMLInformation information;

    // Runs at the default step settings; `literal` chooses the stepping that applies every
    // change after each step (restarting at the initial step, so slow at tight convergence).
    void Run(const std::string& document, double end, int points, bool literal = false) {
        TRandomGenerator random(3);
        TSBMLImportResult result =
            ImportSBMLText(document, "model.xml", SBMLParameterMode::AllParameters, dataset.Scheme,
                           information, random);
        ASSERT_TRUE(result.Ok) << information.LastError();
        dataset.Numerical.Convergence = literal ? 1e-4 : 1e-8;
        dataset.ExactOutputTimes = true;
        dataset.Stepping = literal ? TSteppingKind::Literal : TSteppingKind::Located;
        TTimeCourseOutcome outcome = RunTimeCourse(dataset, {end, points});
        ASSERT_TRUE(outcome.Ran) << (ui.errors.empty() ? "" : ui.errors.front());
        ASSERT_EQ(outcome.Status, CalcStatusKind::Completed) << outcome.Text;
    }
    double Value(const std::string& name, int row) const {
        return ValueOf(dataset.CalcData, name, row);
    }
};

// A species S (amount 1, unchanged by reactions) and a parameter x that the events and
// rules set; outputs every time unit up to 10.
std::string TimingModel(const std::string& parameters, const std::string& rest) {
    return SBMLDocument(OneCompartment() +
                        "<listOfSpecies><species id=\"S\" compartment=\"C\" initialAmount=\"1\"/>"
                        "</listOfSpecies><listOfParameters>" +
                        parameters + "</listOfParameters>" + rest);
}

TEST_F(SBMLEventTimingTest, OutputRowsAtDiscontinuityInstants) {
    const std::string x = "<parameter id=\"x\" value=\"0\" constant=\"false\"/>";
    const std::string after5 = Apply("gt", Time() + Cn("5"));
    const std::string from5 = Apply("geq", Time() + Cn("5"));
    auto piecewise = [](const std::string& condition) {
        return MathOf("<piecewise><piece>" + Cn("1") + condition + "</piece><otherwise>" + Cn("0") +
                      "</otherwise></piecewise>");
    };
    struct Case {
        const char* name;
        std::string rest;
        double at5, at4, at6;
    };
    const Case cases[] = {
        {"event t > 5", "<listOfEvents>" + Event("E", after5, "x", Cn("5")) + "</listOfEvents>", 0,
         0, 5},
        {"event t >= 5", "<listOfEvents>" + Event("E", from5, "x", Cn("5")) + "</listOfEvents>", 5,
         0, 5},
        {"event t > 3 delayed by 2",
         "<listOfEvents>" + Event("E", Apply("gt", Time() + Cn("3")), "x", Cn("5"), "2") +
             "</listOfEvents>",
         0, 0, 5},
        {"event t >= 3 delayed by 2",
         "<listOfEvents>" + Event("E", Apply("geq", Time() + Cn("3")), "x", Cn("5"), "2") +
             "</listOfEvents>",
         5, 0, 5},
        {"rule piecewise(1, t >= 5, 0)",
         "<listOfRules><assignmentRule variable=\"x\">" + piecewise(from5) +
             "</assignmentRule></listOfRules>",
         1, 0, 1},
        {"rule piecewise(1, t > 5, 0)",
         "<listOfRules><assignmentRule variable=\"x\">" + piecewise(after5) +
             "</assignmentRule></listOfRules>",
         0, 0, 1},
    };
    for (bool literal : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (literal ? " (literal)" : ""));
            dataset.Scheme = TReactionScheme();
            Run(TimingModel(x, c.rest), 10.0, 10, literal);
            EXPECT_EQ(Value("x", 4), c.at4);
            EXPECT_EQ(Value("x", 5), c.at5);
            EXPECT_EQ(Value("x", 6), c.at6);
            EXPECT_EQ(Value("x", 10), c.at6);
        }
}

// A trigger A = B between two changing values fires where they cross: A = t rises, B = 10 - t
// falls, and they meet at t = 5, which the event keeps in T.
TEST_F(SBMLEventTimingTest, EqualityTriggerFiresAtTheCrossing) {
    Run(SBMLDocument(OneCompartment() +
                     "<listOfSpecies><species id=\"A\" compartment=\"C\" initialAmount=\"0\"/>"
                     "<species id=\"B\" compartment=\"C\" initialAmount=\"10\"/></listOfSpecies>"
                     "<listOfParameters><parameter id=\"T\" value=\"0\" constant=\"false\"/>"
                     "<parameter id=\"U\" value=\"0\" constant=\"false\"/></listOfParameters>"
                     "<listOfReactions>" +
                     Reaction("Rin", "", "A", Cn("1")) + Reaction("Rout", "B", "", Cn("1")) +
                     "</listOfReactions><listOfEvents>" +
                     Event("E", Apply("eq", Ci("A") + Ci("B")), "T", Time()) +
                     Event("F", Apply("eq", Time() + Cn("2.5")), "U", Ci("A")) + "</listOfEvents>"),
        8.0, 8);
    EXPECT_EQ(Value("T", 4), 0.0);
    EXPECT_NEAR(Value("T", 5), 5.0, 1e-9);
    EXPECT_NEAR(Value("T", 8), 5.0, 1e-9);
    EXPECT_EQ(Value("U", 2), 0.0);
    EXPECT_NEAR(Value("U", 3), 2.5, 1e-9);
}

// A trigger that holds for every t > 0 but not at 0 fires just after the start.
TEST_F(SBMLEventTimingTest, TriggerTrueAfterTheStartFiresAtOnce) {
    Run(TimingModel("<parameter id=\"x\" value=\"0\" constant=\"false\"/>",
                    "<listOfEvents>" + Event("E", Apply("gt", Time() + Cn("0")), "x", Cn("5")) +
                        "</listOfEvents>"),
        1.0, 10);
    EXPECT_EQ(Value("x", 0), 0.0);
    EXPECT_EQ(Value("x", 1), 5.0);
}

// A piecewise computes only the branch it takes: x = piecewise(0, t <= 0, ln(t)) is 0 at
// the start, where ln(t) has no value, and ln(t) after it; z = piecewise(arctanh(t), t < 1,
// 10) is 10 from t = 1 on, where arctanh has none.
TEST_F(SBMLEventTimingTest, PiecewiseBranchNotTakenIsNotEvaluated) {
    auto rule = [](const std::string& variable, const std::string& value,
                   const std::string& condition, const std::string& otherwise) {
        return "<assignmentRule variable=\"" + variable + "\">" +
               MathOf("<piecewise><piece>" + value + condition + "</piece><otherwise>" + otherwise +
                      "</otherwise></piecewise>") +
               "</assignmentRule>";
    };
    Run(TimingModel(
            "<parameter id=\"x\" value=\"0\" constant=\"false\"/>"
            "<parameter id=\"z\" value=\"0\" constant=\"false\"/>",
            "<listOfRules>" +
                rule("x", Cn("0"), Apply("leq", Time() + Cn("0")), Apply("ln", Time())) +
                rule("z", Apply("arctanh", Time()), Apply("lt", Time() + Cn("1")), Cn("10")) +
                "</listOfRules>"),
        2.0, 4);
    EXPECT_EQ(Value("x", 0), 0.0);
    EXPECT_EQ(Value("z", 0), 0.0);
    EXPECT_NEAR(Value("z", 1), std::atanh(0.5), 1e-12);
    for (int row = 1; row <= 4; ++row)
        EXPECT_NEAR(Value("x", row), std::log(0.5 * row), 1e-12) << row;
    for (int row = 2; row <= 4; ++row)
        EXPECT_EQ(Value("z", row), 10.0) << row;
}

// A delayed event that triggers again before its earlier firings have executed keeps one
// execution per firing. sin(2 pi t) > 0 rises just after 0, 1, 2, ...; each firing sets y
// to t, the value at its trigger time or, without useValuesFromTriggerTime, at its
// execution. The delay d is evaluated at each trigger time: 2.5, until an event at t = 1.5
// sets it to 1, so the firing at 2 executes at 3, before the firing at 1 does at 3.5.
// Outputs every quarter, between the instants (located stepping: the literal one puts the
// trigger times at step ends).
TEST_F(SBMLEventTimingTest, DelayedEventTriggeredAgainBeforeItExecutes) {
    const std::string trigger =
        Apply("gt", Apply("sin", Apply("times", Cn("2") + "<pi/>" + Time())) + Cn("0"));
    auto delayed = [&](const std::string& delay, bool triggerTimeValues) {
        return "<event id=\"E\" useValuesFromTriggerTime=\"" +
               std::string(triggerTimeValues ? "true" : "false") + "\"><trigger>" +
               MathOf(trigger) + "</trigger><delay>" + MathOf(delay) +
               "</delay><listOfEventAssignments><eventAssignment variable=\"y\">" + MathOf(Time()) +
               "</eventAssignment></listOfEventAssignments></event>";
    };
    const std::string shorten = Event("F", Apply("geq", Time() + Cn("1.5")), "d", Cn("1"));
    struct Case {
        const char* name;
        std::string events;
        // y at 2.25, 2.75, ..., 5.75.
        std::vector<double> y;
    };
    const Case cases[] = {
        {"values from trigger time", delayed(Cn("2.5"), true), {-1, 0, 0, 1, 1, 2, 2, 3}},
        {"values at execution", delayed(Cn("2.5"), false), {-1, 2.5, 2.5, 3.5, 3.5, 4.5, 4.5, 5.5}},
        {"delay evaluated at each trigger time",
         delayed(Ci("d"), true) + shorten,
         {-1, 0, 2, 1, 3, 3, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dataset.Scheme = TReactionScheme();
        Run(TimingModel("<parameter id=\"y\" value=\"-1\" constant=\"false\"/>"
                        "<parameter id=\"d\" value=\"2.5\" constant=\"false\"/>",
                        "<listOfEvents>" + c.events + "</listOfEvents>"),
            6.0, 24);
        for (size_t i = 0; i < c.y.size(); ++i) {
            const int row = 9 + 2 * static_cast<int>(i);
            EXPECT_NEAR(Value("y", row), c.y[i], 1e-9) << row * 0.25;
        }
    }
}

} // namespace
} // namespace kr
