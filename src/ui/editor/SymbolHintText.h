#pragma once

#include "model/ReactionScheme.h"

#include <string>

namespace kr {

// The equation as the hint and the information windows show it: with a biochemical switch
// the first switcher's type wraps it in On(...) or Off(...).
std::string EquationDisplayForm(const TMathematicalEquation& equation);

// The lines of the symbol hint, joined by CR LF.
std::string SymbolHintText(const TReactionScheme& scheme, const TSymbol& symbol);

} // namespace kr
