#pragma once

#include "document/LibraryDefinitions.h"

#include <string>
#include <vector>

namespace kr {

// The fields of the "Define Reaction Step", "Define Algebraic Equation" and "Define Event"
// dialogs when "Ok" is pressed.
struct TDefinitionFields {
    EquationKind Library = EquationKind::ReactionStep; // ReactionStep, AlgebraicEquation, Event
    bool IsNew = true; // false while modifying: name and default name are read-only then
    std::string Name;
    std::string DefaultSymbolName;
    int NumberOfSubstrates = 0; // reaction steps only
    int NumberOfModifiers = 0;
    int NumberOfKineticParameters = 0;
    std::string MathematicalEquation;
    // Reaction step: the biochemical switch; event: the trigger and the else.
    bool BiochemicalSwitch = false;
    std::string TriggerEquation;
    std::string ElseEquation;
    bool Stochasticity = false;
    // Algebraic equation: evaluation order.
    int Priority = 0;
    // Event.
    std::string Execute = "State Transition"; // or "Always"
    std::string Delay = "0";
    std::string PriorityEquation = "0";
    bool UseValuesFromTriggerTime = true;
    bool StateBeforeTime0 = false;
    bool Persistent = true;
};

// The fields of a definition dialog opened with "New".
TDefinitionFields NewDefinitionFields(EquationKind library);

// The fields as the dialog's controls hold them: counts, priority and the default name
// length clamped to what the fields accept, no control characters in the names, and
// "Execute" one of its two choices.
TDefinitionFields LimitedFields(TDefinitionFields fields);

inline constexpr int MaxDefaultSymbolNameLength = 5;
inline constexpr int MaxSlotCount = 26;
inline constexpr int MaxKineticParameterCount = 255;
inline constexpr int MaxAlgebraicPriority = 1000;
inline constexpr size_t MaxSwitchEquationLength = 256;

// The dialog field a refused definition focuses.
enum class TDefinitionField {
    None,
    Name,
    DefaultSymbolName,
    MathematicalEquation,
    TriggerEquation,
    ElseEquation,
    Delay,
    Priority,
    NumberOfKineticParameters,
};

struct TDefinitionCheck {
    std::string Message; // empty when the definition is accepted
    TDefinitionField Field = TDefinitionField::None;
    // Every identifier of the equations that is not a function, "TIME", a slot or a global
    // parameter, once each in order of first use: the definition's local parameters.
    std::vector<std::string> LocalParameters;

    bool Accepted() const { return Message.empty(); }
};

// Runs the checks of "Ok" in order and returns the first refusal. `libraries` answers
// whether a name is taken by the standard symbols or a library. The counts are taken as
// given; pass LimitedFields() to check what the dialog shows.
TDefinitionCheck CheckDefinition(const TDefinitionFields& fields,
                                 const TLibraryDefinitions& libraries);

// Key filters of the definition dialogs (backspace is '\b'; Ctrl+C, Ctrl+V and Ctrl+X arrive
// as the control codes 3, 22 and 24).
bool IsDefinitionNameKey(char key);
bool IsDefinitionEquationKey(char key);
bool IsDefinitionTriggerKey(char key);

// The caption of a definition's name field: "Reaction Step Name", "Algebraic Equation Name"
// or "Event Name"; messages about the name use it too.
const char* NameLabel(EquationKind library);

} // namespace kr
