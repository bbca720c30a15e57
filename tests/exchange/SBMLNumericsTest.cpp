// Imported models run: the numbers follow the SBML meaning of amounts, concentrations,
// compartments and stoichiometries.
#include "SBMLTestSupport.h"

#include "analyses/TimeCourse.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kr {
namespace {

using namespace kr::test;

class SBMLNumericsTest : public testing::Test {
protected:
    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};
    TSBMLInformation information;

    void Run(const std::string& document, double end, int points,
             SBMLParameterMode mode = SBMLParameterMode::AllParameters) {
        TRandomGenerator random(3);
        TSBMLImportResult result =
            ImportSBMLText(document, "model.xml", mode, dataset.Scheme, information, random);
        ASSERT_TRUE(result.Ok) << information.LastError();
        dataset.Numerical.Convergence = 1e-9;
        dataset.Numerical.MaxStepSize = end / points / 10;
        dataset.ExactOutputTimes = true;
        TTimeCourseOutcome outcome = RunTimeCourse(dataset, {end, points});
        ASSERT_TRUE(outcome.Ran) << (ui.errors.empty() ? "" : ui.errors.front());
        ASSERT_EQ(outcome.Status, CalcStatusKind::Completed) << outcome.Text;
    }
    double Value(const std::string& name, int row) const {
        return ValueOf(dataset.CalcData, name, row);
    }
    double Time(int row) const { return dataset.CalcData.GetCalcValue(0, 0, row); }
};

// An amount of 1 in a compartment of size 2 is a concentration of 0.5; the law
// k * S * C (amount per time) makes the concentration fall as exp(-k t).
TEST_F(SBMLNumericsTest, AmountsInACompartmentAreConcentrations) {
    Run(SBMLDocument(OneCompartment("2") +
                     "<listOfSpecies><species id=\"S\" compartment=\"C\" initialAmount=\"1\"/>"
                     "<species id=\"P\" compartment=\"C\" initialAmount=\"0\"/></listOfSpecies>"
                     "<listOfParameters><parameter id=\"k\" value=\"1\"/></listOfParameters>"
                     "<listOfReactions>" +
                     Reaction("R", "S", "P", Apply("times", Ci("k") + Ci("S") + Ci("C"))) +
                     "</listOfReactions>"),
        2.0, 4);
    for (int row = 0; row <= 4; ++row) {
        EXPECT_NEAR(Value("S", row), 0.5 * std::exp(-Time(row)), 1e-5) << row;
        EXPECT_NEAR(Value("S", row) + Value("P", row), 0.5, 1e-9) << row;
    }
}

// The rate rule gives the change of the concentration; the compartment size does not
// enter it.
TEST_F(SBMLNumericsTest, RateRuleOfASpeciesInACompartment) {
    Run(SBMLDocument(OneCompartment("4") +
                     "<listOfSpecies><species id=\"S\" compartment=\"C\" "
                     "initialConcentration=\"1\"/></listOfSpecies><listOfRules>"
                     "<rateRule variable=\"S\">" +
                     MathOf(Cn("0.5")) + "</rateRule></listOfRules>"),
        2.0, 2);
    EXPECT_NEAR(Value("S", 2), 2.0, 1e-6);
}

// 2 A -> A + B consumes one A per reaction; a species given only as a product enters
// with the Level 2 default stoichiometry 1.
TEST_F(SBMLNumericsTest, NetStoichiometryOfASpeciesOnBothSides) {
    Run(SBMLDocument(OneCompartment() +
                     "<listOfSpecies><species id=\"A\" compartment=\"C\" initialAmount=\"10\"/>"
                     "<species id=\"B\" compartment=\"C\" initialAmount=\"0\"/></listOfSpecies>"
                     "<listOfReactions>" +
                     Reaction("R", "2*A", "A B", Cn("1")) + "</listOfReactions>"),
        3.0, 3);
    EXPECT_NEAR(Value("A", 3), 7.0, 1e-6);
    EXPECT_NEAR(Value("B", 3), 3.0, 1e-6);
}

// A product measured in amounts changes by the rate itself, whatever the size of its
// compartment.
TEST_F(SBMLNumericsTest, ProductWithOnlySubstanceUnits) {
    Run(SBMLDocument(OneCompartment("3") +
                     "<listOfSpecies><species id=\"P\" compartment=\"C\" initialAmount=\"0\" "
                     "hasOnlySubstanceUnits=\"true\"/></listOfSpecies><listOfReactions>" +
                     Reaction("R", "", "P", Cn("2")) + "</listOfReactions>"),
        1.0, 1);
    EXPECT_NEAR(Value("P", 1), 2.0, 1e-6);
}

