// Stage 1 of the SBML import: what is read, noted, resolved and refused.
#include "SBMLTestSupport.h"

#include "exchange/SBMLInformation.h"
#include "exchange/SBMLSchemeBuilder.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using namespace kr::test;

const std::string Species1 =
    "<listOfSpecies><species id=\"A\" compartment=\"C\" initialAmount=\"1\"/></listOfSpecies>";

TEST(SBMLReadingTest, OpensWithTheThreeNotesAndABlankLine) {
    TImported imported;
    ImportInto(imported, SBMLDocument(OneCompartment() + Species1));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    const auto& lines = imported.Information.Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].Text.substr(0, 40), "Since WinKINO-RAX does not support all t");
    EXPECT_EQ(lines[2].Text, "Please modify the imported reaction scheme as needs come up.");
    EXPECT_EQ(lines[3], (TSBMLInformationLine{SBMLLineKind::Note, ""}));
    EXPECT_EQ(imported.Result.Caption, "WinKINO-RAX - test.xml (Test model)");
}

struct Refusal {
    const char* name;
    std::string document;
    std::string shortError;
    std::string line; // the red line, or empty to check only that there is one
};

class SBMLRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(SBMLRefusalTest, WritesTheRedLineAndLeavesAnEmptyScheme) {
    const Refusal& r = GetParam();
    TImported imported;
    ImportInto(imported, r.document);
    EXPECT_FALSE(imported.Result.Ok);
    EXPECT_EQ(imported.Result.ShortError, r.shortError) << imported.Lines();
    ASSERT_EQ(imported.Scheme.Layers.size(), 1u);
    EXPECT_EQ(imported.Layer().symbolCount(), 0u);
    std::string last = imported.Information.LastError();
    EXPECT_FALSE(last.empty());
    if (!r.line.empty()) {
        EXPECT_EQ(last, r.line) << imported.Lines();
    }
}

std::string TwentySevenSubstrates() {
    std::string species = "<listOfSpecies>", reactants, law = "<ci> k </ci>";
    for (int i = 0; i < 27; ++i) {
        std::string id = "S" + std::to_string(i);
        species += "<species id=\"" + id + "\" compartment=\"C\" initialAmount=\"1\"/>";
        reactants += id + " ";
        law += Ci(id);
    }
    return SBMLDocument(OneCompartment() + species + "</listOfSpecies>" +
                        "<listOfParameters><parameter id=\"k\" value=\"1\"/></listOfParameters>" +
                        "<listOfReactions>" + Reaction("R", reactants, "", Apply("times", law)) +
                        "</listOfReactions>");
}

std::string WithReaction(const std::string& reaction) {
    return SBMLDocument(OneCompartment() + Species1 + "<listOfReactions>" + reaction +
                        "</listOfReactions>");
}

