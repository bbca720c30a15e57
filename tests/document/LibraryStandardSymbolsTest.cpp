// The standard symbols document: its content is written here with the document writer and
// must match resources/StandardSymbols.krm. After changing the table, regenerate the file
// with KR_WRITE_STANDARD_SYMBOLS=1 test_document --gtest_filter='StandardSymbols.*'.
#include "document/LayerXml.h"
#include "document/Libraries.h"
#include "document/LibraryValidation.h"
#include "document/SymbolXml.h"
#include "document/XmlValues.h"
#include "platform/FileIO.h"
#include "platform/XmlLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace kr {
namespace {

namespace fs = std::filesystem;

// The committed resource that the generated text is compared with; KR_SOURCE_DIR is the source
// tree root set by the build.
const fs::path ResourcePath = fs::path(KR_SOURCE_DIR) / "resources" / StandardSymbolsFileName;

// One reactant-like palette entry: its symbol type, its short default name and its parameter rows
// in the order they are written.
struct TReactantTemplate {
    const char* Type;
    const char* Name;
    std::vector<TKineticVariable> Parameters;
};

// One standard rate law: Substrates is the number of substrate slots, and each ModifierTypes entry
// gives one modifier slot of that type.
struct TStepTemplate {
    const char* Type;
    const char* Name;
    const char* Equation;
    int Substrates;
    std::vector<const char*> ModifierTypes;
    std::vector<TKineticVariable> Parameters;
};

// Builds one parameter row; allowMinus is false unless given, so only rows such as Phase and Slope
// pass true.
TKineticVariable P(const char* name, const char* value, bool allowMinus = false) {
    return {name, value, allowMinus};
}

// Signals carry the hidden value and coefficient rows of every reactant before their own.
std::vector<TKineticVariable> Signal(std::vector<TKineticVariable> own) {
    // Concentration and Coefficient fill indexes 0 and 1, so a signal's own rows start at index 2;
    // Sine Wave, for example, has Amplitude at 2 and Phase at 5.
    std::vector<TKineticVariable> parameters = {P("Concentration", "0.0"), P("Coefficient", "1")};
    parameters.insert(parameters.end(), own.begin(), own.end());
    return parameters;
}

// Entries are written in this order, and the palette test expects Reactant, Parameter and
// Compartment followed by the signal types in SignalSymbolTypes order, so the signal rows must
// follow that list.
const std::vector<TReactantTemplate> Reactants = {
    {"Reactant", "X", {P("Concentration", "1.0"), P("Coefficient", "1")}},
    {"Parameter", "P", {P("Value", "1.0"), P("Coefficient", "1")}},
    {"Compartment", "C", {P("Size", "1.0"), P("Coefficient", "1")}},
    {"Arbitrary Signal", "AS", Signal({})},
    {"Sine Wave", "SW",
     Signal(
         {P("Amplitude", "1.0"), P("Offset", "1.0"), P("Cycle", "10.0"), P("Phase", "0.0", true)})},
    {"Square Wave", "SQ",
     Signal(
         {P("Amplitude", "1.0"), P("Offset", "0.0"), P("Cycle", "10.0"), P("Inverse", "False")})},
    {"Ramp Signal", "RS", Signal({P("Slope", "1.0", true), P("Offset", "0.0")})},
    {"Uniform Noise", "UN", Signal({P("Base", "1.0"), P("Bound", "0.1")})},
    {"Gaussian Noise", "GN", Signal({P("Mean", "1.0"), P("Variance", "0.1")})},
};

// Modifier slot types used by the rate laws below.
const char* const Inhibitor = "Inhibitor";
const char* const Activator = "Activator";

// SA and SB name substrates and MA the first modifier; RateLawsPassTheDefinitionChecks requires
// each Parameters list to name exactly the other identifiers of its equation in order of first
// use, for example Vmax, Ksa, Ksc for Substrate Activation.
const std::vector<TStepTemplate> Steps = {
    {"Michaelis-Menten",
     "MM",
     "(Vmax * SA) / (Km + SA)",
     1,
     {},
     {P("Vmax", "1.0"), P("Km", "1.0")}},
    {"Hill Cooperative",
     "Hill",
     "(Vmax * SA^n) / (K^n + SA^n)",
     1,
     {},
     {P("Vmax", "1.0"), P("n", "2.0"), P("K", "1.0")}},
    {"Competitive Inhibition",
     "CI",
     "(Vmax * SA) / (Km * (1 + MA / Ki) + SA)",
     1,
     {Inhibitor},
     {P("Vmax", "1.0"), P("Km", "1.0"), P("Ki", "1.0")}},
    {"Uncompetitive Inhibition",
     "UCI",
     "(Vmax * SA) / (Km + SA * (1 + MA / Ki))",
     1,
     {Inhibitor},
     {P("Vmax", "1.0"), P("Km", "1.0"), P("Ki", "1.0")}},
    {"Noncompetitive Inhibition",
     "NCI",
     "(Vmax * SA) / ((Km + SA) * (1 + MA / Ki))",
     1,
     {Inhibitor},
     {P("Vmax", "1.0"), P("Km", "1.0"), P("Ki", "1.0")}},
    {"Substrate Inhibition",
     "SInh",
     "(Vmax * SA) / (Km + SA + SA^2 / Ki)",
     1,
     {},
     {P("Vmax", "1.0"), P("Km", "1.0"), P("Ki", "1.0")}},
    {"Mixed Inhibition",
     "MxI",
     "(Vmax * SA) / (Km * (1 + MA / Kic) + SA * (1 + MA / Kiu))",
     1,
     {Inhibitor},
     {P("Vmax", "1.0"), P("Km", "1.0"), P("Kic", "1.0"), P("Kiu", "1.0")}},
    {"Catalytic Activation",
     "CA",
     "(Vmax * SA * MA) / ((Km + SA) * (Ka + MA))",
     1,
     {Activator},
     {P("Vmax", "1.0"), P("Km", "1.0"), P("Ka", "1.0")}},
    {"Substrate Activation",
     "SAct",
     "(Vmax * (SA / Ksa)^2) / (1 + SA / Ksc + SA / Ksa + (SA / Ksa)^2)",
     1,
     {},
     {P("Vmax", "1.0"), P("Ksa", "1.0"), P("Ksc", "1.0")}},
    {"Specific Activation",
     "SpA",
     "(Vmax * SA * MA) / (Km * Ka + (Km + SA) * MA)",
     1,
     {Activator},
     {P("Vmax", "1.0"), P("Km", "1.0"), P("Ka", "1.0")}},
    {"Mixed Activation",
     "MxA",
     "(Vmax * SA * MA) / (Km * (Kas + MA) + SA * (Kac + MA))",
     1,
     {Activator},
     {P("Vmax", "1.0"), P("Km", "1.0"), P("Kas", "1.0"), P("Kac", "1.0")}},
    {"Signal Connector", "SCon", "k * MA", 0, {"UserDefined"}, {P("k", "1.0")}},
};

// Appends the symbol as a new SymbolData child after the earlier ones, so table order becomes
// document order.
void Append(pugi::xml_node& layer, const TSymbol& symbol) {
    WriteSymbolData(symbol, layer.append_child("SymbolData"), {});
}

// Builds the whole standard symbols document in memory: one layer holding the reactants and
// signals, Mass Action, the rate laws and finally Shortcut, formatted with FormatXml.
std::string BuildStandardSymbols() {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(DocumentRootName);
    pugi::xml_node list = root.append_child("ListOfLayers");
    xml::AddAttribute(list, "NumberOfLayers", 1);
    pugi::xml_node layer = list.append_child("LayerData");
    xml::AddAttribute(layer, "LayerID", 1);
    xml::AddAttribute(layer, "LayerName", "Standard Symbols");

    for (const TReactantTemplate& entry : Reactants) {
        TReactant reactant(entry.Type);
        reactant.SymbolName = entry.Name;
        reactant.LocalParameters = entry.Parameters;
        // Only Arbitrary Signal gets a perturbation point, the single pair 0.0 and 1.0; a later
        // test expects exactly one point.
        if (reactant.SymbolType == "Arbitrary Signal")
            reactant.PerturbationPoints = {{"0.0", "1.0"}};
        Append(layer, reactant);
    }
    TMassAction massAction("Mass Action");
    massAction.SymbolName = "MA";
    massAction.LocalParameters = {P("k", "1.0")};
    Append(layer, massAction);
    for (const TStepTemplate& entry : Steps) {
        TMathematicalEquation step(entry.Type);
        // Marked StandardReactionStep rather than ReactionStep; the palette test checks this kind
        // on every equation template.
        step.Kind = EquationKind::StandardReactionStep;
        step.SymbolName = entry.Name;
        step.MathematicalEquation = entry.Equation;
        step.LocalParameters = entry.Parameters;
        // The slots hold nullptr; only their number matters here, read back later as, for example,
        // one substrate slot for Michaelis-Menten.
        step.SubstrateSlots.assign(static_cast<size_t>(entry.Substrates), nullptr);
        for (const char* type : entry.ModifierTypes)
            step.ModifierSlots.push_back({nullptr, type});
        Append(layer, step);
    }
    // Shortcut comes last; StandardTemplate finds it even though StandardPaletteTypes does not
    // list it.
    TShortcut shortcut("Shortcut");
    shortcut.SymbolName = "X";
    shortcut.LocalParameters = {P("Concentration", "1.0"), P("Coefficient", "1")};
    Append(layer, shortcut);
    return FormatXml(document);
}

TEST(StandardSymbols, ResourceIsWhatTheWriterProduces) {
    const std::string expected = BuildStandardSymbols();
    // The write comes before the read, so when the variable is set the comparison checks the
    // freshly written file.
    if (std::getenv("KR_WRITE_STANDARD_SYMBOLS")) WriteFileAtomically(ResourcePath, expected);
    EXPECT_EQ(ReadWholeFile(ResourcePath), expected);
}

TEST(StandardSymbols, PaletteHasEveryBuiltInTypeThenTheShortcut) {
    TLibraries libraries;
    RecordingInteraction ui;
    ASSERT_TRUE(libraries.LoadStandardSymbols(ResourcePath, ui));

    std::vector<std::string> expected = {"Reactant", "Parameter", "Compartment"};
    expected.insert(expected.end(), SignalSymbolTypes.begin(), SignalSymbolTypes.end());
    expected.push_back("Mass Action");
    expected.insert(expected.end(), StandardReactionStepNames.begin(),
                    StandardReactionStepNames.end());
    // StandardPaletteTypes must match this exact order; Shortcut is absent and is looked up
    // separately on the next line.
    EXPECT_EQ(libraries.StandardPaletteTypes(), expected);
    EXPECT_TRUE(libraries.StandardTemplate("Shortcut"));

    // Every entry reads as a symbol, with a short default name.
    expected.push_back("Shortcut");
    for (const std::string& type : expected) {
        SCOPED_TRACE(type);
        pugi::xml_node entry = libraries.StandardTemplate(type);
        std::unique_ptr<TSymbol> symbol = libraries.MakeTemplate(entry);
        EXPECT_EQ(symbol->SymbolType, type);
        // At most five characters, the same limit LimitedFields applies to a default symbol name.
        EXPECT_LE(symbol->SymbolName.size(), 5u);
        EXPECT_FALSE(symbol->SymbolName.empty());
        // Only entries that produce a TMathematicalEquation are checked for the standard kind.
        if (auto* step = dynamic_cast<TMathematicalEquation*>(symbol.get())) {
            EXPECT_EQ(step->Kind, EquationKind::StandardReactionStep);
        }
    }
}

TEST(StandardSymbols, EntriesCarryTheParametersTheProgramLooksUp) {
    TLibraries libraries;
    RecordingInteraction ui;
    ASSERT_TRUE(libraries.LoadStandardSymbols(ResourcePath, ui));
    // Names that must be found on each template; findParameter has to return an index of 0 or more
    // for each of them.
    const std::vector<std::pair<std::string, std::vector<std::string>>> required = {
        {"Reactant", {"Concentration", "Coefficient"}},
        {"Parameter", {"Value", "Coefficient"}},
        {"Compartment", {"Size", "Coefficient"}},
        {"Sine Wave", {"Amplitude", "Offset", "Cycle", "Phase"}},
        {"Square Wave", {"Amplitude", "Offset", "Cycle", "Inverse"}},
        {"Ramp Signal", {"Slope", "Offset"}},
        {"Uniform Noise", {"Base", "Bound"}},
        {"Gaussian Noise", {"Mean", "Variance"}},
        {"Shortcut", {"Concentration", "Coefficient"}},
    };
    for (const auto& [type, names] : required) {
        SCOPED_TRACE(type);
        std::unique_ptr<TSymbol> symbol = libraries.MakeTemplate(libraries.StandardTemplate(type));
        for (const std::string& name : names)
            EXPECT_GE(symbol->findParameter(name), 0) << name;
    }
    // Coefficient must be at index 1 of the Reactant template, not merely present.
    EXPECT_EQ(
        libraries.MakeTemplate(libraries.StandardTemplate("Reactant"))->LocalParameters[1].Name,
        "Coefficient");
    auto signal = libraries.MakeTemplate(libraries.StandardTemplate("Arbitrary Signal"));
    // The cast relies on Arbitrary Signal being written from a TReactant; the one point comes from
    // BuildStandardSymbols.
    EXPECT_EQ(static_cast<TReactant&>(*signal).PerturbationPoints.size(), 1u);
    // Mass Action carries just its one rate constant k.
    EXPECT_EQ(
        libraries.MakeTemplate(libraries.StandardTemplate("Mass Action"))->LocalParameters.size(),
        1u);

    auto mm = libraries.MakeTemplate(libraries.StandardTemplate("Michaelis-Menten"));
    auto& equation = static_cast<TMathematicalEquation&>(*mm);
    EXPECT_EQ(equation.MathematicalEquation, "(Vmax * SA) / (Km + SA)");
    ASSERT_EQ(equation.LocalParameters.size(), 2u);
    EXPECT_EQ(equation.LocalParameters[0].Name, "Vmax");
    EXPECT_EQ(equation.LocalParameters[1].Name, "Km");
    EXPECT_EQ(equation.SubstrateSlots.size(), 1u);
}

// The standard rate laws pass the checks a library definition must pass, so their
// parameter lists and slot counts agree with their equations.
TEST(StandardSymbols, RateLawsPassTheDefinitionChecks) {
    // An empty TLibraries is enough, because IsNew is set to false below, which lets a definition
    // keep a name that is already taken.
    TLibraries libraries;
    for (const TStepTemplate& entry : Steps) {
        SCOPED_TRACE(entry.Type);
        TDefinitionFields fields = NewDefinitionFields(EquationKind::ReactionStep);
        fields.IsNew = false;
        fields.Name = entry.Type;
        fields.MathematicalEquation = entry.Equation;
        fields.NumberOfSubstrates = entry.Substrates;
        // The counts come from the table, so the check compares the table with the identifiers the
        // equation actually uses.
        fields.NumberOfModifiers = static_cast<int>(entry.ModifierTypes.size());
        fields.NumberOfKineticParameters = static_cast<int>(entry.Parameters.size());
        TDefinitionCheck check = CheckDefinition(fields, libraries);
        EXPECT_EQ(check.Message, "");
        std::vector<std::string> names;
        for (const TKineticVariable& parameter : entry.Parameters)
            names.push_back(parameter.Name);
        // The collected names must equal the table's names in the same order.
        EXPECT_EQ(check.LocalParameters, names);
    }
}

} // namespace
} // namespace kr
