#pragma once

#include "engine/ConfigurationDataset.h"

#include <memory>
#include <string>

namespace kr::bench {

// A large reaction network built in memory: `species` species in one layer and
// `reactions` steps, half mass action (S_i -> S_i+1, reversible pairs) and half
// Michaelis-Menten (S_i -> S_(7i mod n)), so that every species is coupled.
inline void BuildSyntheticScheme(TReactionScheme& scheme, int species, int reactions) {
    scheme.Reset();
    TLayer& layer = scheme.AddLayer("Layer 1");
    std::vector<TReactant*> s;
    for (int i = 0; i < species; ++i) {
        auto r = std::make_unique<TReactant>("Reactant");
        r->SymbolName = "S" + std::to_string(i + 1);
        r->LocalParameters = {{"Concentration", i % 3 == 0 ? "1.0" : "0.1", false},
                              {"Coefficient", "1", false}};
        s.push_back(r.get());
        layer.Reactants.push_back(std::move(r));
    }
    for (int j = 0; j < reactions; ++j) {
        int from = j % species;
        if (j % 2 == 0) {
            auto step = std::make_unique<TMassAction>("Mass Action");
            step->SymbolName = "R" + std::to_string(j + 1);
            step->LocalParameters = {{"k", j % 4 == 0 ? "0.5" : "0.2", false}};
            step->Substrates = {s[from]};
            step->Products = {s[(from + 1) % species]};
            layer.Reactions.push_back(std::move(step));
        } else {
            auto step = std::make_unique<TMathematicalEquation>("Michaelis-Menten");
            step->SymbolName = "M" + std::to_string(j + 1);
            step->Kind = EquationKind::StandardReactionStep;
            step->MathematicalEquation = "(Vmax * SA) / (Km + SA)";
            step->LocalParameters = {{"Vmax", "1.0", false}, {"Km", "0.5", false}};
            step->SubstrateSlots = {s[from]};
            step->Products = {s[(from * 7 + 3) % species]};
            EncodeEquations(*step);
            layer.Reactions.push_back(std::move(step));
        }
    }
    scheme.RecomputeUsedGlobals();
}

} // namespace kr::bench
