// Symbol classes: parameter lookup, the SymbolType table, colours and cloning.
#include "model/Symbol.h"

#include <algorithm>

namespace kr {

// IsStandardReactionStepName matches these by exact text, while ClassOfSymbolType still maps them
// to MathematicalEquation.
const std::array<const char*, 12> StandardReactionStepNames = {
    "Michaelis-Menten",         "Hill Cooperative",          "Competitive Inhibition",
    "Uncompetitive Inhibition", "Noncompetitive Inhibition", "Substrate Inhibition",
    "Mixed Inhibition",         "Catalytic Activation",      "Substrate Activation",
    "Specific Activation",      "Mixed Activation",          "Signal Connector"};

const std::array<const char*, 6> SignalSymbolTypes = {"Arbitrary Signal", "Sine Wave",
                                                      "Square Wave",      "Ramp Signal",
                                                      "Uniform Noise",    "Gaussian Noise"};

namespace {

constexpr Colour MassActionColour = 0x800000;
constexpr Colour WhiteColour = 0xFFFFFF;

// A linear scan with exact string comparison, so any difference in case or spacing counts as no
// match.
template <size_t N>
bool Contains(const std::array<const char*, N>& names, const std::string& text) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return text == n; });
}

// Copies only the reactant-specific properties. DefiningEquation and Bound keep their defaults so
// a clone starts unconnected, and the TSymbol fields are copied by CloneSymbol itself.
void CopyReactant(const TReactant& from, TReactant& to) {
    to.ReactantType = from.ReactantType;
    to.Compartment = from.Compartment;
    to.HasOnlySubstanceUnits = from.HasOnlySubstanceUnits;
    to.PerturbationPoints = from.PerturbationPoints;
    to.BoundaryCondition = from.BoundaryCondition;
    to.Constant = from.Constant;
    to.RateMultiplier = from.RateMultiplier;
    to.SpatialDimensions = from.SpatialDimensions;
}

// Copies the equation's text and settings but not its links. Substrate slots keep their count as
// null pointers, and modifier and switcher slots keep their types and thresholds with the symbol
// cleared. Products and EventOrigin stay at their defaults.
void CopyEquation(const TMathematicalEquation& from, TMathematicalEquation& to) {
    to.MathematicalEquation = from.MathematicalEquation;
    to.Kind = from.Kind;
    to.EncodedEquation = from.EncodedEquation;
    to.SubstrateSlots.assign(from.SubstrateSlots.size(), nullptr);
    to.ModifierSlots = from.ModifierSlots;
    for (auto& slot : to.ModifierSlots)
        slot.Symbol = nullptr;
    to.SwitcherSlots = from.SwitcherSlots;
    for (auto& slot : to.SwitcherSlots)
        slot.Symbol = nullptr;
    to.SwitchControl = from.SwitchControl;
    to.UsedGlobals = from.UsedGlobals;
    to.UsedGlobalCount = from.UsedGlobalCount;
    to.TriggerEquation = from.TriggerEquation;
    to.EncodedTrigger = from.EncodedTrigger;
    to.ElseEquation = from.ElseEquation;
    to.EncodedElse = from.EncodedElse;
    to.DelayEquation = from.DelayEquation;
    to.EncodedDelay = from.EncodedDelay;
    to.DelayValue = from.DelayValue;
    to.PriorityEquation = from.PriorityEquation;
    to.EncodedPriority = from.EncodedPriority;
    to.PriorityValue = from.PriorityValue;
    to.StateBeforeTime0 = from.StateBeforeTime0;
    to.UseValuesFromTriggerTime = from.UseValuesFromTriggerTime;
    to.Persistent = from.Persistent;
    to.Execute = from.Execute;
    to.Priority = from.Priority;
    to.BiochemicalSwitch = from.BiochemicalSwitch;
    to.Stochasticity = from.Stochasticity;
}

} // namespace

// A linear search that returns the first match, so with duplicate names the later entries are
// never found.
int TSymbol::findParameter(const std::string& name) const {
    for (size_t i = 0; i < LocalParameters.size(); ++i)
        if (LocalParameters[i].Name == name) return static_cast<int>(i);
    return -1;
}

// The returned pointer points into LocalParameters and becomes invalid once that vector grows or
// is reassigned.
TKineticVariable* TSymbol::parameter(const std::string& name) {
    int i = findParameter(name);
    return i < 0 ? nullptr : &LocalParameters[static_cast<size_t>(i)];
}

