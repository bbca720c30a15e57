// NormalizeCompartments.
#include "model/ReactionScheme.h"

namespace kr {

// With no compartment symbol every symbol's compartment is cleared; with exactly one, every symbol
// of type "Reactant" gets its name and all others are cleared.
void TReactionScheme::NormalizeCompartments() {
    std::vector<TReactant*> symbols = NonShortcutReactants();
    std::vector<const TReactant*> compartments;
    for (const TReactant* r : symbols)
        if (r->SymbolType == "Compartment") compartments.push_back(r);

    if (compartments.empty()) {
        for (TReactant* r : symbols)
            r->Compartment.clear();
    } else if (compartments.size() == 1) {
        const std::string name = compartments.front()->SymbolName;
        for (TReactant* r : symbols) {
            if (r->SymbolType == "Reactant")
                r->Compartment = name;
            else
                r->Compartment.clear();
        }
    } else {
        // With several compartments a reactant keeps its compartment only if some symbol, of any
        // type, bears that name; other symbol types are left as they are.
        for (TReactant* r : symbols) {
            if (r->SymbolType != "Reactant" || r->Compartment.empty()) continue;
            bool exists = false;
            for (const TReactant* other : symbols)
                if (other->SymbolName == r->Compartment) exists = true;
            if (!exists) r->Compartment.clear();
        }
    }

    // Shortcuts mirror their target's compartment (they are compared by it on renaming).
    for (auto& layer : Layers)
        for (auto& r : layer->Reactants)
            if (r->symbolClass() == SymbolClass::Shortcut)
                if (const TReactant* target = FindTarget(r->SymbolName))
                    r->Compartment = target->Compartment;
}

} // namespace kr
