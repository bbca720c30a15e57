// Shortcut resolution and the current value of reactant-family symbols.
#include "model/ReactionScheme.h"

#include "platform/NumberFormat.h"

#include <cmath>
#include <numbers>

namespace kr {

namespace {

const std::string* ParameterText(const TReactant& reactant, const std::string& name) {
    const TKineticVariable* p = reactant.parameter(name);
    return p ? &p->Value : nullptr;
}

// The number in a signal parameter's text; a missing or non-numeric text counts as 0.
double SignalNumber(const TReactant& signal, const std::string& name) {
    const std::string* text = ParameterText(signal, name);
    if (!text) return 0.0;
    return ParseNumber(*text).value_or(0.0);
}

// Last resort of CurrentValue: the first local parameter's text whatever its name, or the fallback
// when there is none.
std::string FirstParameterOr(const TReactant& reactant, const std::string& fallback) {
    return reactant.LocalParameters.empty() ? fallback : reactant.LocalParameters[0].Value;
}

} // namespace

// Every formula is taken at t = 0 only, so the time terms vanish. An unlisted type, such as
// "Arbitrary Signal", gives 0.
double SignalValueAtTime0(const TReactant& signal) {
    const std::string& type = signal.SymbolType;
    const double t = 0.0;
    if (type == "Sine Wave") {
        double amplitude = SignalNumber(signal, "Amplitude");
        double cycle = SignalNumber(signal, "Cycle");
        double phase = SignalNumber(signal, "Phase");
        // At t = 0 the angle is phase times pi: Amplitude 2, Phase 0.5 and Offset 1 give 2 *
        // sin(pi/2) + 1 = 3. A zero Cycle skips the division.
        double angle =
            (cycle != 0.0 ? 2.0 * std::numbers::pi / cycle * t : 0.0) + phase * std::numbers::pi;
        return amplitude * std::sin(angle) + SignalNumber(signal, "Offset");
    }
    if (type == "Square Wave") {
        // At t = 0 the first cycle starts (a = 0), so tau = 0.
        double amplitude = SignalNumber(signal, "Amplitude");
        double half = SignalNumber(signal, "Cycle") / 2.0;
        const std::string* inverse = ParameterText(signal, "Inverse");
        const double tau = t;
        // Only the exact text "False" tests tau < half. With Cycle 4 that is 0 < 2, so the wave
        // starts at Amplitude + Offset. A missing or different Inverse tests 0 > 2 instead and
        // starts at Offset.
        bool high = (inverse && *inverse == "False") ? tau < half : tau > half;
        return (high ? amplitude : 0.0) + SignalNumber(signal, "Offset");
    }
    if (type == "Ramp Signal")
        return SignalNumber(signal, "Slope") * t + SignalNumber(signal, "Offset");
    if (type == "Uniform Noise") return SignalNumber(signal, "Base");
    if (type == "Gaussian Noise") return SignalNumber(signal, "Mean");
    return 0.0;
}

// A shortcut is recognised by its class before any SymbolType test. It takes its target's value
// through a recursive call, or its own first parameter when it has no target.
std::string CurrentValue(const TReactant& reactant) {
    const std::string& type = reactant.SymbolType;
    if (reactant.symbolClass() == SymbolClass::Shortcut) {
        const auto& shortcut = static_cast<const TShortcut&>(reactant);
        return shortcut.Target ? CurrentValue(*shortcut.Target) : FirstParameterOr(reactant, "0.0");
    }
    if (type == "Reactant") {
        // Concentration wins over Amount when a reactant holds both.
        if (const std::string* text = ParameterText(reactant, "Concentration")) return *text;
        if (const std::string* text = ParameterText(reactant, "Amount")) return *text;
        return FirstParameterOr(reactant, "0.0");
    }
    if (type == "Parameter" || type == "Compartment") {
        if (const std::string* text =
                ParameterText(reactant, type == "Parameter" ? "Value" : "Size"))
            return *text;
        return FirstParameterOr(reactant, "0.0");
    }
    if (type == "Arbitrary Signal")
        return reactant.PerturbationPoints.empty() ? "0.0" : reactant.PerturbationPoints[0].Value;
    if (IsSignalSymbolType(type)) {
        double value = SignalValueAtTime0(reactant);
        // A negative start value, such as a sine at Phase 1.5 with no offset, is reported as 0.
        return FormatGeneral(value < 0.0 ? 0.0 : value);
    }
    return FirstParameterOr(reactant, "0.0");
}

// Empty for other symbols, for a missing Coefficient and for a value parsing to exactly 1, so
// "1.0" shows nothing. Otherwise the raw text is returned, such as "2" or a name.
std::string CoefficientLabel(const TReactant& reactant) {
    if (reactant.SymbolType != "Reactant" && reactant.symbolClass() != SymbolClass::Shortcut)
        return "";
    const TKineticVariable* coefficient = reactant.parameter("Coefficient");
    if (!coefficient) return "";
    auto value = ParseNumber(coefficient->Value);
    return value && *value == 1.0 ? "" : coefficient->Value;
}

// The target is stored even when null. Its type, and so the fill colour, changes only when a
// target is found.
void TReactionScheme::ResolveShortcut(TShortcut& shortcut, bool copyValues) const {
    TReactant* target = FindTarget(shortcut.SymbolName);
    shortcut.Target = target;
    if (target) shortcut.TargetReactantSymbolType = target->SymbolType;
    shortcut.FillColour = ReactantTypeColour(shortcut.TargetReactantSymbolType);
    // A shortcut with no parameters gets one entry so that index 0 exists. That entry is renamed
    // to suit the target's kind and given the target's current value.
    if (!copyValues || !target) return;
    if (shortcut.LocalParameters.empty()) shortcut.LocalParameters.push_back(TKineticVariable{});
    TKineticVariable& first = shortcut.LocalParameters[0];
    if (target->SymbolType == "Parameter")
        first.Name = "Value";
    else if (target->SymbolType == "Compartment")
        first.Name = "Size";
    else
        first.Name = target->HasOnlySubstanceUnits ? "Amount" : "Concentration";
    first.Value = CurrentValue(*target);
    shortcut.ReactantType = target->ReactantType;
    shortcut.Compartment = target->Compartment;
}

// Walks every reactant on every layer and resolves each shortcut in place.
void TReactionScheme::ResolveAllShortcuts(bool copyValues) const {
    for (const auto& layer : Layers)
        for (const auto& r : layer->Reactants)
            if (r->symbolClass() == SymbolClass::Shortcut)
                ResolveShortcut(static_cast<TShortcut&>(*r), copyValues);
}

} // namespace kr
