// Stage 2 of the SBML import: the symbols, their equations, layout and names.
#include "SBMLTestSupport.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using namespace kr::test;

std::string Species(std::initializer_list<const char*> ids, const std::string& extra = "") {
    std::string text = "<listOfSpecies>";
    for (const char* id : ids)
        text += std::string("<species id=\"") + id + "\" compartment=\"C\" initialAmount=\"1\" " +
                extra + "/>";
    return text + "</listOfSpecies>";
}

std::string Parameters(const std::string& items) {
    return "<listOfParameters>" + items + "</listOfParameters>";
}

std::string Reactions(const std::string& items) {
    return "<listOfReactions>" + items + "</listOfReactions>";
}

const std::string K1 = "<parameter id=\"k1\" value=\"0.5\"/>";

TEST(SBMLSchemeTest, OneConstantCompartmentOfSizeOneIsNotDrawn) {
    TImported one, two;
    ImportInto(one, SBMLDocument(OneCompartment() + Species({"A"})));
    ImportInto(two, SBMLDocument(OneCompartment("2") + Species({"A"})));
    ASSERT_TRUE(one.Result.Ok && two.Result.Ok) << one.Lines() << two.Lines();
    EXPECT_EQ(one.Find("C"), nullptr);
    ASSERT_NE(two.Find("C"), nullptr);
    EXPECT_EQ(two.Reactant("C").SymbolType, "Compartment");
    EXPECT_EQ(two.Reactant("C").LocalParameters[0], (TKineticVariable{"Size", "2"}));
    EXPECT_EQ(two.Reactant("A").Compartment, "C");
}

TEST(SBMLSchemeTest, MassActionWithAProductOfStoichiometryTwoUsesAShortcut) {
    TImported imported;
    ImportInto(imported,
               SBMLDocument(OneCompartment() + Species({"A", "B", "P"}) + Parameters(K1) +
                            Reactions(Reaction("R", "A B", "2*P",
                                               Apply("times", Ci("k1") + Ci("A") + Ci("B"))))));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    TMassAction& step = imported.MassAction("R");
    EXPECT_EQ(step.FillColour, 0x800000u);
    ASSERT_EQ(step.Substrates.size(), 2u);
    EXPECT_EQ(step.Substrates[0], &imported.Reactant("A"));
    ASSERT_EQ(step.Products.size(), 1u);
    TReactant& product = *step.Products[0];
    EXPECT_EQ(product.symbolClass(), SymbolClass::Shortcut);
    EXPECT_EQ(product.SymbolName, "P");
    EXPECT_EQ(product.LocalParameters[1], (TKineticVariable{"Coefficient", "2"}));
    EXPECT_EQ(static_cast<TShortcut&>(product).Target, &imported.Reactant("P"));
    EXPECT_TRUE(imported.HasLine(SBMLLineKind::Conversion,
                                 "WinKINO-RAX receives sufficient recognition that the reaction "
                                 "[R] is Mass Action. The kinetic parameter [k1] is replaced to "
                                 "the rate constant."));
}

TEST(SBMLSchemeTest, SpeciesOnBothSidesOfMassActionKeepsTheDifference) {
    TImported imported;
    ImportInto(imported, SBMLDocument(OneCompartment() + Species({"X"}) + Parameters(K1) +
                                      Reactions(Reaction("R", "X", "2*X",
                                                         Apply("times", Ci("k1") + Ci("X"))))));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    TMassAction& step = imported.MassAction("R");
    ASSERT_EQ(step.Products.size(), 1u);
    EXPECT_EQ(step.Products[0], &imported.Reactant("X")); // coefficient 1: no shortcut
}

