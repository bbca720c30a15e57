#pragma once

#include "model/ReactionScheme.h"

namespace kr {

class TOpenDocument;

// The two clicks that connect a reactant-family symbol with a role of a reaction-family
// symbol. At most one click is pending: the connect button of a reactant, or one role
// button (role and slot) of a reaction; that button shows "*". A click on a button of the
// other family connects the pair (TReactionScheme::Connect) and clears the pending click;
// clicks on buttons of the pending family are ignored. A connection the rules refuse
// changes nothing and shows no message.
//
// Every connection takes an undo snapshot first and marks the document modified; when the
// rules refuse the pair the snapshot is taken back and the modified flag restored.
class TConnectionProtocol {
public:
    enum class Outcome {
        Ignored,   // a button of the pending family: nothing changes
        Pending,   // the first click is now pending
        Connected, // the pair was connected or disconnected
        Refused,   // the rules refused the pair; the pending click is cleared all the same
    };

    explicit TConnectionProtocol(TOpenDocument& document) : document_(document) {}

    // The connect button of a reactant-family symbol.
    Outcome PressReactant(TReactant& reactant);
    // A role button of a reaction-family symbol; `slot` is the 0-based substrate, modifier
    // or switcher slot of an equation-defined symbol (ignored for products and mass action).
    Outcome PressRole(TReaction& reaction, ConnectionRole role, int slot = 0);

    // A right click, leaving the layer, another editor mode: the pending click is dropped.
    void Cancel();
    // Before `symbol` is deleted: drops the pending click when it is on that symbol.
    void SymbolDeleted(const TSymbol& symbol);

    bool IsPending() const { return reactant_ || reaction_; }
    bool ReactantPending() const { return reactant_ != nullptr; }
    bool ReactionPending() const { return reaction_ != nullptr; }
    // The symbol whose button is pending (start of the connection line), or null.
    TSymbol* PendingSymbol() const;

    // The "*" marks: the connect button of `reactant`, and a role button of `reaction`.
    bool Marked(const TReactant& reactant) const { return reactant_ == &reactant; }
    bool Marked(const TReaction& reaction, ConnectionRole role, int slot = 0) const;

private:
    Outcome Connect(TReactant& reactant, TReaction& reaction, ConnectionRole role, int slot);

    TOpenDocument& document_;
    TReactant* reactant_ = nullptr;
    TReaction* reaction_ = nullptr;
    ConnectionRole role_ = ConnectionRole::Substrate;
    int slot_ = 0;
};

} // namespace kr
