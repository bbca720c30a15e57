// Creating, deleting and renaming symbols: the naming counters and rules.
#include "model/ReactionScheme.h"

#include "model/ModelInternal.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

// round(size / 2) with halves to even, as the edit area places symbols.
int HalfSize(int size) {
    // std::nearbyint rounds in the current rounding mode, which by default sends halves to even:
    // size 5 gives 2 (2.5 -> 2), size 7 gives 4 (3.5 -> 4).
    return static_cast<int>(std::nearbyint(size / 2.0));
}

// g x round(v / g), halves to even.
int Snap(int value, int gridSize) {
    // A zero or negative grid leaves the value unsnapped.
    if (gridSize <= 0) return value;
    // With grid 10: 15 -> 1.5 -> 2 -> 20, and 25 -> 2.5 -> 2 -> 20.
    return gridSize * static_cast<int>(std::nearbyint(static_cast<double>(value) / gridSize));
}

void Place(TSymbol& symbol, int x, int y, int gridSize) {
    // The corner is the centre minus half the size, then snapped. Size 20 at x = 103 with grid 10
    // gives Left = 90.
    symbol.Left = Snap(x - HalfSize(symbol.SymbolSize), gridSize);
    symbol.Top = Snap(y - HalfSize(symbol.SymbolSize), gridSize);
}

void Append(TLayer& layer, std::unique_ptr<TSymbol> symbol) {
    // LayerName is set here and refreshed each time a derived list is built.
    symbol->LayerName = layer.Name;
    // Ownership moves into the list of the symbol's family: released from the TSymbol pointer and
    // re-owned as a TReactant or TReaction.
    if (symbol->family() == SymbolFamily::Reactant)
        layer.Reactants.emplace_back(static_cast<TReactant*>(symbol.release()));
    else
        layer.Reactions.emplace_back(static_cast<TReaction*>(symbol.release()));
}

} // namespace

void detail::DropReferencesTo(TReactionScheme& scheme, const TSymbol& symbol) {
    // Every layer's reactants are scanned, including this symbol's own layer.
    for (auto& layer : scheme.Layers)
        for (auto& r : layer->Reactants) {
            if (r->symbolClass() == SymbolClass::Shortcut) {
                auto& shortcut = static_cast<TShortcut&>(*r);
                // A shortcut left without a target holds nullptr.
                if (shortcut.Target == &symbol) shortcut.Target = nullptr;
            }
            // A reactant defined by the removed equation becomes an unbound "Variable".
            if (r->DefiningEquation == &symbol) {
                r->DefiningEquation = nullptr;
                r->Bound = false;
                r->ReactantType = "Variable";
            }
        }
}

TSymbol& TReactionScheme::CreateSymbol(TLayer& layer, const TSymbol& templateSymbol, int x, int y,
                                       int gridSize) {
    std::unique_ptr<TSymbol> symbol = CloneSymbol(templateSymbol);
    int* counter = nullptr;
    switch (symbol->symbolClass()) {
    case SymbolClass::Reactant:
        // Each class has its own counter. Creating the 3rd reactant from template "Reactant" tries
        // "Reactant3", and UniqueName turns that into "Reactant3'" if the name is taken.
        counter = &ReactantCounter;
        break;
    case SymbolClass::MassAction:
        counter = &MassActionCounter;
        break;
    case SymbolClass::MathematicalEquation:
        counter = &EquationCounter;
        break;
    case SymbolClass::Shortcut:
        // A shortcut takes its target's name (CreateShortcut); no suffix.
        ++ShortcutCounter;
        break;
    }
    if (counter) {
        symbol->SymbolName = UniqueName(templateSymbol.SymbolName + std::to_string(*counter + 1));
        // The counter grows only after the name is built, so the first symbol of a class gets
        // suffix 1.
        ++*counter;
    }
    Place(*symbol, x, y, gridSize);
    // The reference is taken before the unique_ptr is moved; the object stays where it is once the
    // layer owns it.
    TSymbol& created = *symbol;
    Append(layer, std::move(symbol));
    // A new equation can use global parameters, so the used-globals flags are rebuilt.
    if (created.symbolClass() == SymbolClass::MathematicalEquation) RecomputeUsedGlobals();
    return created;
}

