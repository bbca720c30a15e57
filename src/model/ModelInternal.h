#pragma once
// Helpers shared by the model's source files; not part of the model's interface.

#include "model/ReactionScheme.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kr::detail {

// The order of the plain exchange sort: compare entry i with every later entry j and
// swap when name i is greater than name j (byte-wise).
template <class T> void ExchangeSortByName(std::vector<T*>& list) {
    // With distinct names every sort gives the exchange sort's order, in n log n: large
    // schemes must not take quadratic time. Equal names keep the exchange sort's own order.
    std::vector<T*> sorted = list;
    auto byName = [](const T* a, const T* b) { return a->SymbolName < b->SymbolName; };
    std::sort(sorted.begin(), sorted.end(), byName);
    if (std::adjacent_find(sorted.begin(), sorted.end(), [](const T* a, const T* b) {
            return a->SymbolName == b->SymbolName;
        }) == sorted.end()) {
        list = std::move(sorted);
        return;
    }
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (list[i]->SymbolName.compare(list[j]->SymbolName) > 0) std::swap(list[i], list[j]);
}

// Removes every occurrence of `item` from `list`; true when one was there.
template <class T> bool EraseValue(std::vector<T*>& list, const T* item) {
    auto end = std::remove(list.begin(), list.end(), item);
    bool found = end != list.end();
    list.erase(end, list.end());
    return found;
}

template <class T> bool ContainsValue(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

inline bool IsParameterOrCompartment(const TReactant& reactant) {
    return reactant.SymbolType == "Parameter" || reactant.SymbolType == "Compartment";
}

inline bool IsAlgebraic(const TReaction& reaction) {
    return reaction.symbolClass() == SymbolClass::MathematicalEquation &&
           static_cast<const TMathematicalEquation&>(reaction).Kind ==
               EquationKind::AlgebraicEquation;
}

// Clears every reference other layers' symbols hold to `symbol` (shortcut targets and
// defining equations), so that it can be destroyed.
void DropReferencesTo(TReactionScheme& scheme, const TSymbol& symbol);

} // namespace kr::detail
