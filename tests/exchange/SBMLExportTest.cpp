// SBML export: checks, identifiers, lists and formulas of the written document.
#include "../engine/SchemeBuilder.h"
#include "../settings/TempFolder.h"

#include "exchange/MathML.h"
#include "exchange/SBMLExport.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <functional>

namespace kr {
namespace {

using test::SchemeBuilder;
using testing_support::ReadText;
using testing_support::TempFolder;
using testing_support::WriteText;

// Each test adds symbols and equations through build, then calls Export and inspects document and
// model. build holds a reference to dataset.Scheme, so dataset must stay declared before build to
// be constructed first.
class SBMLExportTest : public testing::Test {
protected:
    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};
    SchemeBuilder build{dataset.Scheme};
    TSBMLInformation information;
    pugi::xml_document document;
    pugi::xml_node model;

    // Derives and writes the scheme; the document is parsed into `document`.
    void Export() {
        // Encode must precede DeriveModel. On failure, the first recorded UI error is shown. If
        // the sbml or model element is missing, model becomes an empty pugixml node and later
        // lookups fail as empty.
        build.Encode();
        ASSERT_TRUE(dataset.DeriveModel()) << (ui.errors.empty() ? "" : ui.errors.front());
        std::string text = BuildSBMLDocument(dataset.Scheme, "model", information);
        ASSERT_TRUE(document.load_string(text.c_str())) << text;
        model = document.child("sbml").child("model");
    }
    // Returns the first node in document order with this element name and id, or an empty node.
    // That makes EXPECT_FALSE(ById(...)) a check that the element is absent.
    pugi::xml_node ById(const char* element, const std::string& id) {
        return document.find_node([&](pugi::xml_node node) {
            return std::string(node.name()) == element && node.attribute("id").value() == id;
        });
    }
    // The MathML child elements of a "math" element as one line.
    static std::string Content(pugi::xml_node math) {
        // Gathers pugixml output into a string. format_raw adds no indentation or newlines. Only
        // the children are printed, so the math element's own xmlns attribute is left out of the
        // comparison.
        struct Writer : pugi::xml_writer {
            std::string text;
            void write(const void* data, size_t size) override {
                text.append(static_cast<const char*>(data), size);
            }
        } writer;
        for (pugi::xml_node child : math.children())
            child.print(writer, "", pugi::format_raw);
        return writer.text;
    }
};

TEST_F(SBMLExportTest, DefaultCompartmentAndMassActionLaw) {
    TReactant& a = build.Reactant("A", "2.5");
    TReactant& b = build.Reactant("B", "1");
    TReactant& c = build.Reactant("C", "0");
    // A shortcut of A with the value "2" that targets A. In the output it becomes A's species
    // reference (s1) with stoichiometry 2, and it is not written as a species of its own (no s2).
    TShortcut& a2 = build.Shortcut(a, "2");
    a2.Target = &a;
    build.MassAction("Bind", "0.3", {&a2, &b}, {&c});
    Export();

    EXPECT_STREQ(document.child("sbml").attribute("xmlns").value(),
                 "http://www.sbml.org/sbml/level2/version4");
    EXPECT_STREQ(model.attribute("id").value(), "WKR_model");
    EXPECT_STREQ(model.attribute("metaid").value(), "WKR00001");
    pugi::xml_node compartment = model.child("listOfCompartments").child("compartment");
    EXPECT_STREQ(compartment.attribute("id").value(), "compartment");
    EXPECT_STREQ(compartment.attribute("size").value(), "1");
    // Reactant-type symbols are numbered in list order (A, A's shortcut, B, C).
    pugi::xml_node species = ById("species", "s1");
    EXPECT_STREQ(species.attribute("name").value(), "A");
    EXPECT_STREQ(species.attribute("compartment").value(), "compartment");
    EXPECT_STREQ(species.attribute("initialConcentration").value(), "2.5");
    EXPECT_STREQ(ById("species", "s4").attribute("name").value(), "C");
    EXPECT_FALSE(ById("species", "s2"));

    pugi::xml_node reaction = ById("reaction", "r1");
    ASSERT_TRUE(reaction);
    pugi::xml_node first = reaction.child("listOfReactants").child("speciesReference");
    EXPECT_STREQ(first.attribute("species").value(), "s1");
    EXPECT_STREQ(first.attribute("stoichiometry").value(), "2");
    pugi::xml_node law = reaction.child("kineticLaw");
    // The mass-action law multiplies the rate constant, stored as the local parameter RC_r1, by
    // each reactant raised to its stoichiometry, all scaled by the compartment size.
    EXPECT_EQ(Content(law.child("math")), MathMLFromInfix("(compartment*(RC_r1*s1^2*s3))"));
    EXPECT_STREQ(law.child("math").attribute("xmlns").value(), MathMLNamespaceURI);
    pugi::xml_node constant = law.child("listOfParameters").child("parameter");
    EXPECT_STREQ(constant.attribute("id").value(), "RC_r1");
    EXPECT_STREQ(constant.attribute("value").value(), "0.3");
    EXPECT_FALSE(constant.next_sibling());

    // model, compartment, three species, reaction, kinetic law, local parameter
    std::vector<std::string> metaids;
    // Metaids are collected in document order and must run without gaps from WKR00001. The string
    // built below is correct only for one-digit counts, which is enough for these eight.
    for (pugi::xpath_node node : document.select_nodes("//*[@metaid]"))
        metaids.push_back(node.node().attribute("metaid").value());
    ASSERT_EQ(metaids.size(), 8u);
    for (size_t i = 0; i < metaids.size(); ++i)
        EXPECT_EQ(metaids[i], "WKR0000" + std::to_string(i + 1));
}

// The model and the default compartment take metaids 1 and 2, so species s1 to s9 get 3 to 11. For
// example, s8 gets WKR00010 and s9 gets WKR00011, which checks the zero padding across a digit
// boundary.
TEST_F(SBMLExportTest, MetaidsCountFiveDigits) {
    std::vector<TReactant*> species;
    for (int i = 0; i < 9; ++i)
        species.push_back(&build.Reactant("X" + std::to_string(i), "1"));
    Export();
    EXPECT_STREQ(ById("species", "s9").attribute("metaid").value(), "WKR00011");
    EXPECT_STREQ(ById("species", "s8").attribute("metaid").value(), "WKR00010");
}

TEST_F(SBMLExportTest, EquationStepWithModifiersAndCompartmentFactor) {
    TReactant& s = build.Reactant("S", "1");
    TReactant& e = build.Reactant("E", "0.1");
    TReactant& p = build.Reactant("P", "0");
    TReactant& k = build.Reactant("K", "2", "Parameter");
    // The ids checked below show E, K, P and S written as s1 to s4. The law's SA becomes s4 (S),
    // MA becomes s1 (E) and MB becomes s2 (K). GC is a global parameter and Vmax a local one.
    build.Equation("Law", "v", EquationKind::ReactionStep, "Vmax * SA * MA / (MB + SA) + GC",
                   {{"Vmax", "3", true}}, {&s}, {&e, &k}, {&p});
    Export();
    pugi::xml_node reaction = ById("reaction", "r1");
    // The parameter modifier is read by the law but is no species reference.
    pugi::xml_node modifier = reaction.child("listOfModifiers").child("modifierSpeciesReference");
    // Of the two modifiers, only E is a species reference. K is written as the model parameter s2
    // with its value 2.
    EXPECT_STREQ(modifier.attribute("species").value(), "s1");
    EXPECT_FALSE(modifier.next_sibling());
    EXPECT_EQ(Content(reaction.child("kineticLaw").child("math")),
              MathMLFromInfix("(compartment*(Vmax * s4 * s1 / (s2 + s4) + GC))"));
    pugi::xml_node local =
        reaction.child("kineticLaw").child("listOfParameters").child("parameter");
    EXPECT_STREQ(local.attribute("id").value(), "Vmax");
    EXPECT_STREQ(local.attribute("value").value(), "3");
    // Used global parameters, then parameter symbols.
    pugi::xml_node parameters = model.child("listOfParameters");
    // GC is the first entry and is marked constant.
    EXPECT_STREQ(parameters.first_child().attribute("id").value(), "GC");
    EXPECT_STREQ(parameters.first_child().attribute("constant").value(), "true");
    EXPECT_STREQ(parameters.last_child().attribute("id").value(), "s2");
    EXPECT_STREQ(parameters.last_child().attribute("value").value(), "2");
}

TEST_F(SBMLExportTest, CompartmentSymbolsCarryTheirSpecies) {
    // The ids show A, B and Cell as s1, s2 and s3, so the compartment symbol becomes the
    // compartment element s3.
    TReactant& cell = build.Reactant("Cell", "2", "Compartment");
    TReactant& a = build.Reactant("A", "1");
    TReactant& b = build.Reactant("B", "0");
    a.Compartment = b.Compartment = "Cell";
    // Renaming B's first local parameter to "Amount" is what makes B be written with initialAmount
    // and hasOnlySubstanceUnits, as the checks below expect.
    b.LocalParameters[0].Name = "Amount";
    build.Equation("Conversion", "J", EquationKind::ReactionStep, "k * SA", {{"k", "0.5", true}},
                   {&a}, {}, {&b});
    (void)cell;
    Export();
    // An amount is what formulas read of B: only substance units.
    EXPECT_STREQ(ById("species", "s2").attribute("initialAmount").value(), "0");
    EXPECT_STREQ(ById("species", "s2").attribute("hasOnlySubstanceUnits").value(), "true");
    pugi::xml_node compartment = ById("compartment", "s3");
    EXPECT_STREQ(compartment.attribute("name").value(), "Cell");
    EXPECT_STREQ(compartment.attribute("size").value(), "2");
    EXPECT_STREQ(compartment.attribute("constant").value(), "true");
    EXPECT_STREQ(ById("species", "s1").attribute("compartment").value(), "s3");
    // Laws are amounts per time already: no compartment factor.
    EXPECT_EQ(Content(ById("reaction", "r1").child("kineticLaw").child("math")),
              MathMLFromInfix("k * s1"));
}

// BuildSBMLDocument is called here without DeriveModel, unlike Export. It throws Error and records
// the message as information's last error.
TEST_F(SBMLExportTest, CompartmentsWithAStandardStepFailInTheWriter) {
    build.Reactant("Cell", "1", "Compartment");
    TReactant& a = build.Reactant("A", "1");
    a.Compartment = "Cell";
    build.MassAction("Decay", "1", {&a}, {});
    build.Encode();
    EXPECT_THROW(BuildSBMLDocument(dataset.Scheme, "model", information), Error);
    EXPECT_EQ(information.LastError(), SBMLExportMessages::CompartmentsWithStandardSteps);
}

TEST_F(SBMLExportTest, RulesRateRulesAndAlwaysEvents) {
    TReactant& x = build.Reactant("X", "1");
    TReactant& total = build.Reactant("Total", "0");
    TReactant& rate = build.Reactant("R", "0", "Parameter");
    TReactant& flag = build.Reactant("F", "0");
    // The algebraic equation's local c is turned into the constant -2. This gives the assignment
    // rule Total (s3) = (-2) * s4 and a warning line.
    build.Equation("Sum", "AR", EquationKind::AlgebraicEquation, "c * MA", {{"c", "-2", true}}, {},
                   {&x}, {&total});
    // A reaction step with only a modifier (X) and a product (R) is written as a rate rule for R
    // (s2), so no listOfReactions appears.
    build.Equation("Growth", "RR", EquationKind::ReactionStep, "0.5 * MA", {}, {}, {&x}, {&rate});
    // An event with a trigger and an else value becomes an assignment rule holding a piecewise for
    // F (s1), not an SBML event.
    auto& event = build.Equation("Switch", "EV", EquationKind::Event, "1", {}, {}, {&x}, {&flag});
    event.TriggerEquation = "MA > 2";
    event.ElseEquation = "0";
    Export();
    pugi::xml_node rules = model.child("listOfRules");
    // F, R, Total, X are s1 to s4.
    pugi::xml_node assignment = rules.find_child_by_attribute("assignmentRule", "variable", "s3");
    ASSERT_TRUE(assignment);
    EXPECT_EQ(Content(assignment.child("math")), MathMLFromInfix("(-2) * s4"));
    EXPECT_TRUE(information.Lines().size() >= 1);
    EXPECT_EQ(information.Lines().front().Kind, SBMLLineKind::Warning);
    EXPECT_EQ(information.Lines().front().Text,
              "The kinetic parameter [c] of the algebraic equation [AR] is evaluated and "
              "converted to the constant value -2.");
    pugi::xml_node rateRule = rules.child("rateRule");
    EXPECT_STREQ(rateRule.attribute("variable").value(), "s2");
    EXPECT_EQ(Content(rateRule.child("math")), MathMLFromInfix("0.5 * s4"));
    EXPECT_FALSE(model.child("listOfReactions"));
    pugi::xml_node piecewise = rules.find_child_by_attribute("assignmentRule", "variable", "s1")
                                   .child("math")
                                   .child("piecewise");
    EXPECT_EQ(Content(piecewise.parent()), "<piecewise><piece>" + MathMLFromInfix("1") +
                                               MathMLFromInfix("s4 > 2") + "</piece><otherwise>" +
                                               MathMLFromInfix("0") + "</otherwise></piecewise>");
    EXPECT_FALSE(model.child("listOfEvents"));
}

TEST_F(SBMLExportTest, ConstantTriggersOfAlwaysEvents) {
    TReactant& y = build.Reactant("Y", "0");
    auto& on = build.Equation("On", "E1", EquationKind::Event, "1", {}, {}, {}, {&y});
    // A trigger that is always true is written as MathML <true/> inside the rule.
    on.TriggerEquation = "2 > 1";
    on.ElseEquation = "0";
    Export();
    std::string content = Content(model.child("listOfRules").child("assignmentRule").child("math"));
    EXPECT_NE(content.find("<true/>"), std::string::npos) << content;
}

TEST_F(SBMLExportTest, StateTransitionEventsAreSBMLEvents) {
    TReactant& x = build.Reactant("X", "1");
    // The local parameter amount is replaced by its value 3, so the assignment reads s1 + 3. TIME
    // is written as Time, and GA stays a global parameter. Because the event changes X, X's
    // species is written as not constant.
    auto& dose = build.Equation("Dose", "D", EquationKind::Event, "MA + amount",
                                {{"amount", "3", true}}, {}, {&x}, {&x});
    dose.TriggerEquation = "TIME >= GA";
    dose.Execute = "State Transition";
    dose.UseValuesFromTriggerTime = false;
    dose.DelayEquation = "0.5";
    Export();
    pugi::xml_node event = ById("event", "e1");
    ASSERT_TRUE(event);
    EXPECT_STREQ(event.attribute("name").value(), "D");
    EXPECT_STREQ(event.attribute("useValuesFromTriggerTime").value(), "false");
    EXPECT_EQ(Content(event.child("trigger").child("math")), MathMLFromInfix("Time >= GA"));
    EXPECT_EQ(Content(event.child("delay").child("math")), MathMLFromInfix("0.5"));
    pugi::xml_node assignment = event.child("listOfEventAssignments").child("eventAssignment");
    EXPECT_STREQ(assignment.attribute("variable").value(), "s1");
    EXPECT_EQ(Content(assignment.child("math")), MathMLFromInfix("s1 + 3"));
    EXPECT_TRUE(information.Lines().back().Text.find("] of the event [D]") != std::string::npos);
    EXPECT_STREQ(ById("species", "s1").attribute("constant").value(), "false");
}

// The checks, in their order, refuse the scheme before anything is derived or written.
struct RefusalCase {
    const char* name;
    std::function<void(SchemeBuilder&)> setup;
    const char* message;
};

class SBMLExportRefusalTest : public testing::TestWithParam<RefusalCase> {};

// A refused export writes nothing: the status is Refused, exactly one UI error is recorded,
// information stays empty and the folder stays empty.
TEST_P(SBMLExportRefusalTest, LeavesNoFile) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    SchemeBuilder build(dataset.Scheme);
    GetParam().setup(build);
    build.Encode();
    TempFolder folder;
    TSBMLInformation information;
    EXPECT_EQ(ExportSBML(dataset, folder / "out.xml", information), SBMLExportStatus::Refused);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors.front(), GetParam().message);
    EXPECT_TRUE(information.Lines().empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.root()));
}