TEST(SBMLSchemeTest, EquationStepNamesSlotsAndLocalParameters) {
    TImported imported;
    ImportInto(imported,
               SBMLDocument(
                   OneCompartment() + Species({"S", "E", "P"}) +
                   Reactions("<reaction id=\"R\" name=\"Uptake\" reversible=\"false\">"
                             "<listOfReactants><speciesReference species=\"S\"/></listOfReactants>"
                             "<listOfProducts><speciesReference species=\"P\"/></listOfProducts>"
                             "<listOfModifiers><modifierSpeciesReference species=\"E\"/>"
                             "</listOfModifiers><kineticLaw>" +
                             MathOf(Apply("divide", Apply("times", Ci("V") + Ci("E") + Ci("S")) +
                                                        Apply("plus", Ci("Km") + Ci("S")))) +
                             "<listOfParameters><parameter id=\"V\" value=\"2\"/>"
                             "<parameter id=\"Km\" value=\"0.1\"/></listOfParameters>"
                             "</kineticLaw></reaction>")));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    TMathematicalEquation& step = imported.Equation("Uptake");
    EXPECT_EQ(step.SymbolType, "R");
    EXPECT_EQ(step.Kind, EquationKind::ReactionStep);
    EXPECT_EQ(step.FillColour, 0xA6CAF0u);
    EXPECT_EQ(step.MathematicalEquation, "((V*MA*SA)/(Km+SA))");
    ASSERT_EQ(step.SubstrateSlots.size(), 1u);
    EXPECT_EQ(step.SubstrateSlots[0], &imported.Reactant("S"));
    ASSERT_EQ(step.ModifierSlots.size(), 1u);
    EXPECT_EQ(step.ModifierSlots[0].Symbol, &imported.Reactant("E"));
    EXPECT_EQ(step.ModifierSlots[0].ModifierType, "UserDefined");
    EXPECT_EQ(step.LocalParameters[0], (TKineticVariable{"V", "2", true}));
    EXPECT_EQ(step.EncodedEquation,
              EncodeEquation(step.MathematicalEquation, step.LocalParameters));
}

TEST(SBMLSchemeTest, SpeciesOnBothSidesOfAnEquationStepChangesByTheDifference) {
    // 2 A -> A + B: A is consumed once; the law reads it through the substrate slot.
    TImported imported;
    ImportInto(imported,
               SBMLDocument(OneCompartment() + Species({"A", "B"}) + Parameters(K1) +
                            Reactions(Reaction("R", "2*A", "A B",
                                               Apply("times", Ci("k1") + Ci("A") + Ci("A"))))),
               SBMLParameterMode::AllParameters);
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    TMathematicalEquation& step = imported.Equation("R");
    ASSERT_EQ(step.SubstrateSlots.size(), 1u);
    EXPECT_EQ(step.SubstrateSlots[0], &imported.Reactant("A"));
    ASSERT_EQ(step.Products.size(), 1u);
    EXPECT_EQ(step.Products[0], &imported.Reactant("B"));
    EXPECT_EQ(step.MathematicalEquation, "(MA*SA*SA)");
    EXPECT_EQ(step.ModifierSlots[0].Symbol, &imported.Reactant("k1"));
}

TEST(SBMLSchemeTest, AssignmentAndRateRulesBecomeEquationSymbols) {
    TImported imported;
    ImportInto(imported,
               SBMLDocument(OneCompartment("2") + Species({"P", "Q"}) + Parameters(K1) +
                            "<listOfRules><assignmentRule variable=\"P\">" +
                            MathOf(Apply("times", Ci("k1") + Ci("Q"))) +
                            "</assignmentRule><rateRule variable=\"Q\">" + MathOf(Ci("k1")) +
                            "</rateRule></listOfRules>"),
               SBMLParameterMode::AllParameters);
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    TMathematicalEquation& ar = imported.Equation("AR_P");
    EXPECT_EQ(ar.Kind, EquationKind::AlgebraicEquation);
    EXPECT_EQ(ar.SymbolType, "AR_P");
    EXPECT_EQ(ar.FillColour, 0xFFA500u);
    EXPECT_EQ(ar.MathematicalEquation, "(MA*MB)");
    EXPECT_EQ(ar.Products[0], &imported.Reactant("P"));
    EXPECT_TRUE(imported.Reactant("P").Bound);
    TMathematicalEquation& rr = imported.Equation("RR_Q");
    EXPECT_EQ(rr.Kind, EquationKind::ReactionStep);
    EXPECT_EQ(rr.Products[0], &imported.Reactant("Q"));
    // Q is a concentration in a compartment of size 2: the rule changes its amount.
    EXPECT_EQ(rr.MathematicalEquation, "MB*(MA)");
    EXPECT_EQ(rr.ModifierSlots[1].Symbol, &imported.Reactant("C"));
}

