#pragma once

#include "model/ReactionScheme.h"

#include <pugixml.hpp>

#include <memory>
#include <unordered_set>
#include <vector>

namespace kr {

struct TSymbolWriteOptions {
    // Compartment elements are written only when the scheme has a "Compartment" symbol.
    bool WriteCompartment = false;
    // The symbols of this write. A connection to any other symbol is written as SymbolID 0.
    const std::unordered_set<const TSymbol*>* Written = nullptr;
};

// Writes a symbol's attributes and child elements into an empty SymbolData element.
// Connections are written by the SymbolIDs the connected symbols hold.
void WriteSymbolData(const TSymbol& symbol, pugi::xml_node symbolData,
                     const TSymbolWriteOptions& options);

struct TSymbolReadOptions {
    const TSymbolTypeDirectory* Directory = nullptr; // decides equation kinds; may be null
    bool ConvertLegacyNames = false;                 // S1 -> SA and V1 -> local names first
};

// Builds a symbol from a SymbolData element, without its connections. Equations are
// encoded. Raises Error on a malformed element or an equation that cannot be encoded.
std::unique_ptr<TSymbol> ReadSymbolData(const pugi::xml_node& symbolData,
                                        const TSymbolReadOptions& options);

// Checks the value of a stored kinetic parameter (`element` names its element in
// messages): "unknown", "NAN", "INF" and "-INF" and texts that are not numbers pass (the
// run deals with them), a number too large for a double does not, nor a negative one
// where AllowMinusQuantity is false. Raises Error naming the parameter and attribute.
void CheckStoredValue(const TKineticVariable& parameter, const char* element);

// Connects a reaction read from `symbolData` to the symbols among `candidates` whose
// SymbolID the stored references name; references to no candidate are dropped, each named
// in `dropped` when given. Products of an algebraic equation are bound to it.
void ResolveConnections(TReactionScheme& scheme, TReaction& reaction,
                        const pugi::xml_node& symbolData, const std::vector<TReactant*>& candidates,
                        std::vector<std::string>* dropped = nullptr);

} // namespace kr
