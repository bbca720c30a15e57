#pragma once

#include "model/ReactionScheme.h"

#include <pugixml.hpp>

#include <string>

namespace kr {

// The templates of the standard symbols document and the definitions of the reaction
// step, algebraic equation and event libraries, as stored SymbolData elements.
// Implemented by the libraries; the document reader uses it for equation kinds, the
// load check and the shortcuts that merging creates.
class TLibraryDefinitions : public TSymbolTypeDirectory {
public:
    // The first SymbolData of `symbolType` in the standard symbols document, or an empty node.
    virtual pugi::xml_node StandardTemplate(const std::string& symbolType) const = 0;
    // The SymbolData of `symbolType` in the library of `library` (ReactionStep,
    // AlgebraicEquation or Event), or an empty node.
    virtual pugi::xml_node Definition(EquationKind library,
                                      const std::string& symbolType) const = 0;

    bool InStandardSymbols(const std::string& symbolType) const override {
        return !StandardTemplate(symbolType).empty();
    }
    bool InLibrary(EquationKind library, const std::string& symbolType) const override {
        return !Definition(library, symbolType).empty();
    }
};

} // namespace kr