TEST(SBMLSchemeTest, ChainedAssignmentRulesAreEvaluatedInDependencyOrder) {
    TImported imported;
    ImportInto(imported,
               SBMLDocument(OneCompartment() + Species({"A"}) +
                            Parameters("<parameter id=\"x\" constant=\"false\"/>"
                                       "<parameter id=\"y\" constant=\"false\"/>") +
                            "<listOfRules><assignmentRule variable=\"y\">" +
                            MathOf(Apply("times", Ci("x") + Cn("2"))) +
                            "</assignmentRule><assignmentRule variable=\"x\">" + MathOf(Ci("A")) +
                            "</assignmentRule></listOfRules>"),
               SBMLParameterMode::AllParameters);
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    // Highest priority first: x before y.
    EXPECT_GT(imported.Equation("AR_x").Priority, imported.Equation("AR_y").Priority);
}

TEST(SBMLSchemeTest, PiecewiseRuleBecomesAnEventExecutedAlways) {
    TImported imported;
    ImportInto(imported,
               SBMLDocument(OneCompartment() + Species({"A"}) +
                            Parameters("<parameter id=\"x\" constant=\"false\"/>") +
                            "<listOfRules><assignmentRule variable=\"x\">" +
                            MathOf("<piecewise><piece>" + Cn("1") + Apply("gt", Ci("A") + Cn("2")) +
                                   "</piece><otherwise>" + Cn("0") + "</otherwise></piecewise>") +
                            "</assignmentRule></listOfRules>"),
               SBMLParameterMode::AllParameters);
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    TMathematicalEquation& rule = imported.Equation("AR_x");
    EXPECT_EQ(rule.Kind, EquationKind::Event);
    EXPECT_EQ(rule.Execute, "Always");
    EXPECT_EQ(rule.MathematicalEquation, "(1)");
    EXPECT_EQ(rule.TriggerEquation, "((MA>2))");
    EXPECT_EQ(rule.ElseEquation, "0");
    EXPECT_FALSE(imported.Reactant("x").Bound);
}

TEST(SBMLSchemeTest, PiecewiseKineticLawBecomesASwitch) {
    TImported imported;
    ImportInto(imported,
               SBMLDocument(OneCompartment() + Species({"A", "B"}) +
                            Reactions(Reaction("R", "A", "B",
                                               "<piecewise><piece>" + Ci("A") +
                                                   Apply("lt", "<csymbol encoding=\"text\" "
                                                               "definitionURL=\"http://www.sbml."
                                                               "org/sbml/symbols/time\"> t "
                                                               "</csymbol>" +
                                                                   Cn("5")) +
                                                   "</piece></piecewise>"))));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    TMathematicalEquation& step = imported.Equation("R");
    EXPECT_TRUE(step.BiochemicalSwitch);
    EXPECT_EQ(step.MathematicalEquation, "(SA)");
    EXPECT_EQ(step.TriggerEquation, "((Time<5))");
    EXPECT_EQ(step.ElseEquation, "");
}

TEST(SBMLSchemeTest, EventWithTwoAssignmentsBecomesTwoEventSymbols) {
    TImported imported;
    ImportInto(imported,
               SBMLDocument(OneCompartment() + Species({"A", "B"}) +
                            Parameters("<parameter id=\"d\" value=\"0.5\"/>") +
                            "<listOfEvents><event id=\"E\" name=\"Reset\" "
                            "useValuesFromTriggerTime=\"false\"><trigger>" +
                            MathOf(Apply("lt", Ci("A") + Cn("0.1"))) + "</trigger><delay>" +
                            MathOf(Apply("times", Ci("d") + Cn("2"))) +
                            "</delay><listOfEventAssignments><eventAssignment variable=\"A\">" +
                            MathOf(Cn("1")) + "</eventAssignment><eventAssignment variable=\"B\">" +
                            MathOf(Apply("plus", Ci("B") + Ci("A"))) +
                            "</eventAssignment></listOfEventAssignments></event></listOfEvents>"));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    TMathematicalEquation& a = imported.Equation("Reset_A");
    TMathematicalEquation& b = imported.Equation("Reset_B");
    EXPECT_EQ(a.SymbolType, "E_E_A");
    EXPECT_EQ(a.Kind, EquationKind::Event);
    EXPECT_EQ(a.Execute, "State Transition");
    EXPECT_EQ(a.TriggerEquation, "(MA<0.1)");
    EXPECT_EQ(a.DelayEquation, "1"); // the constant d written as its value, then evaluated
    EXPECT_EQ(a.DelayValue, 1.0);
    EXPECT_FALSE(a.UseValuesFromTriggerTime);
    EXPECT_TRUE(a.StateBeforeTime0);
    EXPECT_EQ(a.Products[0], &imported.Reactant("A"));
    EXPECT_EQ(b.MathematicalEquation, "(MB+MA)");
    EXPECT_EQ(b.Products[0], &imported.Reactant("B"));
}

