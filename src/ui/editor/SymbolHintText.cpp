// The texts of the symbol hint and the display form of an equation.
#include "ui/editor/SymbolHintText.h"

#include <algorithm>
#include <cctype>

namespace kr {

namespace {

// A threshold stored as "Local" is shown as the given word. For example, switch type "On" with
// HighThreshold "Local" displays "Switcher > On".
std::string Threshold(const std::string& value, const char* local) {
    return value == "Local" ? local : value;
}

// Every added line is preceded by CR LF, so the text never ends with a separator and the first
// line needs none.
void AddLine(std::string& text, const std::string& line) {
    text += "\r\n";
    text += line;
}

// One "name: value" line per local parameter, in stored order.
void AddParameters(std::string& text, const TSymbol& symbol) {
    for (const TKineticVariable& p : symbol.LocalParameters)
        AddLine(text, p.Name + ": " + p.Value);
}

// Removes every occurrence of `word`, ignoring case.
void RemoveIgnoringCase(std::string& text, const std::string& word) {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    const std::string needle = lower(word);
    // Each pass lowercases the whole text again and searches from the start. Erasing word.size()
    // characters at the match relies on tolower keeping every byte in place.
    for (;;) {
        const size_t at = lower(text).find(needle);
        if (at == std::string::npos) return;
        text.erase(at, word.size());
    }
}

// The leading CR LF limits matches to the start of a line, so the first header line can never be
// matched.
void RemoveConstantLines(std::string& text) {
    RemoveIgnoringCase(text, "\r\nConcentration: 0.0");
    RemoveIgnoringCase(text, "\r\nCoefficient: 1");
}

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

// The shortcut's own Target wins; otherwise the scheme looks the target up by the shortcut's name.
// With no target, nothing is added.
void AddShortcutLines(std::string& text, const TReactionScheme& scheme, const TShortcut& shortcut) {
    const TReactant* target =
        shortcut.Target ? shortcut.Target : scheme.FindTarget(shortcut.SymbolName);
    if (!target) return;
    if (target->SymbolType == "Reactant") {
        if (!target->LocalParameters.empty())
            AddLine(text,
                    target->LocalParameters[0].Name + ": " + target->LocalParameters[0].Value);
        // This line pairs the target's parameter name with the shortcut's own value, and needs a
        // second entry in both lists.
        if (target->LocalParameters.size() > 1 && shortcut.LocalParameters.size() > 1)
            AddLine(text,
                    target->LocalParameters[1].Name + ": " + shortcut.LocalParameters[1].Value);
        AddLine(text, "Reactant Type: " + target->ReactantType);
        if (scheme.CompartmentCount() > 0) AddLine(text, "Compartment: " + target->Compartment);
    } else if (target->SymbolType == "Parameter" || target->SymbolType == "Compartment") {
        // Built apart from text so RemoveConstantLines sees only these lines. Only as many target
        // parameters as the shortcut has are listed.
        std::string lines;
        for (size_t i = 0; i < shortcut.LocalParameters.size(); ++i)
            if (i < target->LocalParameters.size())
                AddLine(lines,
                        target->LocalParameters[i].Name + ": " + target->LocalParameters[i].Value);
        RemoveConstantLines(lines);
        text += lines;
    }
}

// Order: parameters, Execute (events only), trigger, the display form of the equation, Else, then
// the event-only lines.
void AddEquationLines(std::string& text, const TMathematicalEquation& equation) {
    AddParameters(text, equation);
    const bool event = equation.Kind == EquationKind::Event;
    if (event) AddLine(text, "Execute: " + equation.Execute);
    if (!equation.TriggerEquation.empty())
        AddLine(text, "Trigger Equation: " + equation.TriggerEquation);
    AddLine(text, "Mathematical Equation: " + EquationDisplayForm(equation));
    if (!equation.ElseEquation.empty()) AddLine(text, "Else: " + equation.ElseEquation);
    if (!event) return;
    AddLine(text, "Delay: " + equation.DelayEquation);
    AddLine(text, "Priority: " + equation.PriorityEquation);
    // The three flags are listed only for events whose Execute is not "Always".
    if (equation.Execute != "Always") {
        AddLine(text, std::string("State Before Time 0: ") + TrueFalse(equation.StateBeforeTime0));
        AddLine(text, std::string("Use Values From Trigger Time: ") +
                          TrueFalse(equation.UseValuesFromTriggerTime));
        AddLine(text, std::string("Persistent: ") + TrueFalse(equation.Persistent));
    }
}

} // namespace

// Only the first switcher slot counts. Example: equation "k*S", type "On", HighThreshold "0.5"
// gives "(k*S) * On(Switcher > 0.5)". Any type other than On or Off gives the range form, such as
// "On(Low < Switcher < High)" when both thresholds are local.
std::string EquationDisplayForm(const TMathematicalEquation& equation) {
    if (equation.SwitcherSlots.empty()) return equation.MathematicalEquation;
    const TSwitcherSlot& s = equation.SwitcherSlots.front();
    const std::string e = "(" + equation.MathematicalEquation + ") * ";
    if (s.SwitchType == "On") return e + "On(Switcher > " + Threshold(s.HighThreshold, "On") + ")";
    if (s.SwitchType == "Off")
        return e + "Off(Switcher > " + Threshold(s.HighThreshold, "Off") + ")";
    return e + "On(" + Threshold(s.LowThreshold, "Low") + " < Switcher < " +
           Threshold(s.HighThreshold, "High") + ")";
}

// Every hint starts with the type and name lines, and the symbol class decides the rest. Each
// static_cast assumes symbolClass matches the object's real type.
std::string SymbolHintText(const TReactionScheme& scheme, const TSymbol& symbol) {
    std::string text = "Symbol Type: " + symbol.SymbolType;
    AddLine(text, "Symbol Name: " + symbol.SymbolName);
    switch (symbol.symbolClass()) {
    case SymbolClass::Shortcut:
        AddShortcutLines(text, scheme, static_cast<const TShortcut&>(symbol));
        break;
    case SymbolClass::Reactant: {
        const auto& reactant = static_cast<const TReactant&>(symbol);
        if (symbol.SymbolType == "Reactant") {
            AddParameters(text, symbol);
            AddLine(text, "Reactant Type: " + reactant.ReactantType);
            if (scheme.CompartmentCount() > 0)
                AddLine(text, "Compartment: " + reactant.Compartment);
        } else if (symbol.SymbolType == "Parameter" || symbol.SymbolType == "Compartment") {
            AddParameters(text, symbol);
            // Here RemoveConstantLines runs over the whole text built so far, the header lines
            // included.
            RemoveConstantLines(text);
        }
        break;
    }
    case SymbolClass::MassAction:
        AddParameters(text, symbol);
        break;
    case SymbolClass::MathematicalEquation:
        AddEquationLines(text, static_cast<const TMathematicalEquation&>(symbol));
        break;
    }
    return text;
}

} // namespace kr