const Refusal Refusals[] = {
    {"LevelOne",
     "<sbml xmlns=\"http://www.sbml.org/sbml/level1\" level=\"1\" version=\"2\"><model/></sbml>",
     "Unsupported Version.", "Error: WinKINO-RAX supports SBML level 2 or higher."},
    {"LevelNotANumber",
     "<sbml xmlns=\"http://www.sbml.org/sbml/level2\" level=\"two\"><model/></sbml>",
     "Unsupported Version.", "Error: WinKINO-RAX supports SBML level 2 or higher."},
    {"SedML", "<sedML xmlns=\"http://sed-ml.org/\" level=\"1\"/>", "Unsupported function.",
     "Error: WinKINO-RAX does not support SED-ML, we will support SED-ML in the next version."},
    {"HierarchicalComposition",
     SBMLDocument("<comp:listOfSubmodels xmlns:comp=\"c\"/>" + OneCompartment() + Species1),
     "Unsupported function.",
     "Error: WinKINO-RAX does not support Hierarchical Model Composition."},
    {"FluxBalance", SBMLDocument("<fbc:listOfObjectives xmlns:fbc=\"f\"/>"),
     "Unsupported function.", "Error: WinKINO-RAX does not support Flux Balance Constraints."},
    {"QualitativeModel", SBMLDocument("<qual:listOfQualitativeSpecies xmlns:qual=\"q\"/>"),
     "Unsupported function.", "Error: WinKINO-RAX does not support Qualitative Models."},
    {"NotXml", "this is not XML <", "Cannot read the document.", ""},
    {"EmptyFile", "", "Cannot read the document.", ""},
    {"OtherRootElement", "<html><body/></html>", "Cannot read the document.", ""},
    {"NotTheSBMLNamespace",
     "<sbml xmlns=\"http://example.org/other\" level=\"2\" version=\"4\"><model/></sbml>",
     "Unsupported Version.", ""},
    {"NoModel",
     "<sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" level=\"2\" version=\"4\"/>",
     "Cannot read the document.", ""},
    {"NoSpecies", SBMLDocument(OneCompartment()), "No Species.", ""},
    {"SpeciesWithoutCompartment",
     SBMLDocument(OneCompartment() + "<listOfSpecies><species id=\"A\"/></listOfSpecies>"),
     "Incorrect value.", ""},
    {"SpeciesWithoutId",
     SBMLDocument(OneCompartment() + "<listOfSpecies><species compartment=\"C\"/></listOfSpecies>"),
     "Incorrect value.", ""},
    {"RuleForAnUndefinedVariable",
     SBMLDocument(OneCompartment() + Species1 + "<listOfRules><assignmentRule variable=\"Z\">" +
                  MathOf(Cn("1")) + "</assignmentRule></listOfRules>"),
     "Incorrect value.", ""},
    {"ReferenceToAnUndefinedSpecies", WithReaction(Reaction("R", "A", "B", Ci("A"))),
     "Incorrect value.", "Error: The species [B] of the reaction [R] is not defined."},
    {"UndefinedIdentifierInAKineticLaw",
     WithReaction(Reaction("R", "A", "", Apply("times", Ci("nowhere") + Ci("A")))),
     "Cannot incorporate.",
     "Error: WinKINO-RAX does not support that the flux [nowhere] includes into the mathematical "
     "equation of the reaction [R]."},
    {"UnknownMathMLElement",
     WithReaction(Reaction("R", "A", "", "<apply><quotient/><ci> A </ci></apply>")),
     "Unspported functions.", ""},
    {"ReactionWithoutKineticLaw",
     WithReaction("<reaction id=\"R\"><listOfReactants><speciesReference species=\"A\"/>"
                  "</listOfReactants></reaction>"),
     "Cannot parse.", "Error: The reaction [R] has no kinetic law."},
    {"FastReaction",
     WithReaction("<reaction id=\"R\" fast=\"true\"><kineticLaw>" + MathOf(Cn("1")) +
                  "</kineticLaw></reaction>"),
     "Unsupported function.",
     "Error: WinKINO-RAX does not support fast attribute in the reaction [R]."},
    {"NegativeStoichiometry", WithReaction(Reaction("R", "-1*A", "", Cn("1"))), "Incorrect value.",
     "Error: The stoichiometric coefficient of [A] is an incorrect value."},
    {"TwentySevenSubstrates", TwentySevenSubstrates(), "Unsupported function.",
     "Error: WinKINO-RAX does not support that the number of the substrate is greater than 26."},
    {"StoichiometryThatChanges",
     SBMLDocument(OneCompartment() + Species1 +
                  "<listOfParameters><parameter id=\"p\" value=\"1\" constant=\"false\"/>"
                  "</listOfParameters><listOfRules><rateRule variable=\"p\">" +
                  MathOf(Cn("1")) +
                  "</rateRule></listOfRules><listOfReactions><reaction id=\"R\">"
                  "<listOfProducts><speciesReference species=\"A\"><stoichiometryMath>" +
                  MathOf(Ci("p")) + "</stoichiometryMath></speciesReference></listOfProducts>" +
                  "<kineticLaw>" + MathOf(Cn("1")) + "</kineticLaw></reaction></listOfReactions>"),
     "Unsupported function.",
     "Error: WinKINO-RAX does not support that the stoichiometric coefficient changes "
     "dynamically."},
    {"InitialAssignmentWithoutValue",
     SBMLDocument(OneCompartment() + Species1 +
                  "<listOfParameters><parameter id=\"p\"/></listOfParameters>"
                  "<listOfInitialAssignments><initialAssignment symbol=\"p\">" +
                  MathOf(Ci("undefined")) + "</initialAssignment></listOfInitialAssignments>"),
     "Incorrect value.",
     "Error: The global kinetic parameter [p] is calculated by the initial assignment. However, "
     "the value is an incorrect value."},
    {"DeeplyNestedMath",
     [] {
         std::string math = Ci("A");
         for (int i = 0; i < 2000; ++i)
             math = "<apply><minus/>" + math + "</apply>";
         return WithReaction(Reaction("R", "A", "", math));
     }(),
     "Unspported functions.", ""},
};

