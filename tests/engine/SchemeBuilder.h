/*
 * Builds small reaction schemes in place for tests, without templates or documents. Each factory
 * creates a symbol or step with make_unique, fills its name and local parameters, and moves
 * ownership into a layer of the referenced scheme. It then returns a reference to the stored
 * object, so later calls can pass it as a substrate, product, modifier or shortcut target. Layers
 * are created on demand, so a builder always leaves at least one. Equation texts are only encoded
 * when Encode is called, which must follow the last change of any equation text.
 */
#pragma once

#include "engine/ConfigurationDataset.h"
#include "model/ReactionScheme.h"

#include <memory>
#include <string>
#include <vector>

namespace kr::test {

// Builds small schemes directly from model objects, without templates or documents.
class SchemeBuilder {
public:
    // A scheme without layers gets one at construction, so every factory that targets layer 0
    // always finds it.
    explicit SchemeBuilder(TReactionScheme& scheme) : scheme_(scheme) {
        if (scheme_.Layers.empty()) scheme_.AddLayer("Layer 1");
    }

    // Appends numbered layers until the index exists: asking for index 2 on a one-layer scheme
    // adds "Layer 2" and then "Layer 3". The reference returned points at the layer object the
    // scheme owns.
    TLayer& Layer(size_t index = 0) {
        while (scheme_.Layers.size() <= index)
            scheme_.AddLayer("Layer " + std::to_string(scheme_.Layers.size() + 1));
        return *scheme_.Layers[index];
    }

    TReactant& Reactant(const std::string& name, const std::string& value,
                        const std::string& type = "Reactant", size_t layer = 0) {
        auto symbol = std::make_unique<TReactant>(type);
        symbol->SymbolName = name;
        // The first local parameter is named by the type: Value for a Parameter, Size for a
        // Compartment, Concentration for anything else. The coefficient always starts at 1.
        const char* first = type == "Parameter"     ? "Value"
                            : type == "Compartment" ? "Size"
                                                    : "Concentration";
        symbol->LocalParameters = {{first, value, false}, {"Coefficient", "1", false}};
        // The reference is taken before the move. Moving the unique_ptr does not move the object,
        // so the reference stays valid as long as the layer keeps the pointer.
        TReactant& ref = *symbol;
        Layer(layer).Reactants.push_back(std::move(symbol));
        return ref;
    }

    // Signals always go into the first layer and take their local parameters exactly as given,
    // with no coefficient added.
    TReactant& Signal(const std::string& name, const std::string& type,
                      std::vector<TKineticVariable> parameters) {
        auto symbol = std::make_unique<TReactant>(type);
        symbol->SymbolName = name;
        symbol->LocalParameters = std::move(parameters);
        TReactant& ref = *symbol;
        Layer().Reactants.push_back(std::move(symbol));
        return ref;
    }

    TShortcut& Shortcut(TReactant& target, const std::string& coefficient = "1", size_t layer = 0) {
        auto symbol = std::make_unique<TShortcut>("Shortcut");
        // A shortcut copies only the target's name; its own concentration starts at 0 and its
        // coefficient comes from the caller.
        symbol->SymbolName = target.SymbolName;
        symbol->LocalParameters = {{"Concentration", "0", false},
                                   {"Coefficient", coefficient, false}};
        TShortcut& ref = *symbol;
        Layer(layer).Reactants.push_back(std::move(symbol));
        return ref;
    }

    // Mass-action steps always go into the first layer, with a single local constant named k.
    TMassAction& MassAction(const std::string& name, const std::string& constant,
                            std::vector<TReactant*> substrates, std::vector<TReactant*> products) {
        auto step = std::make_unique<TMassAction>("Mass Action");
        step->SymbolName = name;
        step->LocalParameters = {{"k", constant, false}};
        step->Substrates = std::move(substrates);
        step->Products = std::move(products);
        TMassAction& ref = *step;
        Layer().Reactions.push_back(std::move(step));
        return ref;
    }

    // An equation-defined symbol with its equation encoded.
    TMathematicalEquation& Equation(const std::string& type, const std::string& name,
                                    EquationKind kind, const std::string& equation,
                                    std::vector<TKineticVariable> locals,
                                    std::vector<TReactant*> substrates,
                                    std::vector<TReactant*> modifiers,
                                    std::vector<TReactant*> products) {
        auto eq = std::make_unique<TMathematicalEquation>(type);
        eq->SymbolName = name;
        eq->Kind = kind;
        eq->MathematicalEquation = equation;
        eq->LocalParameters = std::move(locals);
        eq->SubstrateSlots = std::move(substrates);
        // Each modifier becomes a slot tagged UserDefined, while substrates fill the substrate
        // slots and products go straight into Products.
        for (TReactant* m : modifiers)
            eq->ModifierSlots.push_back({m, "UserDefined"});
        eq->Products = std::move(products);
        TMathematicalEquation& ref = *eq;
        Layer().Reactions.push_back(std::move(eq));
        return ref;
    }

    // Encodes every equation text; call after the last change of equation texts.
    void Encode() {
        // Only reactions whose symbol class is MathematicalEquation are encoded, and the
        // static_cast relies on that check.
        for (auto& layer : scheme_.Layers)
            for (auto& reaction : layer->Reactions)
                if (reaction->symbolClass() == SymbolClass::MathematicalEquation)
                    EncodeEquations(static_cast<TMathematicalEquation&>(*reaction));
        // Used globals are recomputed once, after every equation of every layer has been encoded.
        scheme_.RecomputeUsedGlobals();
    }

private:
    TReactionScheme& scheme_;
};

} // namespace kr::test
