#pragma once

#include "model/Symbol.h"

#include <memory>
#include <string>
#include <vector>

namespace kr {

// A page of the edit area. Owns its symbols in two lists kept in placement/load order.
class TLayer {
public:
    explicit TLayer(std::string name) : Name(std::move(name)) {}

    std::string Name;
    std::vector<std::unique_ptr<TReactant>> Reactants; // TReactant and TShortcut
    std::vector<std::unique_ptr<TReaction>> Reactions; // TMassAction and TMathematicalEquation

    size_t symbolCount() const { return Reactants.size() + Reactions.size(); }
};

} // namespace kr
