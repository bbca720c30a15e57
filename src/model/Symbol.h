#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kr {

class TLayer;
class TMathematicalEquation;

// One named parameter: a local parameter of a symbol or a global kinetic parameter.
struct TKineticVariable {
    std::string Name;
    std::string Value = "1.0"; // a number in text form, or "unknown"
    bool AllowMinusQuantity = false;

    bool operator==(const TKineticVariable&) const = default;
};

// One point of an "Arbitrary Signal".
struct TPerturbationPoint {
    std::string Time = "0.0";
    std::string Value = "0.0";

    bool operator==(const TPerturbationPoint&) const = default;
};

enum class SymbolFamily { Reactant, Reaction };
enum class SymbolClass { Reactant, Shortcut, MassAction, MathematicalEquation };

enum class EquationKind : int {
    StandardReactionStep = 0,
    ReactionStep = 1,
    AlgebraicEquation = 2,
    Event = 3,
    Undefined = 4,
};

// RGB colour as 0xRRGGBB.
using Colour = unsigned int;

// Base of every symbol drawn on a layer. Property values are kept as text and
// converted only when a calculation needs them.
class TSymbol {
public:
    explicit TSymbol(std::string symbolType) : SymbolType(std::move(symbolType)) {}
    virtual ~TSymbol() = default;
    TSymbol(const TSymbol&) = delete;
    TSymbol& operator=(const TSymbol&) = delete;

    virtual SymbolClass symbolClass() const = 0;
    SymbolFamily family() const {
        return symbolClass() == SymbolClass::Reactant || symbolClass() == SymbolClass::Shortcut
                   ? SymbolFamily::Reactant
                   : SymbolFamily::Reaction;
    }

    // Index of the local parameter of this name, or -1.
    int findParameter(const std::string& name) const;
    TKineticVariable* parameter(const std::string& name);
    const TKineticVariable* parameter(const std::string& name) const;

    std::string SymbolType;
    int SymbolID = 0;
    std::string SymbolName;
    int SymbolSize = 50;
    int Left = 0;
    int Top = 0;
    std::vector<TKineticVariable> LocalParameters;
    std::string LayerName;       // refreshed when the derived lists are built
    std::string AlternativeName; // SBML "name"; not stored in documents
    Colour FillColour = 0xFFFFFF;
};

// Species, parameters, compartments and signal sources.
class TReactant : public TSymbol {
public:
    using TSymbol::TSymbol;
    SymbolClass symbolClass() const override { return SymbolClass::Reactant; }

    std::string ReactantType = "Variable"; // "Variable" or "Pool"
    std::string Compartment;
    bool HasOnlySubstanceUnits = false;
    std::vector<TPerturbationPoint> PerturbationPoints; // "Arbitrary Signal" only
    TMathematicalEquation* DefiningEquation = nullptr;  // algebraic equation whose product this is
    bool Bound = false;
    // SBML attributes kept for export; not stored in documents.
    bool BoundaryCondition = false;
    bool Constant = false;
    std::string RateMultiplier;
    double SpatialDimensions = 3.0;
};

// A second appearance of a reactant-family symbol; its name is the target's name.
class TShortcut : public TReactant {
public:
    using TReactant::TReactant;
    SymbolClass symbolClass() const override { return SymbolClass::Shortcut; }

    TReactant* Target = nullptr;
    std::string TargetReactantSymbolType = "Reactant";
    bool Highlighted = false;
};

enum class ConnectionRole { Substrate, Modifier, Switcher, Product };

// Processes and rules: mass-action steps and equation-defined symbols.
class TReaction : public TSymbol {
public:
    using TSymbol::TSymbol;

    std::vector<TReactant*> Products;
};

class TMassAction : public TReaction {
public:
    using TReaction::TReaction;
    SymbolClass symbolClass() const override { return SymbolClass::MassAction; }

    std::vector<TReactant*> Substrates;
};

struct TSwitcherSlot {
    TReactant* Symbol = nullptr;
    std::string SwitchType;    // "On", "Off", or a band
    std::string HighThreshold; // a number, a global parameter name, or "Local"
    std::string LowThreshold;
};

struct TModifierSlot {
    TReactant* Symbol = nullptr;
    std::string ModifierType = "UserDefined"; // "Inhibitor", "Activator", "UserDefined"
};

// Standard and library reaction steps, algebraic equations and events.
class TMathematicalEquation : public TReaction {
public:
    using TReaction::TReaction;
    SymbolClass symbolClass() const override { return SymbolClass::MathematicalEquation; }

    std::string MathematicalEquation;
    EquationKind Kind = EquationKind::Undefined;
    std::string EncodedEquation;
    std::vector<TReactant*> SubstrateSlots;   // slot i is "S" + ('A'+i)
    std::vector<TModifierSlot> ModifierSlots; // slot i is "M" + ('A'+i)
    std::vector<TSwitcherSlot> SwitcherSlots;
    std::string SwitchControl;
    std::array<bool, 26> UsedGlobals{};
    int UsedGlobalCount = 0;
    std::string TriggerEquation;
    std::string EncodedTrigger;
    std::string ElseEquation;
    std::string EncodedElse;
    std::string DelayEquation = "0";
    std::string EncodedDelay = "0";
    double DelayValue = 0.0; // NaN when DelayEquation is not a plain number
    std::string PriorityEquation = "0";
    std::string EncodedPriority = "0";
    double PriorityValue = 0.0; // NaN when PriorityEquation is not a plain number
    bool StateBeforeTime0 = false;
    bool UseValuesFromTriggerTime = true;
    bool Persistent = true;
    std::string Execute = "Always"; // or "State Transition"
    int Priority = 0;               // algebraic equation evaluation order
    bool BiochemicalSwitch = false;
    bool Stochasticity = false;
    // Events made from one imported SBML event share this text; not stored in documents.
    std::string EventOrigin;
};

// Creates the class a SymbolType text stands for, with the type's default fill colour.
std::unique_ptr<TSymbol> CreateSymbolOfType(const std::string& symbolType);
// A copy of every property of `source` (templates, clipboard). Connections are not copied:
// products and mass-action substrates are empty, every slot keeps its count and is empty,
// and the defining equation and shortcut target are none (bound flag false).
std::unique_ptr<TSymbol> CloneSymbol(const TSymbol& source);
SymbolClass ClassOfSymbolType(const std::string& symbolType);

// True for "Reactant", "Parameter", "Compartment" and the six signal types.
bool IsReactantSymbolType(const std::string& symbolType);
bool IsSignalSymbolType(const std::string& symbolType);
bool IsStandardReactionStepName(const std::string& symbolType);

// Fill colour of a reactant-family type (#00CED1 for signals and anything unknown).
Colour ReactantTypeColour(const std::string& symbolType);

// The twelve standard reaction steps and the six signal types, in their usual order.
extern const std::array<const char*, 12> StandardReactionStepNames;
extern const std::array<const char*, 6> SignalSymbolTypes;

} // namespace kr