// A law with a function is not mass action: k * factorial(S) with S = 3 (a boundary
// species) makes P at 6 per time, not at k * S.
TEST_F(SBMLNumericsTest, FactorialInALawIsNotMassAction) {
    const std::string model =
        OneCompartment() +
        "<listOfSpecies><species id=\"S\" compartment=\"C\" initialAmount=\"3\" "
        "boundaryCondition=\"true\"/><species id=\"P\" compartment=\"C\" initialAmount=\"0\"/>"
        "</listOfSpecies><listOfParameters><parameter id=\"k\" value=\"1\"/></listOfParameters>"
        "<listOfReactions>" +
        Reaction("R", "S", "P", Apply("times", Ci("k") + Apply("factorial", Ci("S")))) +
        "</listOfReactions>";
    for (SBMLParameterMode mode :
         {SBMLParameterMode::Incorporate, SBMLParameterMode::AllParameters}) {
        dataset.Scheme = TReactionScheme();
        Run(SBMLDocument(model), 1.0, 1, mode);
        EXPECT_NEAR(Value("P", 1), 6.0, 1e-6);
    }
}

// A chain of assignment rules has its values at the start.
TEST_F(SBMLNumericsTest, ChainOfAssignmentRulesAtTheStart) {
    Run(SBMLDocument(OneCompartment() +
                     "<listOfSpecies><species id=\"A\" compartment=\"C\" initialAmount=\"3\"/>"
                     "</listOfSpecies><listOfParameters><parameter id=\"x\" constant=\"false\"/>"
                     "<parameter id=\"y\" constant=\"false\"/><parameter id=\"z\" "
                     "constant=\"false\"/></listOfParameters><listOfRules>"
                     "<assignmentRule variable=\"z\">" +
                     MathOf(Apply("plus", Ci("y") + Cn("1"))) +
                     "</assignmentRule><assignmentRule variable=\"y\">" +
                     MathOf(Apply("times", Ci("x") + Cn("2"))) +
                     "</assignmentRule><assignmentRule variable=\"x\">" + MathOf(Ci("A")) +
                     "</assignmentRule></listOfRules>"),
        1.0, 1);
    EXPECT_EQ(Value("x", 0), 3.0);
    EXPECT_EQ(Value("y", 0), 6.0);
    EXPECT_EQ(Value("z", 0), 7.0);
}

// A boundary species set by an assignment rule may still be named as a product of a
// reaction; the reaction does not change it and the model derives.
TEST_F(SBMLNumericsTest, BoundaryProductDefinedByAnAssignmentRule) {
    Run(SBMLDocument(OneCompartment() +
                     "<listOfSpecies><species id=\"S\" compartment=\"C\" initialAmount=\"1\"/>"
                     "<species id=\"Z\" compartment=\"C\" initialAmount=\"0\" "
                     "boundaryCondition=\"true\"/></listOfSpecies>"
                     "<listOfParameters><parameter id=\"k\" value=\"1\"/></listOfParameters>"
                     "<listOfRules><assignmentRule variable=\"Z\">" +
                     MathOf(Apply("times", Cn("2") + Ci("S"))) +
                     "</assignmentRule></listOfRules><listOfReactions>" +
                     Reaction("R", "S", "Z", Apply("times", Ci("k") + Ci("S"))) +
                     "</listOfReactions>"),
        1.0, 4);
    for (int row = 0; row <= 4; ++row)
        EXPECT_NEAR(Value("Z", row), 2.0 * Value("S", row), 1e-9) << row;
    EXPECT_NEAR(Value("S", 4), std::exp(-Time(4)), 1e-5);
}

// An event that resizes a compartment keeps the amounts of its species, boundary species
// held as concentrations included: the new concentration of B is its amount (set with the
// size before the event) over the new size.
TEST_F(SBMLNumericsTest, EventResizingACompartmentKeepsBoundaryAmounts) {
    std::string trigger =
        MathOf(Apply("geq", "<csymbol encoding=\"text\" "
                            "definitionURL=\"http://www.sbml.org/sbml/symbols/time\"> t "
                            "</csymbol>" +
                                Cn("0.45")));
    Run(SBMLDocument("<listOfCompartments><compartment id=\"C\" size=\"0.5\" "
                     "constant=\"false\"/></listOfCompartments>"
                     "<listOfSpecies><species id=\"B\" compartment=\"C\" "
                     "initialConcentration=\"2\" boundaryCondition=\"true\"/>"
                     "<species id=\"S\" compartment=\"C\" initialConcentration=\"4\"/>"
                     "</listOfSpecies><listOfEvents><event id=\"E\"><trigger>" +
                     trigger +
                     "</trigger><listOfEventAssignments>"
                     "<eventAssignment variable=\"B\">" +
                     MathOf(Cn("0.2")) + "</eventAssignment><eventAssignment variable=\"C\">" +
                     MathOf(Cn("0.2")) +
                     "</eventAssignment></listOfEventAssignments></event></listOfEvents>"),
        1.0, 10);
    EXPECT_NEAR(Value("B", 4), 2.0, 1e-9);
    EXPECT_NEAR(Value("S", 4), 4.0, 1e-9);
    EXPECT_NEAR(Value("C", 5), 0.2, 1e-9);
    EXPECT_NEAR(Value("B", 5), 0.2 * 0.5 / 0.2, 1e-9);
    EXPECT_NEAR(Value("S", 5), 4.0 * 0.5 / 0.2, 1e-9);
}

