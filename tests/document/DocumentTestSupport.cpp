/*
 * Builds reaction schemes for the document tests: each Add helper creates a symbol from a type
 * name, checks its class, appends it to a layer and sets its place and local parameters. The Build
 * functions reset a scheme, assemble the three example schemes from these helpers, wire them with
 * Connect and finish with RecomputeUsedGlobals once every equation exists. TTestLibraries keeps
 * library documents in memory, parsed from inline XML; lookups search them by SymbolType and
 * Define appends to them. The remaining helpers cover temporary folders, file text, path roots and
 * the stored text of a scheme.
 */
#include "DocumentTestSupport.h"

#include "document/SymbolXml.h"
#include "platform/FileIO.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <unordered_set>

namespace kr::test {

namespace fs = std::filesystem;

namespace {

// Ownership passes from the unique_ptr to the layer's list. T picks the list at compile time:
// TReactant and its subclasses such as TShortcut go to Reactants, all other symbols go to
// Reactions.
template <class T> T& Append(TLayer& layer, std::unique_ptr<TSymbol> symbol) {
    T* typed = dynamic_cast<T*>(symbol.get());
    EXPECT_NE(typed, nullptr);
    symbol.release();
    if constexpr (std::is_base_of_v<TReactant, T>)
        layer.Reactants.emplace_back(typed);
    else
        layer.Reactions.emplace_back(typed);
    return *typed;
}

void Place(TSymbol& symbol, const std::string& name, int left, int top) {
    symbol.SymbolName = name;
    symbol.Left = left;
    symbol.Top = top;
}

// One layer and no SymbolData, so every Definition lookup in these libraries returns an empty node
// until Define adds a definition.
const char* const EmptyLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<WinKINO-RAX_Document><ListOfLayers NumberOfLayers="1"><LayerData LayerID="1" LayerName="Library"/></ListOfLayers></WinKINO-RAX_Document>)";

// Templates for exactly two symbol types, Michaelis-Menten and Shortcut, which are the only types
// StandardTemplate can find.
const char* const StandardSymbols = R"(<?xml version="1.0" encoding="UTF-8"?>
<WinKINO-RAX_Document><ListOfLayers NumberOfLayers="1"><LayerData LayerID="1" LayerName="Standard Symbols">
  <SymbolData SymbolType="Michaelis-Menten" SymbolID="0" SymbolName="MM" SymbolSize="50" Left="0" Top="0">
    <ListOfLocalKineticParameters NumberOfLocalKineticParameters="2">
      <LocalKineticParameter Name="Vmax" Value="1.0" AllowMinusQuantity="False"/>
      <LocalKineticParameter Name="Km" Value="1.0" AllowMinusQuantity="False"/>
    </ListOfLocalKineticParameters>
    <MathematicalEquation>(Vmax * SA) / (Km + SA)</MathematicalEquation>
    <ListOfSubstrates NumberOfSubstrates="1"><Substrate SymbolID="0"/></ListOfSubstrates>
    <ListOfModifiers NumberOfModifiers="0"/>
    <ListOfProducts NumberOfProducts="0"/>
  </SymbolData>
  <SymbolData SymbolType="Shortcut" SymbolID="0" SymbolName="SC" SymbolSize="50" Left="0" Top="0">
    <ListOfLocalKineticParameters NumberOfLocalKineticParameters="2">
      <LocalKineticParameter Name="Concentration" Value="1.0" AllowMinusQuantity="False"/>
      <LocalKineticParameter Name="Coefficient" Value="1" AllowMinusQuantity="False"/>
    </ListOfLocalKineticParameters>
    <ReactantType>Variable</ReactantType>
    <TargetReactantSymbolType>Reactant</TargetReactantSymbolType>
  </SymbolData>
</LayerData></ListOfLayers></WinKINO-RAX_Document>)";

// Searches only the first LayerData and returns the first SymbolData whose SymbolType matches;
// with no match it returns a null node.
pugi::xml_node FindSymbolData(const pugi::xml_document& document, const std::string& type) {
    for (pugi::xml_node symbolData : document.document_element()
                                         .child("ListOfLayers")
                                         .child("LayerData")
                                         .children("SymbolData"))
        if (type == symbolData.attribute("SymbolType").value()) return symbolData;
    return {};
}

} // namespace

