#pragma once

#include "document/LibraryValidation.h"
#include "model/Symbol.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace kr {

// The side of a definition's symbol from its slot counts; algebraic equations and events
// have no substrates.
int DefinitionSymbolSize(EquationKind library, int substrates, int modifiers);

// Fills an empty SymbolData element with an accepted definition: local parameters in the
// order collected by the check, every slot empty, no products.
void BuildDefinition(pugi::xml_node symbolData, const TDefinitionFields& fields,
                     const std::vector<std::string>& localParameters);

// The dialog fields of "Modify" for a stored definition.
TDefinitionFields FieldsFromDefinition(EquationKind library, const pugi::xml_node& definition);

// The dialog fields of "Add ... Library" for a placed equation symbol of kind ReactionStep,
// AlgebraicEquation or Event: a new definition named like the symbol's type. A symbol with
// switchers has its equation written in switch notation. Raises Error for other kinds.
TDefinitionFields FieldsFromSymbol(const TMathematicalEquation& symbol);

} // namespace kr