// Boundary species in a compartment that grows by a rate rule (C = 1 + t) keep their
// amounts: B (constant) and D hold 2 / (1 + t) as concentrations. The law k * B * C reads
// B's concentration and gives 2 k amount per time, so S holds 2 k t / (1 + t).
TEST_F(SBMLNumericsTest, BoundarySpeciesInACompartmentResizedByARateRule) {
    Run(SBMLDocument("<listOfCompartments><compartment id=\"C\" size=\"1\" "
                     "constant=\"false\"/></listOfCompartments><listOfSpecies>"
                     "<species id=\"B\" compartment=\"C\" initialConcentration=\"2\" "
                     "boundaryCondition=\"true\" constant=\"true\"/>"
                     "<species id=\"D\" compartment=\"C\" initialConcentration=\"2\" "
                     "boundaryCondition=\"true\"/>"
                     "<species id=\"S\" compartment=\"C\" initialConcentration=\"0\"/>"
                     "</listOfSpecies><listOfParameters><parameter id=\"k\" value=\"0.5\"/>"
                     "</listOfParameters><listOfRules><rateRule variable=\"C\">" +
                     MathOf(Cn("1")) + "</rateRule></listOfRules><listOfReactions>" +
                     Reaction("R", "", "S", Apply("times", Ci("k") + Ci("B") + Ci("C"))) +
                     "</listOfReactions>"),
        3.0, 3);
    for (int row = 0; row <= 3; ++row) {
        double t = Time(row);
        EXPECT_NEAR(Value("C", row), 1.0 + t, 1e-9) << row;
        EXPECT_NEAR(Value("B", row), 2.0 / (1.0 + t), 1e-6) << row;
        EXPECT_NEAR(Value("D", row), 2.0 / (1.0 + t), 1e-6) << row;
        EXPECT_NEAR(Value("S", row), t / (1.0 + t), 1e-6) << row;
    }
}

