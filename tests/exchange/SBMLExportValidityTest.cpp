// SBML export: what SBML Level 2 Version 4 cannot hold as the scheme says it is written
// differently or refused; every written document passes libSBML's consistency check.
#include "../engine/SchemeBuilder.h"
#include "../settings/TempFolder.h"

#include "exchange/MathML.h"
#include "exchange/SBMLExport.h"
#include "platform/Interaction.h"
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <optional>

namespace kr {
namespace {

namespace fs = std::filesystem;
using test::SchemeBuilder;
using testing_support::ReadText;
using testing_support::TempFolder;
using testing_support::WriteText;

const char* LibSBMLCheck = R"(import sys
try:
    import libsbml
except ImportError:
    sys.exit(77)
document = libsbml.readSBMLFromFile(sys.argv[1])
document.checkConsistency()
for i in range(document.getNumErrors()):
    error = document.getError(i)
    if error.getSeverity() >= libsbml.LIBSBML_SEV_ERROR:
        print(error.getErrorId(), error.getMessage().strip())
)";

// libSBML's errors for the file, one per line; nothing when the system's Python has no libSBML.
std::optional<std::string> LibSBMLErrors(const fs::path& file) {
    const char* python = "/usr/bin/python3";
    if (!fs::exists(python)) return std::nullopt;
    ProcessResult result =
        RunProcess({python, "-c", LibSBMLCheck, file.string()}, file.parent_path());
    if (!result.succeeded()) return std::nullopt;
    return result.output;
}

class SBMLExportValidityTest : public testing::Test {
protected:
    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};
    SchemeBuilder build{dataset.Scheme};
    TSBMLInformation information;
    TempFolder folder;
    pugi::xml_document document;

    // Exports through the command's path; the written document is parsed into `document`
    // and checked by libSBML.
    void ExportAndCheck() {
        build.Encode();
        const fs::path file = folder / "model.xml";
        ASSERT_EQ(ExportSBML(dataset, file, information), SBMLExportStatus::Written)
            << information.LastError();
        ASSERT_TRUE(document.load_file(file.c_str()));
        std::optional<std::string> errors = LibSBMLErrors(file);
        if (!errors) GTEST_SKIP() << "no Python with libSBML";
        EXPECT_EQ(*errors, "") << ReadText(file);
    }
    std::string Text() { return ReadText(folder / "model.xml"); }
};

TEST_F(SBMLExportValidityTest, ModuloIsWrittenWithFloorAndCeiling) {
    TReactant& x = build.Reactant("X", "5");
    build.Equation("Law", "v", EquationKind::ReactionStep, "(SA mod 2) * k", {{"k", "1", true}},
                   {&x}, {}, {});
    ExportAndCheck();
    EXPECT_EQ(Text().find("<rem"), std::string::npos);
    EXPECT_NE(Text().find("<floor"), std::string::npos);
}

// The written form gives the run's remainder (the sign of the dividend) for every sign,
// also inside a formula.
TEST(SBMLExportModuloTest, ReadsBackAsTheSameValue) {
    for (const char* formula : {"7 mod 3", "-7 mod 3", "7 mod -3", "-7 mod -3", "5.5 mod 2",
                                "-5.5 mod 2", "6 mod 3", "1 mod 4", "2 * (-7 mod 3) + 1"}) {
        pugi::xml_document math;
        AppendMathElement(math, MathMLFromInfix(formula));
        TSBMLMathBase element;
        element.SetMath(math.child("math"));
        EXPECT_EQ(element.EvaluateMath(), EvaluateFormula(formula)) << formula;
    }
}

// Level 2 has no conversion factors: an imported species' factor scales its stoichiometries.
TEST_F(SBMLExportValidityTest, ConversionFactorsBecomeStoichiometries) {
    TReactant& a = build.Reactant("A", "1");
    TReactant& b = build.Reactant("B", "0");
    a.RateMultiplier = "2";
    b.RateMultiplier = "0.5";
    b.LocalParameters[1].Value = "3"; // B's coefficient
    build.MassAction("Conversion", "0.1", {&a}, {&b});
    ExportAndCheck();
    EXPECT_EQ(Text().find("conversionFactor"), std::string::npos);
    pugi::xml_node reaction =
        document.child("sbml").child("model").child("listOfReactions").first_child();
    EXPECT_STREQ(reaction.child("listOfReactants").first_child().attribute("stoichiometry").value(),
                 "2");
    EXPECT_STREQ(reaction.child("listOfProducts").first_child().attribute("stoichiometry").value(),
                 "1.5");
}

TEST_F(SBMLExportValidityTest, NoSpeciesListWithoutSpecies) {
    TReactant& p = build.Reactant("P", "1", "Parameter");
    build.Equation("Growth", "g", EquationKind::ReactionStep, "0.5", {}, {}, {}, {&p});
    ExportAndCheck();
    EXPECT_FALSE(document.child("sbml").child("model").child("listOfSpecies"));
}

// A value to be estimated has no number yet: the value is left out and the user told.
TEST_F(SBMLExportValidityTest, UnknownValuesAreLeftOut) {
    dataset.Scheme.GlobalParameters[0].Value = "unknown";
    TReactant& x = build.Reactant("X", "1");
    TReactant& k = build.Reactant("K", "unknown", "Parameter");
    build.Equation("Law", "v", EquationKind::ReactionStep, "GA * Vmax * SA * MA",
                   {{"Vmax", "unknown", true}}, {&x}, {&k}, {});
    ExportAndCheck();
    EXPECT_EQ(Text().find("unknown\""), std::string::npos) << Text();
    int warnings = 0;
    for (const TSBMLInformationLine& line : information.Lines())
        warnings +=
            line.Kind == SBMLLineKind::Warning && line.Text.find("is unknown") != std::string::npos;
    EXPECT_EQ(warnings, 3);
}

TEST_F(SBMLExportValidityTest, AlwaysEventsThatReadTheirOwnVariableAreRefused) {
    TReactant& x = build.Reactant("X", "1");
    auto& event = build.Equation("Grow", "E", EquationKind::Event, "MA * 2", {}, {}, {&x}, {&x});
    event.TriggerEquation = "TIME > 1";
    event.ElseEquation = "MA";
    build.Encode();
    const fs::path file = folder / "model.xml";
    EXPECT_EQ(ExportSBML(dataset, file, information), SBMLExportStatus::Failed);
    EXPECT_FALSE(fs::exists(file));
    bool named = false;
    for (const TSBMLInformationLine& line : information.Lines())
        named = named || line.Text.find("reads the quantity [X] it sets") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(information.LastError(), SBMLExportMessages::Failed);
}

// Values that are no numbers cannot be SBML values: the export says which.
TEST_F(SBMLExportValidityTest, ValuesThatAreNoNumbersAreRefused) {
    TReactant& x = build.Reactant("X", "1");
    auto& event = build.Equation("Reset", "E", EquationKind::Event, "c", {{"c", "unknown", true}},
                                 {}, {}, {&x});
    event.TriggerEquation = "TIME > 1";
    event.Execute = "State Transition";
    build.Encode();
    EXPECT_EQ(ExportSBML(dataset, folder / "model.xml", information), SBMLExportStatus::Failed);
    EXPECT_FALSE(fs::exists(folder / "model.xml"));
    bool named = false;
    for (const TSBMLInformationLine& line : information.Lines())
        named = named || line.Text.find("[c] of [E]") != std::string::npos;
    EXPECT_TRUE(named);
}

} // namespace
} // namespace kr
