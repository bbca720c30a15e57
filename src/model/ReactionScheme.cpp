// The scheme: reset, layers, the derived symbol lists and name look-ups.
#include "model/ReactionScheme.h"

#include "model/ModelInternal.h"

#include <algorithm>

namespace kr {

using detail::ExchangeSortByName;

TReactionScheme::TReactionScheme() {
    // A new scheme starts in the same state that Reset gives.
    Reset();
}

void TReactionScheme::Reset() {
    // Connections are non-owning references between symbols that all go at once.
    Layers.clear();
    for (size_t i = 0; i < GlobalParameters.size(); ++i) {
        // The global parameters are named "GA" to "GZ", the names that RecomputeUsedGlobals and
        // EncodeEquation look for.
        GlobalParameters[i].Name = std::string("G") + static_cast<char>('A' + i);
        GlobalParameters[i].Value = "1.0";
        GlobalParameters[i].AllowMinusQuantity = false;
    }
    GlobalUsed.fill(false);
    Comments.clear();
    Flags = TDocumentFlags{};
    // The counters restart, so new names start again at suffix 1.
    ReactantCounter = ShortcutCounter = MassActionCounter = EquationCounter = 0;
}

TLayer& TReactionScheme::AddLayer(const std::string& name) {
    Layers.push_back(std::make_unique<TLayer>(name));
    return *Layers.back();
}

void TReactionScheme::ClearLayer(TLayer& layer) {
    // Connections are cleared before any symbol is destroyed, and other layers' references are
    // dropped next, so nothing outside the layer keeps pointing into it.
    for (auto& reaction : layer.Reactions)
        ClearConnections(*reaction);
    for (auto& reaction : layer.Reactions)
        detail::DropReferencesTo(*this, *reaction);
    for (auto& reactant : layer.Reactants)
        detail::DropReferencesTo(*this, *reactant);
    layer.Reactions.clear();
    layer.Reactants.clear();
    // The counters of the whole scheme are reset, not just those of this layer.
    ReactantCounter = ShortcutCounter = MassActionCounter = EquationCounter = 0;
}

void TReactionScheme::RemoveLayer(TLayer& layer) {
    ClearLayer(layer);
    auto it = std::find_if(Layers.begin(), Layers.end(),
                           [&](const std::unique_ptr<TLayer>& l) { return l.get() == &layer; });
    // A layer not owned by the scheme is still cleared but not erased.
    if (it != Layers.end()) Layers.erase(it);
}

TLayer* TReactionScheme::LayerOf(const TSymbol& symbol) const {
    for (const auto& layer : Layers) {
        for (const auto& r : layer->Reactants)
            if (r.get() == &symbol) return layer.get();
        for (const auto& r : layer->Reactions)
            if (r.get() == &symbol) return layer.get();
    }
    return nullptr;
}

size_t TReactionScheme::SymbolCount() const {
    size_t count = 0;
    for (const auto& layer : Layers)
        count += layer->symbolCount();
    return count;
}

std::vector<TReactant*> TReactionScheme::ReactantSymbols() const {
    std::vector<TReactant*> list;
    for (const auto& layer : Layers)
        for (const auto& r : layer->Reactants) {
            // The derived lists refresh each symbol's LayerName while collecting it.
            r->LayerName = layer->Name;
            list.push_back(r.get());
        }
    ExchangeSortByName(list);
    return list;
}

std::vector<TReactant*> TReactionScheme::NonShortcutReactants() const {
    std::vector<TReactant*> list;
    for (const auto& layer : Layers)
        for (const auto& r : layer->Reactants)
            if (r->symbolClass() != SymbolClass::Shortcut) {
                r->LayerName = layer->Name;
                list.push_back(r.get());
            }
    ExchangeSortByName(list);
    return list;
}

std::vector<TReaction*> TReactionScheme::ReactionSymbols() const {
    std::vector<TReaction*> list;
    for (const auto& layer : Layers)
        for (const auto& r : layer->Reactions) {
            r->LayerName = layer->Name;
            list.push_back(r.get());
        }
    ExchangeSortByName(list);
    return list;
}

std::vector<TShortcut*> TReactionScheme::ShortcutsNamed(const std::string& name) const {
    std::vector<TShortcut*> list;
    for (const auto& layer : Layers)
        for (const auto& r : layer->Reactants)
            if (r->symbolClass() == SymbolClass::Shortcut && r->SymbolName == name) {
                r->LayerName = layer->Name;
                list.push_back(static_cast<TShortcut*>(r.get()));
            }
    ExchangeSortByName(list);
    return list;
}

int TReactionScheme::CompartmentCount() const {
    int count = 0;
    for (const auto& layer : Layers)
        for (const auto& r : layer->Reactants)
            if (r->symbolClass() == SymbolClass::Reactant && r->SymbolType == "Compartment")
                ++count;
    return count;
}

bool TReactionScheme::IsNameFree(const std::string& name) const {
    for (const auto& layer : Layers) {
        for (const auto& r : layer->Reactants)
            if (r->symbolClass() != SymbolClass::Shortcut && r->SymbolName == name) return false;
        for (const auto& r : layer->Reactions)
            if (r->SymbolName == name) return false;
    }
    return true;
}

std::string TReactionScheme::UniqueName(const std::string& name) const {
    std::string result = name;
    // Quotes are appended until the name is free: "A" -> "A'" -> "A''".
    while (!IsNameFree(result))
        result += "'";
    return result;
}

TReactant* TReactionScheme::FindTarget(const std::string& name) const {
    TReactant* found = nullptr;
    for (TReactant* r : NonShortcutReactants())
        if (r->SymbolName == name) found = r;
    return found;
}

TSymbol* TReactionScheme::FindByName(const std::string& name) const {
    TSymbol* found = nullptr;
    for (TReactant* r : NonShortcutReactants())
        if (r->SymbolName == name) found = r;
    // Reactions are scanned after reactants, so a reaction wins over a reactant with the same
    // name.
    for (TReaction* r : ReactionSymbols())
        if (r->SymbolName == name) found = r;
    return found;
}

bool TReactionScheme::SetLocalParameter(TSymbol& symbol, const std::string& name,
                                        const std::string& value) {
    bool changed = false;
    for (auto& p : symbol.LocalParameters)
        if (p.Name == name && p.Value != value) {
            p.Value = value;
            changed = true;
        }
    return changed;
}

} // namespace kr