TShortcut& TReactionScheme::CreateShortcut(TLayer& layer, const TSymbol& shortcutTemplate,
                                           TReactant& target, int x, int y, int gridSize) {
    std::unique_ptr<TSymbol> copy = CloneSymbol(shortcutTemplate);
    std::unique_ptr<TShortcut> shortcut;
    if (copy->symbolClass() == SymbolClass::Shortcut) {
        shortcut.reset(static_cast<TShortcut*>(copy.release()));
    } else {
        // A template of another class still gives a shortcut with the template's properties.
        shortcut = std::make_unique<TShortcut>("Shortcut");
        // Only the size and local parameters are copied from a template of another class.
        shortcut->SymbolSize = copy->SymbolSize;
        shortcut->LocalParameters = copy->LocalParameters;
    }
    ++ShortcutCounter;
    // A shortcut carries its target's name, which lets Rename and ShortcutsNamed find it by that
    // name.
    shortcut->SymbolName = target.SymbolName;
    Place(*shortcut, x, y, gridSize);
    TShortcut& created = *shortcut;
    Append(layer, std::move(shortcut));
    // Called with copyValues true, once the shortcut is already in the layer.
    ResolveShortcut(created, true);
    return created;
}

void TReactionScheme::DeleteSymbol(TSymbol& symbol) {
    TLayer* layer = LayerOf(symbol);
    // A symbol found in no layer is left untouched.
    if (!layer) return;
    if (symbol.family() == SymbolFamily::Reaction)
        ClearConnections(static_cast<TReaction&>(symbol));
    else
        RemoveConnectionsTo(symbol);
    // References are cleared before the erase below destroys the symbol, so no shortcut target or
    // DefiningEquation is left pointing at it.
    detail::DropReferencesTo(*this, symbol);
    if (symbol.family() == SymbolFamily::Reactant) {
        auto& list = layer->Reactants;
        // Erasing the owning unique_ptr destroys the symbol; `symbol` must not be used afterwards.
        // LayerOf found it in this list, so the iterator is valid.
        list.erase(std::find_if(list.begin(), list.end(),
                                [&](const auto& r) { return r.get() == &symbol; }));
    } else {
        auto& list = layer->Reactions;
        list.erase(std::find_if(list.begin(), list.end(),
                                [&](const auto& r) { return r.get() == &symbol; }));
        // This runs after the erase, so the deleted reaction's globals no longer count.
        RecomputeUsedGlobals();
    }
}

void TReactionScheme::Rename(TSymbol& symbol, const std::string& newName) {
    if (newName.empty())
        throw Error(std::string("\r\n") + "Symbol Name" + " is an incorrect value." + "\t");
    const std::string oldName = symbol.SymbolName;
    // Renaming to the same name does nothing and does not touch the shortcuts.
    if (newName == oldName) return;
    if (symbol.symbolClass() == SymbolClass::Shortcut) {
        // The editor never renames a shortcut (its name row is read-only); a direct call
        // only re-points it to the target of the new name.
        auto& shortcut = static_cast<TShortcut&>(symbol);
        shortcut.SymbolName = newName;
        // FindTarget gives nullptr when no non-shortcut reactant has the new name.
        shortcut.Target = FindTarget(newName);
        return;
    }
    // IsNameFree ignores shortcuts, so a name held only by shortcuts is accepted.
    if (!IsNameFree(newName))
        throw Error("\r\nThe symbol name [" + newName + "] has already used." + "\t");
    symbol.SymbolName = newName;
    // Shortcuts follow the rename only for plain reactants whose new name has no ':'.
    if (symbol.symbolClass() != SymbolClass::Reactant || newName.find(':') != std::string::npos)
        return;
    const auto& reactant = static_cast<const TReactant&>(symbol);
    // Only shortcuts with the old name and the same Compartment are renamed. Their Target pointers
    // stay as they were.
    for (auto& layer : Layers)
        for (auto& r : layer->Reactants)
            if (r->symbolClass() == SymbolClass::Shortcut && r->SymbolName == oldName &&
                r->Compartment == reactant.Compartment)
                r->SymbolName = newName;
}

} // namespace kr