TEST(SBMLSchemeTest, TwelveSpeciesAreLaidOutInTwoRows) {
    std::string species = "<listOfSpecies>";
    for (int i = 0; i < 12; ++i)
        species += "<species id=\"S" + std::to_string(i) + "\" compartment=\"C\"/>";
    TImported imported;
    ImportInto(imported, SBMLDocument(OneCompartment() + species + "</listOfSpecies>" +
                                      Reactions(Reaction("R", "S0", "S1", Ci("S0")) +
                                                Reaction("R2", "S1", "S2", Ci("S1")))));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    const auto& reactants = imported.Layer().Reactants;
    EXPECT_EQ(reactants[9]->Left, 950);
    EXPECT_EQ(reactants[9]->Top, 50);
    EXPECT_EQ(reactants[11]->Left, 150);
    EXPECT_EQ(reactants[11]->Top, 150);
    const auto& reactions = imported.Layer().Reactions;
    EXPECT_EQ(reactions[0]->Left, 50);
    EXPECT_EQ(reactions[0]->Top, 250);
    EXPECT_EQ(reactions[1]->Left, 150);
}

TEST(SBMLSchemeTest, ReactionNamesStayUnique) {
    TImported imported;
    ImportInto(imported,
               SBMLDocument(OneCompartment() + Species({"A", "B"}) +
                            Reactions("<reaction id=\"R1\" name=\"A\"><listOfReactants>"
                                      "<speciesReference species=\"A\"/></listOfReactants>"
                                      "<kineticLaw>" +
                                      MathOf(Ci("A")) +
                                      "</kineticLaw></reaction><reaction id=\"R2\" name=\"A\">"
                                      "<listOfReactants><speciesReference species=\"B\"/>"
                                      "</listOfReactants><kineticLaw>" +
                                      MathOf(Ci("B")) + "</kineticLaw></reaction>")));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    EXPECT_EQ(imported.Layer().Reactions[0]->SymbolName, "A'");
    EXPECT_EQ(imported.Layer().Reactions[1]->SymbolName, "A''");
}

TEST(SBMLSchemeTest, ParametersAreDrawnByMode) {
    const std::string document = SBMLDocument(
        OneCompartment() + Species({"A"}) +
        Parameters("<parameter id=\"c\" value=\"1\"/>"
                   "<parameter id=\"v\" value=\"2\" constant=\"false\"/>") +
        "<listOfRules><rateRule variable=\"v\">" + MathOf(Ci("c")) + "</rateRule></listOfRules>");
    TImported nonConstant, all;
    ImportInto(nonConstant, document, SBMLParameterMode::NonConstantParameters);
    ImportInto(all, document, SBMLParameterMode::AllParameters);
    ASSERT_TRUE(nonConstant.Result.Ok && all.Result.Ok) << nonConstant.Lines() << all.Lines();
    EXPECT_EQ(nonConstant.Find("c"), nullptr);
    EXPECT_EQ(nonConstant.Reactant("v").LocalParameters[0], (TKineticVariable{"Value", "2"}));
    EXPECT_EQ(nonConstant.Equation("RR_v").MathematicalEquation, "1");
    EXPECT_TRUE(nonConstant.HasLine(SBMLLineKind::Conversion,
                                    "The global kinetic parameter [c] in the rule definition [v] "
                                    "is evaluated and converted to the constant value 1."));
    EXPECT_NE(all.Find("c"), nullptr);
    EXPECT_EQ(all.Equation("RR_v").MathematicalEquation, "MA");
}

} // namespace
} // namespace kr
