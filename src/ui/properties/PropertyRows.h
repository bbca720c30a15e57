#pragma once

#include "model/ReactionScheme.h"

#include <string>
#include <vector>

namespace kr {

// How the value cell of a property-sheet row is edited.
enum class TPropertyEditor { Text, ReactantType, Compartment, Inverse, SignalGenerator };

// One row of a property sheet below the header: what it shows and how it may change.
struct TPropertyRow {
    std::string Title;
    std::string Value; // also the initial text, put back after a refused value
    bool AllowMinus = false;
    bool Editable = true;
    bool Hidden = false;
    TPropertyEditor Editor = TPropertyEditor::Text;
    int Parameter = -1; // index of the local parameter the row shows, or -1
};

// The rows of a symbol's property sheet, from "Symbol Name" on. A shortcut is resolved
// first and shows its target's value, reactant type and compartment.
std::vector<TPropertyRow> BuildPropertyRows(const TReactionScheme& scheme, TSymbol& symbol);

// The editor kind of a row title ("Reactant Type", "Compartment", "Inverse" get lists).
TPropertyEditor EditorOfTitle(const std::string& title);

// The names of the compartment symbols, in name order.
std::vector<std::string> CompartmentNames(const TReactionScheme& scheme);

// Stores one accepted row in the symbol: renames it (raising Error when the name is
// refused), sets the local parameter, the reactant type or the compartment. Returns whether
// anything changed. A shortcut without a target takes nothing.
bool ApplyPropertyRow(TReactionScheme& scheme, TSymbol& symbol, const TPropertyRow& row,
                      const std::string& text);

} // namespace kr