TReactant& AddReactant(TLayer& layer, const std::string& type, const std::string& name, int left,
                       int top, const std::string& value) {
    auto& reactant = Append<TReactant>(layer, CreateSymbolOfType(type));
    Place(reactant, name, left, top);
    // The value parameter's name depends on the type, e.g. Compartment Cell with 2.5 gives {Size,
    // 2.5} then {Coefficient, 1}; any type other than Parameter or Compartment gets Concentration.
    const char* valueName = type == "Parameter"     ? "Value"
                            : type == "Compartment" ? "Size"
                                                    : "Concentration";
    reactant.LocalParameters = {{valueName, value, false}, {"Coefficient", "1", false}};
    return reactant;
}

TShortcut& AddShortcut(TReactionScheme& scheme, TLayer& layer, const std::string& name, int left,
                       int top, const std::string& coefficient) {
    auto& shortcut = Append<TShortcut>(layer, CreateSymbolOfType("Shortcut"));
    Place(shortcut, name, left, top);
    shortcut.LocalParameters = {{"Concentration", "1.0", false},
                                {"Coefficient", coefficient, false}};
    // Resolved as soon as the shortcut is named and added; BuildTwoLayerCompartment resolves all
    // shortcuts again once both layers exist.
    scheme.ResolveShortcut(shortcut, true);
    return shortcut;
}

TMassAction& AddMassAction(TLayer& layer, const std::string& name, int left, int top,
                           const std::string& rateConstant) {
    auto& step = Append<TMassAction>(layer, CreateSymbolOfType("Mass Action"));
    Place(step, name, left, top);
    step.LocalParameters = {{"k", rateConstant, false}};
    return step;
}

TMathematicalEquation& AddEquation(TLayer& layer, const std::string& symbolType,
                                   const std::string& type, const std::string& name, int left,
                                   int top, const std::string& equation,
                                   const std::vector<TKineticVariable>& locals, int substrates,
                                   int modifiers) {
    auto& symbol = Append<TMathematicalEquation>(layer, CreateSymbolOfType(symbolType));
    Place(symbol, name, left, top);
    // The kind comes from the stored Type string alone, with no library passed in.
    AssignEquationKind(symbol, nullptr, type, std::nullopt);
    symbol.MathematicalEquation = equation;
    symbol.LocalParameters = locals;
    // Slots are pre-sized and empty so Connect can fill a given index; a slot left empty is
    // written as SymbolID 0.
    symbol.SubstrateSlots.assign(static_cast<size_t>(substrates), nullptr);
    symbol.ModifierSlots.assign(static_cast<size_t>(modifiers), TModifierSlot{});
    // Runs after the equation and parameters are set; a caller that changes the equation fields
    // afterwards must call EncodeEquations again, as BuildAlgebraicEvent does.
    EncodeEquations(symbol);
    return symbol;
}

TSymbol& Named(const TReactionScheme& scheme, const std::string& name) {
    TSymbol* symbol = scheme.FindByName(name);
    // Throws rather than returning null, so a missing name ends the test instead of dereferencing
    // a null pointer.
    if (!symbol) throw std::runtime_error("no symbol named " + name);
    return *symbol;
}

void BuildEnzymeReaction(TReactionScheme& scheme) {
    // Resetting first lets the same scheme be rebuilt or reused between tests.
    scheme.Reset();
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& e = AddReactant(layer, "Reactant", "E", 40, 40, "0.1");
    TReactant& s = AddReactant(layer, "Reactant", "S", 40, 200, "10");
    TReactant& es = AddReactant(layer, "Reactant", "ES", 260, 120, "0");
    TReactant& p = AddReactant(layer, "Reactant", "P", 480, 200, "0");
    TMassAction& bind = AddMassAction(layer, "Binding", 150, 60, "1");
    TMassAction& release = AddMassAction(layer, "Release", 150, 180, "0.5");
    TMassAction& catalysis = AddMassAction(layer, "Catalysis", 370, 120, "0.3");
    // Connects without a slot index, for steps whose substrates and products were not pre-sized.
    auto connect = [&](TReactant& r, TReaction& step, ConnectionRole role) {
        EXPECT_TRUE(scheme.Connect(r, step, role));
    };
    connect(e, bind, ConnectionRole::Substrate);
    connect(s, bind, ConnectionRole::Substrate);
    connect(es, bind, ConnectionRole::Product);
    connect(es, release, ConnectionRole::Substrate);
    connect(e, release, ConnectionRole::Product);
    connect(s, release, ConnectionRole::Product);
    connect(es, catalysis, ConnectionRole::Substrate);
    connect(e, catalysis, ConnectionRole::Product);
    connect(p, catalysis, ConnectionRole::Product);
    scheme.Comments = {"Enzyme reaction E + S <-> ES -> E + P with mass-action steps.",
                       "Binding and Release form the reversible complex; Catalysis releases P."};
    scheme.Flags.CommentsChecked = true;
    scheme.RecomputeUsedGlobals();
}