// Covered cases: a signal, a switcher slot, randu in a law, Round in a trigger, and an event
// trigger without an else value. Round reports the same message as the random functions.
INSTANTIATE_TEST_SUITE_P(
    Checks, SBMLExportRefusalTest,
    testing::Values(RefusalCase{"Signal",
                                [](SchemeBuilder& b) {
                                    b.Reactant("X", "1");
                                    b.Signal("SW", "Sine Wave", {{"Amplitude", "1", false}});
                                },
                                SBMLExportMessages::Signals},
                    RefusalCase{"Switcher",
                                [](SchemeBuilder& b) {
                                    TReactant& x = b.Reactant("X", "1");
                                    auto& step = b.Equation("Law", "v", EquationKind::ReactionStep,
                                                            "SA", {}, {&x}, {}, {});
                                    step.SwitcherSlots.push_back({&x, "On", "GA", ""});
                                },
                                SBMLExportMessages::Switches},
                    RefusalCase{"Random",
                                [](SchemeBuilder& b) {
                                    TReactant& x = b.Reactant("X", "1");
                                    b.Equation("Law", "v", EquationKind::ReactionStep, "randu * SA",
                                               {}, {&x}, {}, {});
                                },
                                SBMLExportMessages::RandomFunctions},
                    RefusalCase{"Round",
                                [](SchemeBuilder& b) {
                                    TReactant& x = b.Reactant("X", "1");
                                    auto& event = b.Equation("Ev", "e", EquationKind::Event, "1",
                                                             {}, {}, {}, {&x});
                                    event.TriggerEquation = "Round(TIME) > 2";
                                },
                                SBMLExportMessages::RandomFunctions},
                    RefusalCase{"AlwaysWithoutElse",
                                [](SchemeBuilder& b) {
                                    TReactant& x = b.Reactant("X", "1");
                                    auto& event = b.Equation("Ev", "e", EquationKind::Event, "1",
                                                             {}, {}, {}, {&x});
                                    event.TriggerEquation = "TIME > 2";
                                },
                                SBMLExportMessages::AlwaysEvents}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The identifier "k#" passes derivation but fails while writing. The existing file keeps its text,
// and the folder still holds exactly one entry, so no other file is left there.
TEST(SBMLExportFileTest, FailuresKeepThePreviousFile) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    SchemeBuilder build(dataset.Scheme);
    TReactant& x = build.Reactant("X", "1");
    // A parameter name that is no SBML identifier derives but cannot be written.
    build.Equation("Law", "v", EquationKind::ReactionStep, "k# * SA", {{"k#", "1", true}}, {&x}, {},
                   {});
    build.Encode();
    TempFolder folder;
    WriteText(folder / "out.xml", "previous");
    TSBMLInformation information;
    EXPECT_EQ(ExportSBML(dataset, folder / "out.xml", information), SBMLExportStatus::Failed);
    EXPECT_EQ(information.LastError(), SBMLExportMessages::Failed);
    EXPECT_EQ(ReadText(folder / "out.xml"), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.root()), {}), 1);

    // A folder that does not exist: nothing is written anywhere.
    information.Clear();
    // The information and the scheme are cleared so the second export starts fresh. A missing
    // folder gives NotWritten with the same Failed message, and the folder is not created.
    dataset.Scheme.Reset();
    SchemeBuilder again(dataset.Scheme);
    again.Reactant("Y", "1");
    EXPECT_EQ(ExportSBML(dataset, folder / "missing" / "out.xml", information),
              SBMLExportStatus::NotWritten);
    EXPECT_EQ(information.LastError(), SBMLExportMessages::Failed);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

} // namespace
} // namespace kr