INSTANTIATE_TEST_SUITE_P(Documents, SBMLRefusalTest, testing::ValuesIn(Refusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             return info.param.name;
                         });

TEST(SBMLReadingTest, ConstraintsAreIgnoredWithAWarning) {
    TImported imported;
    ImportInto(imported, SBMLDocument(OneCompartment() + Species1 +
                                      "<listOfConstraints><constraint/></listOfConstraints>"));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    EXPECT_TRUE(imported.HasLine(SBMLLineKind::Warning,
                                 "The SBML document contains Constraints that were ignored. Please "
                                 "modify the imported reaction scheme as needs come up."));
}

TEST(SBMLReadingTest, CompartmentWithoutSizeGetsSizeOne) {
    TImported imported;
    ImportInto(imported, SBMLDocument("<listOfCompartments><compartment id=\"C\"/>"
                                      "</listOfCompartments>" +
                                      Species1));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    EXPECT_TRUE(imported.HasLine(SBMLLineKind::Warning,
                                 "The size of the compartment [C] is not defined. The value is set "
                                 "to 1.0."));
    // Size 1 and constant: no compartment symbol.
    EXPECT_EQ(imported.Find("C"), nullptr);
}

struct SpeciesValue {
    const char* name;
    std::string compartment; // attributes of the compartment
    std::string species;     // attributes of the species
    std::string quantity;    // "Concentration" or "Amount"
    std::string value;
};

class SBMLSpeciesValueTest : public testing::TestWithParam<SpeciesValue> {};

