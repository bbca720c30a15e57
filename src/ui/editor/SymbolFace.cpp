// The geometry and colours of symbol faces: where the buttons of each kind of symbol sit
// and which colour every slot carries.
#include "ui/editor/SymbolFace.h"

#include <algorithm>
#include <array>

namespace kr {

namespace {

constexpr std::array<unsigned, 26> SubstrateColours = {
    0x800080, 0x0CB0E0, 0xBC8F8F, 0x4169E1, 0x8B4513, 0xFA8072, 0x6B8E23, 0xB22222, 0xC0C0C0,
    0x87CEEB, 0x6A5ACD, 0x708090, 0xFFA500, 0xB48246, 0xD2B48C, 0x008080, 0xD8BFD8, 0xFF6347,
    0x40E0D0, 0xEE82EE, 0xF5DEB3, 0xAFEEEE, 0x9ACD32, 0xDDA0DD, 0xDC143C, 0x483D8B};

constexpr std::array<unsigned, 26> ModifierColours = {
    0xDAA520, 0xB97373, 0x4B9898, 0x575BF2, 0xCA5BC1, 0x5CA55C, 0xB98704, 0x61ACC5, 0xF0797C,
    0xAC700B, 0x808000, 0x004080, 0x3E7500, 0xDB6D00, 0x626262, 0x8080C0, 0x004000, 0xBF0060,
    0xBBB201, 0xA1A1A1, 0xBA55D3, 0x9370DB, 0x3CB371, 0xC71585, 0xBDB76B, 0x6495ED};

// Slot numbers are clamped to 0..25, so slot 30 gets the table's last colour and a negative slot
// gets its first.
QColor TableColour(const std::array<unsigned, 26>& table, int k) {
    return RgbColour(table[static_cast<size_t>(std::clamp(k, 0, 25))]);
}

// Left, top and width of the substrate (U, V, W), modifier (Q, R, S) and product (N, O, P)
// buttons of an equation symbol with m substrate and n modifier slots.
struct TSlotLayout {
    int U, V, W, Q, R, S, N, O, P;
    int LabelShift; // the name label moves up by this much
};

// The first three cases use fixed positions. The others are based on the half height h: for m = 2,
// n = 3 and size 60, this gives substrates at (17, 23), modifiers at (17, 38), the product at (37,
// 30) and a label shift of 7.
TSlotLayout EquationLayout(int m, int n, int size) {
    const int h = size / 2;
    const int small = std::min(m, n), large = std::max(m, n);
    if (large <= 1 && small == 0) return {10, 25, 15, 10, 25, 15, 25, 25, 15, 0};
    if (m == 1 && n == 1) return {10, 25, 10, 20, 25, 10, 30, 25, 10, 0};
    if (small == 0 && large == 2) return {10, 25, 10, 10, 25, 10, 30, 25, 10, 0};
    if (small == 0) return {10, h, 10, 10, h, 10, size - 20, h, 10, 0};
    if (large <= 3) return {17, h - 7, 10, 17, h + 8, 10, size - 23, h, 10, 7};
    return {12, h - 7, 10, 12, h + 8, 10, size - 18, h, 10, 7};
}

void AddEquationButtons(const TMathematicalEquation& equation,
                        std::vector<TSymbolButton>& buttons) {
    const int m = static_cast<int>(equation.SubstrateSlots.size());
    const int n = static_cast<int>(equation.ModifierSlots.size());
    const TSlotLayout l = EquationLayout(m, n, equation.SymbolSize);
    // Each slot's button sits 10 units right of the previous one.
    for (int k = 0; k < m; ++k)
        buttons.push_back({{false, ConnectionRole::Substrate, k},
                           QRect(l.U + 10 * k, l.V, l.W, 15),
                           SubstrateSlotColour(k)});
    for (int k = 0; k < n; ++k)
        buttons.push_back({{false, ConnectionRole::Modifier, k},
                           QRect(l.Q + 10 * k, l.R, l.S, 15),
                           ModifierColour(equation.ModifierSlots[static_cast<size_t>(k)], k)});
    const int switchers = static_cast<int>(equation.SwitcherSlots.size());
    // Every switcher button gets the same rectangle, centred at the top of the symbol.
    for (int k = 0; k < switchers; ++k)
        buttons.push_back({{false, ConnectionRole::Switcher, k},
                           QRect(equation.SymbolSize / 2 - 8, 3, 16, 8),
                           SwitcherSlotColour(k),
                           true});
    // The product button is always added last, after the slot buttons.
    buttons.push_back(
        {{false, ConnectionRole::Product, 0}, QRect(l.N, l.O, l.P, 15), ProductColour()});
}

} // namespace

// Reads a 0xRRGGBB value, one byte per channel; any bits above the red byte are ignored.
QColor RgbColour(Colour colour) {
    return QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

QColor LabelColourOn(const QColor& fill) {
    // Perceived brightness of the colour as shown (ITU-R BT.601 weights).
    const double brightness = 0.299 * fill.red() + 0.587 * fill.green() + 0.114 * fill.blue();
    // Pure yellow (255, 255, 0) scores about 226 and gets a black label. Pure red scores about 76
    // and gets a white one.
    return brightness > 150.0 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor SubstrateSlotColour(int k) {
    return TableColour(SubstrateColours, k);
}

QColor ModifierSlotColour(int k) {
    return TableColour(ModifierColours, k);
}

QColor SwitcherSlotColour(int k) {
    // Switcher slot 0 is black; the other slots share the modifier table.
    return k == 0 ? QColor(Qt::black) : ModifierSlotColour(k);
}

QColor ModifierColour(const TModifierSlot& slot, int k) {
    // Inhibitor and activator modifiers have fixed colours; any other type falls back to the
    // slot's table colour.
    if (slot.ModifierType == "Inhibitor") return RgbColour(0x004E98);
    if (slot.ModifierType == "Activator") return RgbColour(0x800000);
    return ModifierSlotColour(k);
}

QColor ProductColour() {
    return RgbColour(0x008000);
}

std::vector<TSymbolButton> SymbolButtons(const TSymbol& symbol) {
    std::vector<TSymbolButton> buttons;
    CollectSymbolButtons(symbol, buttons);
    return buttons;
}

void CollectSymbolButtons(const TSymbol& symbol, std::vector<TSymbolButton>& buttons) {
    // The vector is cleared first, so callers can reuse one vector across symbols. Symbol classes
    // not listed in the switch end up with no buttons.
    buttons.clear();
    switch (symbol.symbolClass()) {
    // Reactants and shortcuts share a single wide substrate button, the only one whose first field
    // is true.
    case SymbolClass::Reactant:
    case SymbolClass::Shortcut:
        buttons.push_back(
            {{true, ConnectionRole::Substrate, 0}, QRect(10, 25, 30, 15), RgbColour(0x3D95FF)});
        break;
    case SymbolClass::MassAction:
        buttons.push_back(
            {{false, ConnectionRole::Substrate, 0}, QRect(10, 25, 15, 15), RgbColour(0x800080)});
        buttons.push_back(
            {{false, ConnectionRole::Product, 0}, QRect(25, 25, 15, 15), ProductColour()});
        break;
    case SymbolClass::MathematicalEquation:
        AddEquationButtons(static_cast<const TMathematicalEquation&>(symbol), buttons);
        break;
    }
}

QRect NameLabelRect(const TSymbol& symbol) {
    // The label is normally centred a little above the middle: size 60 gives top 15. An equation
    // with no slots puts it at 10, and the two-row layouts raise it by their label shift.
    int top = symbol.SymbolSize / 2 - 15;
    if (symbol.symbolClass() == SymbolClass::MathematicalEquation) {
        const auto& equation = static_cast<const TMathematicalEquation&>(symbol);
        const int m = static_cast<int>(equation.SubstrateSlots.size());
        const int n = static_cast<int>(equation.ModifierSlots.size());
        if (m == 0 && n == 0)
            top = 10;
        else
            top -= EquationLayout(m, n, symbol.SymbolSize).LabelShift;
    }
    return QRect(0, top, symbol.SymbolSize, 15);
}

} // namespace kr