void BuildTwoLayerCompartment(TReactionScheme& scheme) {
    scheme.Reset();
    TLayer& cytosol = scheme.AddLayer("Cytosol");
    // The compartment is added first, so it sits at index 0 of the layer's reactants ahead of A
    // and B.
    AddReactant(cytosol, "Compartment", "Cell", 20, 20, "2.5");
    TReactant& a = AddReactant(cytosol, "Reactant", "A", 40, 160, "10");
    TReactant& b = AddReactant(cytosol, "Reactant", "B", 300, 160, "0");
    // Steps in a compartment are reaction steps with their own rate laws (amount per time).
    TMathematicalEquation& conversion =
        AddEquation(cytosol, "First Order Conversion", "Reaction Step", "Conversion", 170, 160,
                    "k * SA", {{"k", "0.2", false}}, 1, 0);
    EXPECT_TRUE(scheme.Connect(a, conversion, ConnectionRole::Substrate, 0));
    EXPECT_TRUE(scheme.Connect(b, conversion, ConnectionRole::Product));

    TLayer& assembly = scheme.AddLayer("Assembly");
    // Coefficient 2 on shortcut A matches the SA^2 term of the rate law; B keeps the default 1.
    TShortcut& a2 = AddShortcut(scheme, assembly, "A", 40, 80, "2");
    TShortcut& b2 = AddShortcut(scheme, assembly, "B", 40, 220);
    TReactant& c = AddReactant(assembly, "Reactant", "C", 320, 150, "0");
    TMathematicalEquation& association =
        AddEquation(assembly, "Bimolecular Association", "Reaction Step", "Association", 180, 150,
                    "k * SA^2 * SB", {{"k", "0.05", false}}, 2, 0);
    EXPECT_TRUE(scheme.Connect(a2, association, ConnectionRole::Substrate, 0));
    EXPECT_TRUE(scheme.Connect(b2, association, ConnectionRole::Substrate, 1));
    EXPECT_TRUE(scheme.Connect(c, association, ConnectionRole::Product));
    // Runs only after both layers exist, so compartments and shortcut targets are settled across
    // the whole scheme.
    scheme.NormalizeCompartments();
    scheme.ResolveAllShortcuts(true);
    scheme.Comments = {"2 A + B -> C on a second layer, reached through shortcuts of A and B.",
                       "Every reactant lives in the compartment Cell."};
    scheme.RecomputeUsedGlobals();
}