// Species hold their own quantity: concentrations unless they have only substance units or
// live in a compartment without dimensions.
TEST_P(SBMLSpeciesValueTest, SymbolHoldsTheSpeciesQuantity) {
    const SpeciesValue& v = GetParam();
    TImported imported;
    ImportInto(imported, SBMLDocument("<listOfCompartments><compartment id=\"C\" " + v.compartment +
                                      "/></listOfCompartments><listOfSpecies><species id=\"A\" "
                                      "compartment=\"C\" " +
                                      v.species + "/></listOfSpecies>"));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    const TReactant& a = imported.Reactant("A");
    EXPECT_EQ(a.LocalParameters[0].Name, v.quantity);
    EXPECT_EQ(a.LocalParameters[0].Value, v.value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SBMLSpeciesValueTest,
    testing::Values(
        SpeciesValue{"AmountInUnitCompartmentKept", "size=\"1\"", "initialAmount=\"3\"",
                     "Concentration", "3"},
        SpeciesValue{"AmountDividedBySize", "size=\"2\"", "initialAmount=\"3\"", "Concentration",
                     "1.5"},
        SpeciesValue{"AmountInOtherUnitsDividedToo", "size=\"4\"",
                     "initialAmount=\"2\" substanceUnits=\"mole\"", "Concentration", "0.5"},
        SpeciesValue{"Concentration", "size=\"2\"", "initialConcentration=\"3\"", "Concentration",
                     "3"},
        SpeciesValue{"OnlySubstanceUnitsAmount", "size=\"2\"",
                     "initialAmount=\"3\" hasOnlySubstanceUnits=\"true\"", "Amount", "3"},
        SpeciesValue{"OnlySubstanceUnitsFromConcentration", "size=\"2\"",
                     "initialConcentration=\"3\" hasOnlySubstanceUnits=\"true\"", "Amount", "6"},
        SpeciesValue{"ZeroDimensionalCompartment", "size=\"2\" spatialDimensions=\"0\"",
                     "initialAmount=\"3\"", "Amount", "3"},
        SpeciesValue{"NothingGiven", "size=\"2\"", "", "Concentration", "0.0"}),
    [](const testing::TestParamInfo<SpeciesValue>& info) { return info.param.name; });

TEST(SBMLReadingTest, AmountDivisionIsNoted) {
    TImported imported;
    ImportInto(imported, SBMLDocument(OneCompartment("2") + Species1));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    EXPECT_TRUE(imported.HasLine(SBMLLineKind::Note,
                                 "The initial concentration of the species [A] is calculated by "
                                 "the initial amount and the size of the compartment [C]. The "
                                 "value is set to 0.5."));
}

TEST(SBMLReadingTest, InitialAssignmentsSeeEachOtherInAnyOrder) {
    // q is given through p, whose own assignment comes later in the list.
    TImported imported;
    ImportInto(imported,
               SBMLDocument(OneCompartment("2") + Species1 +
                            "<listOfParameters><parameter id=\"q\"/><parameter id=\"p\"/>"
                            "<parameter id=\"big\"/></listOfParameters>"
                            "<listOfInitialAssignments>"
                            "<initialAssignment symbol=\"q\">" +
                            MathOf(Apply("times", Ci("p") + Ci("A"))) +
                            "</initialAssignment><initialAssignment symbol=\"p\">" +
                            MathOf(Apply("plus", Ci("C") + Cn("1"))) +
                            "</initialAssignment><initialAssignment symbol=\"big\">" +
                            MathOf("<infinity/>") +
                            "</initialAssignment></listOfInitialAssignments>"),
               SBMLParameterMode::AllParameters);
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    EXPECT_EQ(imported.Reactant("p").LocalParameters[0].Value, "3");
    EXPECT_EQ(imported.Reactant("q").LocalParameters[0].Value, "1.5"); // 3 * 0.5
    EXPECT_TRUE(imported.HasLine(SBMLLineKind::Note,
                                 "The global kinetic parameter [p] is calculated by the initial "
                                 "assignment. The value is set to 3."));
    EXPECT_TRUE(imported.HasLine(SBMLLineKind::Note,
                                 "The global kinetic parameter [big] is calculated by the initial "
                                 "assignment. However, the value is infinity."));
}

TEST(SBMLReadingTest, ReversibleReactionsAreNoted) {
    TImported imported;
    ImportInto(imported,
               WithReaction("<reaction id=\"R\" name=\"Back and forth\"><listOfReactants>"
                            "<speciesReference species=\"A\"/></listOfReactants><kineticLaw>" +
                            MathOf(Ci("A")) + "</kineticLaw></reaction>"));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    EXPECT_TRUE(imported.HasLine(
        SBMLLineKind::Conversion,
        "For the reaction [Back and forth], the reversible attribute is set to true. WinKINO-RAX "
        "does not support the reversible attribute, however, WinKINO-RAX can be constructed the "
        "reversible reaction from the kinetic law."));
}

TEST(SBMLReadingTest, IncorporateCopiesGlobalParametersIntoTheReaction) {
    TImported withK;
    std::string document = SBMLDocument(
        OneCompartment() + Species1 +
        "<listOfParameters><parameter id=\"k\" value=\"0.5\"/></listOfParameters>"
        "<listOfReactions>" +
        Reaction("R", "A", "", Apply("divide", Ci("k") + Apply("plus", Ci("A") + Cn("1")))) +
        "</listOfReactions>");
    ImportInto(withK, document);
    ASSERT_TRUE(withK.Result.Ok) << withK.Lines();
    EXPECT_EQ(withK.Result.Mode, SBMLParameterMode::Incorporate);
    TMathematicalEquation& step = withK.Equation("R");
    ASSERT_EQ(step.LocalParameters.size(), 1u);
    EXPECT_EQ(step.LocalParameters[0], (TKineticVariable{"G_k", "0.5", true}));
    EXPECT_EQ(step.MathematicalEquation, "(G_k/(SA+1))");
    EXPECT_TRUE(withK.HasLine(SBMLLineKind::Conversion,
                              "The global kinetic parameter [k] is replaced to the kinetic "
                              "parameter [G_k] of the reaction [R]."));
    EXPECT_EQ(withK.Find("k"), nullptr);
}

TEST(SBMLReadingTest, RuleReadingANonConstantParameterFallsBackToDrawingIt) {
    // p changes by an event, so it cannot be written into the rule as a value.
    std::string document = SBMLDocument(
        OneCompartment() + Species1 +
        "<listOfParameters><parameter id=\"p\" value=\"1\" constant=\"false\"/></listOfParameters>"
        "<listOfRules><assignmentRule variable=\"A\">" +
        MathOf(Apply("times", Ci("p") + Cn("2"))) +
        "</assignmentRule></listOfRules><listOfEvents><event><trigger>" +
        MathOf(Apply("gt", Ci("A") + Cn("5"))) +
        "</trigger><listOfEventAssignments><eventAssignment variable=\"p\">" + MathOf(Cn("0")) +
        "</eventAssignment></listOfEventAssignments></event></listOfEvents>");
    TImported imported;
    ImportInto(imported, document);
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    EXPECT_EQ(imported.Result.Mode, SBMLParameterMode::NonConstantParameters);
    EXPECT_EQ(imported.Reactant("p").SymbolType, "Parameter");

    // The first attempt alone: the rule cannot read p.
    TImported first;
    TRandomGenerator random(1);
    TReactionScheme scheme;
    TSBMLComponents components(first.Information, random);
    components.SetMode(SBMLParameterMode::Incorporate);
    components.ReadText(document, "test.xml");
    scheme.AddLayer("Layer 1");
    try {
        TSBMLSchemeBuilder(components, scheme, *scheme.Layers.front()).Build();
        FAIL() << "the attempt should fail";
    } catch (const SBMLImportError& e) {
        EXPECT_STREQ(e.what(), "Cannot incorporate.");
    }
}

struct MassActionCase {
    const char* name;
    std::string compartments;
    std::string reaction;
    bool massAction;
};

class SBMLMassActionTest : public testing::TestWithParam<MassActionCase> {};

TEST_P(SBMLMassActionTest, RecognisesMassActionLaws) {
    const MassActionCase& c = GetParam();
    TImported imported;
    ImportInto(imported, SBMLDocument(c.compartments +
                                      "<listOfSpecies><species id=\"A\" compartment=\"C\" "
                                      "initialAmount=\"1\"/><species id=\"B\" compartment=\"C\" "
                                      "initialAmount=\"1\"/><species id=\"P\" compartment=\"C\" "
                                      "initialAmount=\"0\"/></listOfSpecies><listOfParameters>"
                                      "<parameter id=\"k1\" value=\"2\"/></listOfParameters>"
                                      "<listOfReactions>" +
                                      c.reaction + "</listOfReactions>"));
    ASSERT_TRUE(imported.Result.Ok) << imported.Lines();
    TSymbol* step = imported.Find("R");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->symbolClass() == SymbolClass::MassAction, c.massAction);
    if (c.massAction) {
        EXPECT_EQ(step->LocalParameters[0], (TKineticVariable{"Rate Constant", "2"}));
    }
}