// A boundary species B read in a kinetic law while its compartment C changes keeps its
// amount 2, so its concentration is 2 / C. C grows as 1 + t by a rate rule or an assignment
// rule; B is the reactant of R (a boundary species is not consumed), its modifier or only
// named in the law; it starts as an amount or a concentration, and is read as a
// concentration or (hasOnlySubstanceUnits) as an amount. R makes S at the rate of its law.
TEST_F(SBMLNumericsTest, BoundarySpeciesReadInALawWhileItsCompartmentChanges) {
    enum class Role { Reactant, Modifier, Named };
    struct Case {
        const char* name;
        bool assignmentRule;
        Role role;
        bool initialAmount, onlySubstance;
        std::string law;
        // The amount of S at time t.
        double (*amount)(double);
    };
    auto kBC = Apply("times", Ci("k") + Ci("B") + Ci("C"));
    auto kB = Apply("times", Ci("k") + Ci("B"));
    auto linear = [](double t) { return t; };                    // k B C = k * 2 = 1
    auto logarithm = [](double t) { return std::log(1.0 + t); }; // k B = 1 / (1 + t)
    const Case cases[] = {
        {"rate rule, reactant, k B C", false, Role::Reactant, false, false, kBC, linear},
        {"rate rule, modifier, k B", false, Role::Modifier, false, false, kB, logarithm},
        {"rate rule, named, k B", false, Role::Named, true, false, kB, logarithm},
        {"rate rule, reactant, k B, amount", false, Role::Reactant, true, false, kB, logarithm},
        {"rate rule, only substance, k B", false, Role::Reactant, false, true, kB, linear},
        {"assignment rule, reactant, k B C", true, Role::Reactant, false, false, kBC, linear},
        {"assignment rule, modifier, k B", true, Role::Modifier, true, false, kB, logarithm},
        {"assignment rule, named, k B", true, Role::Named, false, false, kB, logarithm},
        {"assignment rule, only substance, k B", true, Role::Modifier, true, true, kB, linear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dataset.Scheme = TReactionScheme();
        const std::string rule =
            c.assignmentRule
                ? "<assignmentRule variable=\"C\">" +
                      MathOf(Apply("plus", Cn("1") +
                                               "<csymbol encoding=\"text\" definitionURL=\"http://"
                                               "www.sbml.org/sbml/symbols/time\"> t </csymbol>")) +
                      "</assignmentRule>"
                : "<rateRule variable=\"C\">" + MathOf(Cn("1")) + "</rateRule>";
        const std::string modifier =
            c.role == Role::Modifier
                ? "<listOfModifiers><modifierSpeciesReference species=\"B\"/></listOfModifiers>"
                : "";
        const std::string model =
            "<listOfCompartments><compartment id=\"C\" size=\"1\" constant=\"false\"/>"
            "</listOfCompartments><listOfSpecies><species id=\"B\" compartment=\"C\" " +
            std::string(c.initialAmount ? "initialAmount" : "initialConcentration") +
            "=\"2\" boundaryCondition=\"true\"" +
            (c.onlySubstance ? " hasOnlySubstanceUnits=\"true\"" : "") +
            "/><species id=\"S\" compartment=\"C\" initialAmount=\"0\" "
            "hasOnlySubstanceUnits=\"true\"/></listOfSpecies><listOfParameters>"
            "<parameter id=\"k\" value=\"0.5\"/></listOfParameters><listOfRules>" +
            rule + "</listOfRules><listOfReactions>" +
            Reaction("R", c.role == Role::Reactant ? "B" : "", "S", c.law, modifier) +
            "</listOfReactions>";
        Run(SBMLDocument(model), 3.0, 3);
        for (int row = 0; row <= 3; ++row) {
            const double t = Time(row);
            EXPECT_NEAR(Value("C", row), 1.0 + t, 1e-9) << row;
            EXPECT_NEAR(Value("B", row), c.onlySubstance ? 2.0 : 2.0 / (1.0 + t), 1e-6) << row;
            EXPECT_NEAR(Value("S", row), c.amount(t), 1e-6) << row;
        }
    }
}

// The arguments of a function definition are local to its body: species named S and k
// elsewhere in the model are read as the species. f(S, k) = k * S; the law f(S, kd)
// makes S fall as exp(-t), and the rule P = f(Q, 2) + S + k gives 2 * 3 + exp(-t) + 5.
TEST_F(SBMLNumericsTest, FunctionArgumentsNamedLikeSpecies) {
    const std::string function =
        "<listOfFunctionDefinitions><functionDefinition id=\"f\">" +
        MathOf("<lambda><bvar>" + Ci("S") + "</bvar><bvar>" + Ci("k") + "</bvar>" +
               Apply("times", Ci("k") + Ci("S")) + "</lambda>") +
        "</functionDefinition></listOfFunctionDefinitions>";
    const std::string model =
        function + OneCompartment() +
        "<listOfSpecies><species id=\"S\" compartment=\"C\" initialAmount=\"1\"/>"
        "<species id=\"k\" compartment=\"C\" initialAmount=\"5\" boundaryCondition=\"true\" "
        "constant=\"true\"/>"
        "<species id=\"Q\" compartment=\"C\" initialAmount=\"3\" boundaryCondition=\"true\"/>"
        "<species id=\"P\" compartment=\"C\" initialAmount=\"0\" boundaryCondition=\"true\"/>"
        "</listOfSpecies><listOfParameters><parameter id=\"kd\" value=\"1\"/>"
        "</listOfParameters><listOfRules><assignmentRule variable=\"P\">" +
        MathOf(Apply("plus",
                     "<apply>" + Ci("f") + Ci("Q") + Cn("2") + "</apply>" + Ci("S") + Ci("k"))) +
        "</assignmentRule></listOfRules><listOfReactions>" +
        Reaction("R", "S", "", "<apply>" + Ci("f") + Ci("S") + Ci("kd") + "</apply>") +
        "</listOfReactions>";
    for (SBMLParameterMode mode :
         {SBMLParameterMode::Incorporate, SBMLParameterMode::AllParameters}) {
        Run(SBMLDocument(model), 2.0, 4, mode);
        for (int row = 0; row <= 4; ++row) {
            EXPECT_NEAR(Value("S", row), std::exp(-Time(row)), 1e-6) << row;
            EXPECT_NEAR(Value("P", row), 11.0 + std::exp(-Time(row)), 1e-6) << row;
        }
    }
}

} // namespace
} // namespace kr
