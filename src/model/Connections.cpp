// Connecting reactant-family symbols to reactions, binding algebraic products.
#include "model/ReactionScheme.h"

#include "model/ModelInternal.h"

namespace kr {

using detail::ContainsValue;
using detail::EraseValue;
using detail::IsAlgebraic;
using detail::IsParameterOrCompartment;

namespace {

// Empties the first slot holding `reactant`.
template <class Slot, class Get>
void EmptyFirst(std::vector<Slot>& slots, const TSymbol* s, Get get) {
    // Unlike TakeOut, only the first matching slot is emptied.
    for (auto& slot : slots)
        if (get(slot) == s) {
            get(slot) = nullptr;
            return;
        }
}

// These accessors give the templates a writable reference to a slot's pointer: substrate slots are
// bare pointers, while modifier and switcher slots hold it in Symbol.
TReactant*& SubstrateRef(TReactant*& slot) {
    return slot;
}
TReactant*& ModifierRef(TModifierSlot& slot) {
    return slot.Symbol;
}
TReactant*& SwitcherRef(TSwitcherSlot& slot) {
    return slot.Symbol;
}

// Takes `reactant` out of every slot except slot `keep` (-1: out of every slot).
template <class Slot, class Get>
void TakeOut(std::vector<Slot>& slots, const TReactant* reactant, int keep, Get get) {
    // With keep at -1 no index matches, so every slot holding the reactant is emptied.
    for (size_t i = 0; i < slots.size(); ++i)
        if (static_cast<int>(i) != keep && get(slots[i]) == reactant) get(slots[i]) = nullptr;
}

// Puts `reactant` into slot k, or empties slot k when it already holds it. Returns whether
// the reactant ended up in the slot.
template <class Slot, class Get>
bool Toggle(std::vector<Slot>& slots, TReactant& reactant, int k, Get get) {
    // k must be in range; Connect checks it with InRange first.
    TReactant*& target = get(slots[static_cast<size_t>(k)]);
    if (target == &reactant) {
        target = nullptr;
        return false;
    }
    // A reactant occupies at most one slot of a kind: [A, empty] toggled with A at slot 1 becomes
    // [empty, A] and returns true.
    TakeOut(slots, &reactant, k, get);
    target = &reactant;
    return true;
}

template <class Slot> bool InRange(const std::vector<Slot>& slots, int k) {
    return k >= 0 && static_cast<size_t>(k) < slots.size();
}

bool ConnectMassAction(TMassAction& step, TReactant& reactant, ConnectionRole role) {
    // Rule 1: substrate or product list, toggled; parameters and compartments are ignored.
    if (role != ConnectionRole::Substrate && role != ConnectionRole::Product) return false;
    if (IsParameterOrCompartment(reactant)) return false;
    auto& list = role == ConnectionRole::Substrate ? step.Substrates : step.Products;
    // EraseValue reports a removal, so a listed reactant is removed and an unlisted one appended;
    // both count as a connection.
    if (!EraseValue(list, &reactant)) list.push_back(&reactant);
    return true;
}

} // namespace

bool TReactionScheme::Connect(TReactant& reactant, TReaction& reaction, ConnectionRole role,
                              int slot) {
    TLayer* reactantLayer = LayerOf(reactant);
    TLayer* reactionLayer = LayerOf(reaction);
    // Only two known, different layers refuse; when either LayerOf gives null the check is
    // skipped.
    if (reactantLayer && reactionLayer && reactantLayer != reactionLayer) return false;
    if (reaction.symbolClass() == SymbolClass::MassAction)
        return ConnectMassAction(static_cast<TMassAction&>(reaction), reactant, role);

    // Every reaction that is not mass action is handled as a TMathematicalEquation.
    auto& e = static_cast<TMathematicalEquation&>(reaction);
    switch (role) {
    case ConnectionRole::Substrate: // rule 2
        if (IsParameterOrCompartment(reactant) || !InRange(e.SubstrateSlots, slot)) return false;
        Toggle(e.SubstrateSlots, reactant, slot, SubstrateRef);
        // Toggling a substrate slot also takes the reactant out of every modifier slot, even when
        // the toggle emptied the slot.
        TakeOut(e.ModifierSlots, &reactant, -1, ModifierRef);
        return true;
    case ConnectionRole::Modifier: // rule 3
        if (!InRange(e.ModifierSlots, slot)) return false;
        // When an algebraic equation's product is placed as its modifier, every product is unbound
        // and the list emptied, so the equation no longer defines it.
        if (Toggle(e.ModifierSlots, reactant, slot, ModifierRef) && IsAlgebraic(e) &&
            ContainsValue(e.Products, &reactant)) {
            for (TReactant* product : e.Products)
                Unbind(*product);
            e.Products.clear();
        }
        TakeOut(e.SubstrateSlots, &reactant, -1, SubstrateRef);
        return true;
    case ConnectionRole::Switcher: // rule 4
        if (!InRange(e.SwitcherSlots, slot)) return false;
        // Switcher slots are toggled without touching substrate or modifier slots.
        Toggle(e.SwitcherSlots, reactant, slot, SwitcherRef);
        return true;
    case ConnectionRole::Product: // rule 5
        // Parameters and compartments may be products only of an equation without substrate slots.
        if (IsParameterOrCompartment(reactant) && !e.SubstrateSlots.empty()) return false;
        if (!ContainsValue(e.Products, &reactant)) {
            // An algebraic equation keeps a single product: the old ones are unbound and dropped,
            // and the new one is bound and leaves the modifier slots.
            if (IsAlgebraic(e)) {
                for (TReactant* product : std::vector<TReactant*>(e.Products))
                    Unbind(*product);
                e.Products.clear();
                Bind(reactant, e);
                TakeOut(e.ModifierSlots, &reactant, -1, ModifierRef);
            }
            e.Products.push_back(&reactant);
        } else {
            // Connecting an existing product again disconnects it.
            if (IsAlgebraic(e)) Unbind(reactant);
            EraseValue(e.Products, &reactant);
        }
        return true;
    }
    // Reached only by a role value outside the cases above.
    return false;
}

namespace {

// Compares as TSymbol pointers and removes every occurrence.
void EraseSymbol(std::vector<TReactant*>& list, const TSymbol& symbol) {
    std::erase_if(list,
                  [&](const TReactant* r) { return static_cast<const TSymbol*>(r) == &symbol; });
}

// Drops `symbol` from every role of one reaction.
void DropFromReaction(TReactionScheme& scheme, TReaction& reaction, const TSymbol& symbol) {
    // Mass action products are handled below together with every other reaction's products.
    if (reaction.symbolClass() == SymbolClass::MassAction) {
        EraseSymbol(static_cast<TMassAction&>(reaction).Substrates, symbol);
    } else {
        auto& e = static_cast<TMathematicalEquation&>(reaction);
        EmptyFirst(e.SubstrateSlots, &symbol, SubstrateRef);
        EmptyFirst(e.ModifierSlots, &symbol, ModifierRef);
        EmptyFirst(e.SwitcherSlots, &symbol, SwitcherRef);
    }
    // Unbound once, while still listed, before all its entries are erased.
    for (TReactant* product : reaction.Products)
        if (static_cast<const TSymbol*>(product) == &symbol) {
            if (IsAlgebraic(reaction)) scheme.Unbind(*product);
            break;
        }
    EraseSymbol(reaction.Products, symbol);
}

} // namespace

// Reactions that do not use the symbol pass through DropFromReaction unchanged.
void TReactionScheme::RemoveConnectionsTo(TSymbol& symbol) {
    for (auto& layer : Layers)
        for (auto& reaction : layer->Reactions)
            DropFromReaction(*this, *reaction, symbol);
}

void TReactionScheme::ClearConnections(TReaction& reaction) {
    // Products are unbound while still listed; slot vectors keep their length and are only
    // emptied.
    if (IsAlgebraic(reaction))
        for (TReactant* product : std::vector<TReactant*>(reaction.Products))
            Unbind(*product);
    reaction.Products.clear();
    if (reaction.symbolClass() == SymbolClass::MassAction) {
        static_cast<TMassAction&>(reaction).Substrates.clear();
        return;
    }
    auto& e = static_cast<TMathematicalEquation&>(reaction);
    for (auto& slot : e.SubstrateSlots)
        slot = nullptr;
    for (auto& slot : e.ModifierSlots)
        slot.Symbol = nullptr;
    for (auto& slot : e.SwitcherSlots)
        slot.Symbol = nullptr;
}

namespace {

void SetBound(TReactant& reactant, TMathematicalEquation* equation) {
    reactant.DefiningEquation = equation;
    reactant.Bound = true;
    // A bound reactant becomes a pool, with coefficient "1" when it has a Coefficient parameter.
    if (auto* coefficient = reactant.parameter("Coefficient")) coefficient->Value = "1";
    reactant.ReactantType = "Pool";
}

// The reactant's own coefficient is left as it is; only Unbind's shortcut targets get it reset.
void SetUnbound(TReactant& reactant) {
    reactant.DefiningEquation = nullptr;
    reactant.Bound = false;
    reactant.ReactantType = "Variable";
}

// Every non-shortcut symbol of type "Reactant" named like the shortcut.
std::vector<TReactant*> ReactantsNamed(const TReactionScheme& scheme, const std::string& name) {
    std::vector<TReactant*> list;
    for (const auto& layer : scheme.Layers)
        for (const auto& r : layer->Reactants)
            if (r->symbolClass() == SymbolClass::Reactant && r->SymbolType == "Reactant" &&
                r->SymbolName == name)
                list.push_back(r.get());
    return list;
}

} // namespace

void TReactionScheme::Bind(TReactant& product, TMathematicalEquation& equation) {
    // A product defines at most one equation: binding it to another first drops it from every role
    // of the old one, which also unbinds it there if that one is algebraic.
    if (product.DefiningEquation && product.DefiningEquation != &equation)
        DropFromReaction(*this, *product.DefiningEquation, product);
    SetBound(product, &equation);
    // A shortcut's binding is mirrored on every same-named non-shortcut symbol of type "Reactant".
    if (product.symbolClass() == SymbolClass::Shortcut)
        for (TReactant* target : ReactantsNamed(*this, product.SymbolName))
            SetBound(*target, &equation);
}

void TReactionScheme::Unbind(TReactant& product) {
    SetUnbound(product);
    if (product.symbolClass() == SymbolClass::Shortcut)
        for (TReactant* target : ReactantsNamed(*this, product.SymbolName)) {
            SetUnbound(*target);
            // Targets get their coefficient reset to "1"; the shortcut itself does not.
            if (auto* coefficient = target->parameter("Coefficient")) coefficient->Value = "1";
        }
}

} // namespace kr