const std::string TwoCompartments = "<listOfCompartments><compartment id=\"C\" size=\"1\"/>"
                                    "<compartment id=\"D\" size=\"1\"/></listOfCompartments>";

INSTANTIATE_TEST_SUITE_P(
    Laws, SBMLMassActionTest,
    testing::Values(
        MassActionCase{"ProductOfRateAndSubstrates", OneCompartment(),
                       Reaction("R", "A B", "P", Apply("times", Ci("k1") + Ci("A") + Ci("B"))),
                       true},
        MassActionCase{"WithTheCompartment", OneCompartment(),
                       Reaction("R", "A", "P", Apply("times", Ci("C") + Ci("k1") + Ci("A"))), true},
        MassActionCase{"TwoCompartments", TwoCompartments,
                       Reaction("R", "A B", "P", Apply("times", Ci("k1") + Ci("A") + Ci("B"))),
                       false},
        MassActionCase{"CompartmentOfOtherSize", OneCompartment("2"),
                       Reaction("R", "A B", "P", Apply("times", Ci("k1") + Ci("A") + Ci("B"))),
                       false},
        MassActionCase{
            "Quotient", OneCompartment(),
            Reaction("R", "A B", "P",
                     Apply("divide", Apply("times", Ci("k1") + Ci("A") + Ci("A")) + Ci("B"))),
            false},
        MassActionCase{"SubstrateMissingFromTheLaw", OneCompartment(),
                       Reaction("R", "A B", "P", Apply("times", Ci("k1") + Ci("A"))), false},
        MassActionCase{"NumberInsteadOfARateConstant", OneCompartment(),
                       Reaction("R", "A", "P", Apply("times", Cn("3") + Ci("A"))), false},
        MassActionCase{"StoichiometryTwo", OneCompartment(),
                       Reaction("R", "2*A", "P", Apply("times", Ci("k1") + Ci("A") + Ci("A"))),
                       false}),
    [](const testing::TestParamInfo<MassActionCase>& info) { return info.param.name; });

} // namespace
} // namespace kr