void BuildAlgebraicEvent(TReactionScheme& scheme) {
    scheme.Reset();
    TLayer& layer = scheme.AddLayer("Layer 1");
    TReactant& x = AddReactant(layer, "Reactant", "X", 40, 60, "5");
    TReactant& y = AddReactant(layer, "Reactant", "Y", 300, 60, "0");
    TReactant& total = AddReactant(layer, "Reactant", "Total", 300, 240, "0");
    TMassAction& decay = AddMassAction(layer, "Decay", 170, 60, "0.3");
    EXPECT_TRUE(scheme.Connect(x, decay, ConnectionRole::Substrate));
    EXPECT_TRUE(scheme.Connect(y, decay, ConnectionRole::Product));

    TMathematicalEquation& sum =
        AddEquation(layer, "Sum Rule", "Algebraic Equation", "Sum1", 170, 240, "Scale * (MA + MB)",
                    {{"Scale", "1.0", false}}, 0, 2);
    // Modifier slots 0 and 1 are the ones the equation names MA and MB.
    EXPECT_TRUE(scheme.Connect(x, sum, ConnectionRole::Modifier, 0));
    EXPECT_TRUE(scheme.Connect(y, sum, ConnectionRole::Modifier, 1));
    EXPECT_TRUE(scheme.Connect(total, sum, ConnectionRole::Product));

    TMathematicalEquation& dose = AddEquation(layer, "Dose Event", "Event", "Dose1", 40, 240,
                                              "MA + Dose", {{"Dose", "5", false}}, 0, 1);
    // The trigger and execute mode are set after AddEquation, which is why the equations are
    // encoded a second time.
    dose.TriggerEquation = "TIME >= GA";
    dose.Execute = "State Transition";
    EncodeEquations(dose);
    EXPECT_TRUE(scheme.Connect(x, dose, ConnectionRole::Modifier, 0));
    // X is both read as modifier MA and written as product, so the dose adds to X's own value.
    EXPECT_TRUE(scheme.Connect(x, dose, ConnectionRole::Product));

    // Global parameter 0 is GA, which the trigger TIME >= GA compares against.
    scheme.GlobalParameters[0].Value = "10";
    scheme.Flags.GlobalParametersChecked = true;
    scheme.Comments = {"Total = Scale * (X + Y) holds at every step (algebraic equation Sum1).",
                       "Dose1 adds Dose to X once TIME >= GA (GA = 10)."};
    scheme.RecomputeUsedGlobals();
}

TTestLibraries::TTestLibraries() {
    standard_.load_string(StandardSymbols);
    reactionSteps_.load_string(EmptyLibrary);
    algebraicEquations_.load_string(EmptyLibrary);
    events_.load_string(EmptyLibrary);
}

pugi::xml_node TTestLibraries::StandardTemplate(const std::string& symbolType) const {
    return FindSymbolData(standard_, symbolType);
}

pugi::xml_node TTestLibraries::Definition(EquationKind library,
                                          const std::string& symbolType) const {
    switch (library) {
    case EquationKind::ReactionStep:
        return FindSymbolData(reactionSteps_, symbolType);
    case EquationKind::AlgebraicEquation:
        return FindSymbolData(algebraicEquations_, symbolType);
    case EquationKind::Event:
        return FindSymbolData(events_, symbolType);
    default:
        return {};
    }
}

pugi::xml_node TTestLibraries::Define(EquationKind library, const TSymbol& symbol) {
    // Any kind other than ReactionStep and AlgebraicEquation selects events_ here, while
    // Definition returns a null node for such kinds.
    pugi::xml_document& document = library == EquationKind::ReactionStep ? reactionSteps_
                                   : library == EquationKind::AlgebraicEquation
                                       ? algebraicEquations_
                                       : events_;
    pugi::xml_node symbolData = document.document_element()
                                    .child("ListOfLayers")
                                    .child("LayerData")
                                    .append_child("SymbolData");
    // An empty set is passed to the writer together with false.
    const std::unordered_set<const TSymbol*> none;
    WriteSymbolData(symbol, symbolData, {false, &none});
    // The ID and position are reset to 0 so a definition does not keep the scheme's ID and
    // placement.
    symbolData.attribute("SymbolID").set_value(0);
    symbolData.attribute("Left").set_value(0);
    symbolData.attribute("Top").set_value(0);
    return symbolData;
}

TTempFolder::TTempFolder() {
    // mkdtemp replaces the six X characters in place, so the string's own buffer must be writable
    // and is then the created path.
    std::string pattern = (fs::temp_directory_path() / "kr-document-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TTempFolder::~TTempFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ignored);
}

std::string ReadText(const fs::path& path) {
    return ReadWholeFile(path);
}

void WriteText(const fs::path& path, const std::string& text) {
    // Binary mode writes the CRLF line endings exactly as given.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE does not stop the test, so the guard avoids calling replace with npos.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

fs::path ExamplePath(const std::string& name) {
    return fs::path(KR_SOURCE_DIR) / "examples" / name;
}

fs::path DataPath(const std::string& name) {
    return fs::path(KR_TEST_DATA) / "documents" / name;
}

std::string Stored(TReactionScheme& scheme, const TNumericalSettings& numerical) {
    RecordingInteraction ui;
    // Any error reported while formatting fails the test, so a returned text always comes from an
    // error-free write.
    std::string text = FormatDocument(scheme, numerical, ui);
    EXPECT_TRUE(ui.errors.empty());
    return text;
}

} // namespace kr::test
