// Kind and colour of an equation-defined symbol.
#include "model/ReactionScheme.h"

#include "platform/NumberFormat.h"

namespace kr {

namespace {

// FillColour still equal to White means no library has assigned a colour.
constexpr Colour White = 0xFFFFFF;

void SetColourIfWhite(TMathematicalEquation& equation, Colour colour) {
    // The stored type only colours symbols that no library has coloured.
    if (equation.FillColour == White) equation.FillColour = colour;
}

} // namespace

void AssignEquationKind(TMathematicalEquation& equation, const TSymbolTypeDirectory* directory,
                        const std::optional<std::string>& storedType,
                        const std::optional<std::string>& legacyAlgebraic) {
    const std::string& type = equation.SymbolType;
    // Kind and colour are reset first, so a type found in no library and with no stored type stays
    // Undefined and white.
    equation.Kind = EquationKind::Undefined;
    equation.FillColour = White;

    // The libraries, in this order; a later one wins.
    if (directory) {
        // The checks run in a fixed order and each match overwrites the previous one. A type
        // listed as both a reaction step and an event ends as Event.
        if (directory->InStandardSymbols(type)) {
            equation.Kind = EquationKind::StandardReactionStep;
            equation.FillColour = 0x808080;
        }
        if (directory->InLibrary(EquationKind::ReactionStep, type)) {
            equation.Kind = EquationKind::ReactionStep;
            equation.FillColour = 0x3399FF;
        }
        if (directory->InLibrary(EquationKind::AlgebraicEquation, type)) {
            equation.Kind = EquationKind::AlgebraicEquation;
            equation.FillColour = 0xFF4500;
        }
        if (directory->InLibrary(EquationKind::Event, type)) {
            equation.Kind = EquationKind::Event;
            equation.FillColour = 0x6A5ACD;
        }
    }

    // The stored "Type" (or the legacy "Algebraic" flag when "Type" is absent).
    bool reactionStep = false, algebraic = false, event = false;
    // A present "Type" is compared exactly and case-sensitively. Any other text sets none of the
    // three kinds.
    if (storedType) {
        reactionStep = *storedType == "Reaction Step";
        algebraic = *storedType == "Algebraic Equation";
        event = *storedType == "Event";
    } else if (legacyAlgebraic && EqualsIgnoreCase(*legacyAlgebraic, "True")) {
        algebraic = true;
    } else if (!legacyAlgebraic || EqualsIgnoreCase(*legacyAlgebraic, "False")) {
        reactionStep = true;
    }
    if (reactionStep) {
        equation.Kind = EquationKind::ReactionStep;
        SetColourIfWhite(equation, 0xA6CAF0);
    } else if (algebraic) {
        // The caller reads "Priority" for an algebraic equation.
        equation.Kind = EquationKind::AlgebraicEquation;
        SetColourIfWhite(equation, 0xFFA500);
    } else if (event) {
        equation.Kind = EquationKind::Event;
        SetColourIfWhite(equation, 0xB886FB);
    }

    // A standard reaction step name overrides the kind chosen above but keeps the colour.
    if (IsStandardReactionStepName(type)) equation.Kind = EquationKind::StandardReactionStep;
}

} // namespace kr