const TKineticVariable* TSymbol::parameter(const std::string& name) const {
    int i = findParameter(name);
    return i < 0 ? nullptr : &LocalParameters[static_cast<size_t>(i)];
}

bool IsSignalSymbolType(const std::string& symbolType) {
    return Contains(SignalSymbolTypes, symbolType);
}

bool IsReactantSymbolType(const std::string& symbolType) {
    return symbolType == "Reactant" || symbolType == "Parameter" || symbolType == "Compartment" ||
           IsSignalSymbolType(symbolType);
}

bool IsStandardReactionStepName(const std::string& symbolType) {
    return Contains(StandardReactionStepNames, symbolType);
}

// Reactant-family names are tested first. "Shortcut" and "Mass Action" have their own classes; any
// other text, including standard step names and an empty string, falls to MathematicalEquation.
SymbolClass ClassOfSymbolType(const std::string& symbolType) {
    if (IsReactantSymbolType(symbolType)) return SymbolClass::Reactant;
    if (symbolType == "Shortcut") return SymbolClass::Shortcut;
    if (symbolType == "Mass Action") return SymbolClass::MassAction;
    return SymbolClass::MathematicalEquation;
}

// Signal types, "Shortcut" and unknown text all share the last colour.
Colour ReactantTypeColour(const std::string& symbolType) {
    if (symbolType == "Reactant") return 0x008080;
    if (symbolType == "Parameter") return 0x004080;
    if (symbolType == "Compartment") return 0xFFD700;
    return 0x00CED1;
}

// A shortcut takes the colour of its default target type "Reactant" until ResolveShortcut sets the
// real one. Every enum value has a case.
std::unique_ptr<TSymbol> CreateSymbolOfType(const std::string& symbolType) {
    std::unique_ptr<TSymbol> symbol;
    switch (ClassOfSymbolType(symbolType)) {
    case SymbolClass::Reactant:
        symbol = std::make_unique<TReactant>(symbolType);
        symbol->FillColour = ReactantTypeColour(symbolType);
        break;
    case SymbolClass::Shortcut: {
        auto shortcut = std::make_unique<TShortcut>(symbolType);
        shortcut->FillColour = ReactantTypeColour(shortcut->TargetReactantSymbolType);
        symbol = std::move(shortcut);
        break;
    }
    case SymbolClass::MassAction:
        symbol = std::make_unique<TMassAction>(symbolType);
        symbol->FillColour = MassActionColour;
        break;
    case SymbolClass::MathematicalEquation:
        symbol = std::make_unique<TMathematicalEquation>(symbolType);
        symbol->FillColour = WhiteColour;
        break;
    }
    return symbol;
}

// Class-specific fields are copied first, then the TSymbol fields shared by all classes.
// FillColour comes last so the source's colour replaces the constructor default. A mass action
// copies no extra fields, so its Products and Substrates start empty.
std::unique_ptr<TSymbol> CloneSymbol(const TSymbol& source) {
    std::unique_ptr<TSymbol> copy;
    switch (source.symbolClass()) {
    case SymbolClass::Reactant: {
        auto reactant = std::make_unique<TReactant>(source.SymbolType);
        CopyReactant(static_cast<const TReactant&>(source), *reactant);
        copy = std::move(reactant);
        break;
    }
    // The target's type is kept for colouring, but Target stays null until the clone is resolved
    // again.
    case SymbolClass::Shortcut: {
        const auto& from = static_cast<const TShortcut&>(source);
        auto shortcut = std::make_unique<TShortcut>(source.SymbolType);
        CopyReactant(from, *shortcut);
        shortcut->TargetReactantSymbolType = from.TargetReactantSymbolType;
        copy = std::move(shortcut);
        break;
    }
    case SymbolClass::MassAction:
        copy = std::make_unique<TMassAction>(source.SymbolType);
        break;
    case SymbolClass::MathematicalEquation: {
        auto equation = std::make_unique<TMathematicalEquation>(source.SymbolType);
        CopyEquation(static_cast<const TMathematicalEquation&>(source), *equation);
        copy = std::move(equation);
        break;
    }
    }
    copy->SymbolID = source.SymbolID;
    copy->SymbolName = source.SymbolName;
    copy->SymbolSize = source.SymbolSize;
    copy->Left = source.Left;
    copy->Top = source.Top;
    copy->LocalParameters = source.LocalParameters;
    copy->LayerName = source.LayerName;
    copy->AlternativeName = source.AlternativeName;
    copy->FillColour = source.FillColour;
    return copy;
}

} // namespace kr
