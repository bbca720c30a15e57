#pragma once

#include "model/Symbol.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

namespace kr {

// What a button of a symbol stands for: the connect button of a reactant-family symbol or
// one role slot of a reaction-family symbol.
struct TButtonRole {
    bool Connect = false; // the reactant-family connect button
    ConnectionRole Role = ConnectionRole::Substrate;
    int Slot = 0;

    bool operator==(const TButtonRole&) const = default;
};

// One button on a symbol face; the rectangle is relative to the symbol's top-left corner.
struct TSymbolButton {
    TButtonRole Role;
    QRect Rect;
    QColor Colour;
    bool Small = false; // the switcher buttons carry a 6-point text
};

// Colours of slot k (0-based) of the three slot kinds; slots past the tables repeat the
// last colour.
QColor SubstrateSlotColour(int k);
QColor ModifierSlotColour(int k);
QColor SwitcherSlotColour(int k);
// Colour of a modifier slot's button and line: the modifier type decides first.
QColor ModifierColour(const TModifierSlot& slot, int k);
QColor ProductColour();
QColor RgbColour(Colour colour);
// Black or white, whichever reads better on `fill` (a light fill such as the yellow of a
// compartment takes black).
QColor LabelColourOn(const QColor& fill);

// The buttons of a symbol face, in drawing order.
std::vector<TSymbolButton> SymbolButtons(const TSymbol& symbol);
// The same into `buttons` (cleared first), reusing its storage.
void CollectSymbolButtons(const TSymbol& symbol, std::vector<TSymbolButton>& buttons);

// The name label's rectangle relative to the symbol's top-left corner.
QRect NameLabelRect(const TSymbol& symbol);

} // namespace kr
