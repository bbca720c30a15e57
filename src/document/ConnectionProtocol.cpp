/*
 * Keeps the one pending click of a connection. On the matching click of the other family, it
 * connects the pair through the scheme inside an undo snapshot. EffectiveSlot normalizes slots
 * before they are stored or compared, so the marks and the connections agree.
 */
#include "document/ConnectionProtocol.h"

#include "document/OpenDocument.h"

namespace kr {

namespace {

// Mass action has one substrate and one product button, whatever the slot.
int EffectiveSlot(const TReaction& reaction, ConnectionRole role, int slot) {
    // Slot 2 of an equation-defined substrate stays 2; any product slot, and any slot of mass
    // action, becomes 0.
    return reaction.symbolClass() == SymbolClass::MassAction || role == ConnectionRole::Product
               ? 0
               : slot;
}

} // namespace

TConnectionProtocol::Outcome TConnectionProtocol::PressReactant(TReactant& reactant) {
    // A second reactant click does not replace the pending one.
    if (reactant_) return Outcome::Ignored;
    if (reaction_) return Connect(reactant, *reaction_, role_, slot_);
    reactant_ = &reactant;
    return Outcome::Pending;
}

TConnectionProtocol::Outcome TConnectionProtocol::PressRole(TReaction& reaction,
                                                            ConnectionRole role, int slot) {
    if (reaction_) return Outcome::Ignored;
    slot = EffectiveSlot(reaction, role, slot);
    if (reactant_) return Connect(*reactant_, reaction, role, slot);
    reaction_ = &reaction;
    role_ = role;
    slot_ = slot;
    return Outcome::Pending;
}

TConnectionProtocol::Outcome TConnectionProtocol::Connect(TReactant& reactant, TReaction& reaction,
                                                          ConnectionRole role, int slot) {
    // Cleared first, so the pending click is gone whether the scheme connects the pair or refuses
    // it.
    Cancel();
    TReactionScheme& scheme = document_.Scheme();
    TEditorView view;
    // The index of the layer holding the reaction, stored with the snapshot, or -1 when the
    // reaction is on no layer of the scheme.
    view.ActivePage = -1;
    if (const TLayer* layer = scheme.LayerOf(reaction))
        for (size_t i = 0; i < scheme.Layers.size(); ++i)
            if (scheme.Layers[i].get() == layer) view.ActivePage = static_cast<int>(i);
    // Read before the snapshot, which marks the document modified, so that a refusal can restore
    // the earlier flag.
    const bool wasModified = document_.Modified();
    const bool snapshot = document_.TakeSnapshot(view);
    if (scheme.Connect(reactant, reaction, role, slot)) return Outcome::Connected;
    // Only a snapshot that was actually taken is dropped.
    if (snapshot) document_.DropSnapshot(wasModified);
    return Outcome::Refused;
}

void TConnectionProtocol::Cancel() {
    reactant_ = nullptr;
    reaction_ = nullptr;
    role_ = ConnectionRole::Substrate;
    slot_ = 0;
}

void TConnectionProtocol::SymbolDeleted(const TSymbol& symbol) {
    // Compared as TSymbol pointers, because reactant_ and reaction_ have different types.
    if (static_cast<const TSymbol*>(reactant_) == &symbol ||
        static_cast<const TSymbol*>(reaction_) == &symbol)
        Cancel();
}

TSymbol* TConnectionProtocol::PendingSymbol() const {
    if (reactant_) return reactant_;
    return reaction_;
}

bool TConnectionProtocol::Marked(const TReaction& reaction, ConnectionRole role, int slot) const {
    // The given slot is normalized the same way as the stored one, so a product button with any
    // slot matches.
    return reaction_ == &reaction && role_ == role && slot_ == EffectiveSlot(reaction, role, slot);
}

} // namespace kr
