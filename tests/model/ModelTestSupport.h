/*
 * Builds small schemes for the model tests. Template makes a free-standing symbol from a type name
 * and its local parameters. Each Add helper passes such a template to the scheme, which creates
 * and places the symbol and returns it. The helpers then overwrite SymbolName so tests get exact
 * names, even though the scheme's counters have already advanced. Shortcuts are created against a
 * target reactant and take the name the scheme gives them.
 */
#pragma once
// Builders for small schemes used by the model tests.

#include "model/ReactionScheme.h"

#include <string>
#include <vector>

namespace kr::test {

inline std::unique_ptr<TSymbol> Template(const std::string& type, const std::string& name,
                                         std::vector<TKineticVariable> locals = {}) {
    auto symbol = CreateSymbolOfType(type);
    symbol->SymbolName = name;
    symbol->LocalParameters = std::move(locals);
    return symbol;
}

inline TReactant& AddReactant(TReactionScheme& scheme, TLayer& layer, const std::string& type,
                              const std::string& name) {
    std::vector<TKineticVariable> locals;
    // Each reactant type gets its own value parameter plus a Coefficient of 1, which the binding
    // tests read and reset.
    if (type == "Reactant")
        locals = {{"Concentration", "0.5", false}, {"Coefficient", "1", false}};
    else if (type == "Parameter")
        locals = {{"Value", "2.0", false}, {"Coefficient", "1", false}};
    else if (type == "Compartment")
        locals = {{"Size", "1.0", false}, {"Coefficient", "1", false}};
    auto t = Template(type, name, locals);
    auto& symbol = static_cast<TReactant&>(scheme.CreateSymbol(layer, *t, 100, 100));
    symbol.SymbolName = name; // exact name, no counter suffix
    return symbol;
}

inline TShortcut& AddShortcut(TReactionScheme& scheme, TLayer& layer, TReactant& target) {
    auto t =
        Template("Shortcut", "X", {{"Concentration", "0.0", false}, {"Coefficient", "1", false}});
    // The template's name X is not kept; the created shortcut is named after its target.
    return scheme.CreateShortcut(layer, *t, target, 200, 200);
}

inline TMassAction& AddMassAction(TReactionScheme& scheme, TLayer& layer, const std::string& name) {
    auto t = Template("Mass Action", name, {{"k", "1.0", false}});
    auto& symbol = static_cast<TMassAction&>(scheme.CreateSymbol(layer, *t, 300, 300));
    symbol.SymbolName = name;
    return symbol;
}

inline TMathematicalEquation& AddEquation(TReactionScheme& scheme, TLayer& layer,
                                          const std::string& name, EquationKind kind,
                                          size_t substrates, size_t modifiers,
                                          size_t switchers = 0) {
    // Every equation starts from the My Step template. The kind and slot counts are set on the
    // template before CreateSymbol, and the connection tests rely on them appearing on the created
    // symbol.
    auto t = Template("My Step", name);
    // The cast assumes the My Step type creates a TMathematicalEquation.
    auto& e = static_cast<TMathematicalEquation&>(*t);
    e.Kind = kind;
    e.SubstrateSlots.resize(substrates);
    e.ModifierSlots.resize(modifiers);
    e.SwitcherSlots.resize(switchers);
    auto& symbol = static_cast<TMathematicalEquation&>(scheme.CreateSymbol(layer, *t, 400, 400));
    symbol.SymbolName = name;
    return symbol;
}

} // namespace kr::test
