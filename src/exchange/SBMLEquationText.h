#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kr {

class TSBMLComponents;

// The names an imported formula may read, in slot order.
struct TSBMLFormulaNames {
    std::vector<std::string> Substrates; // SA, SB, ...
    std::vector<std::string> Modifiers;  // MA, MB, ...
    std::vector<std::string> Locals;     // local parameter names, "G_" copies included
};

// A formula converted from MathML (with the internal one-character operators) written for
// an equation symbol: substrates and modifiers by their slot names, local parameters by
// name, time as "Time"; then blanks removed and the internal operators written as words.
// A word that names nothing refuses the symbol ("Cannot parse."); a slot name beyond the
// slots ("Critical Error.").
std::string SlotFormula(const std::string& formula, const TSBMLFormulaNames& names,
                        const std::string& symbolName, TSBMLComponents& components);

// A formula of the piecewise form "(value):(condition)" with an optional ":otherwise".
struct TPiecewiseParts {
    std::string Value;
    std::string Condition;
    std::string Otherwise; // empty when there is none
};
std::optional<TPiecewiseParts> SplitPiecewise(const std::string& formula);

// Adds ")" at the end or "(" at the front until the parentheses balance.
std::string BalanceParentheses(std::string text);

// Every whole word `word` of `text` (words end at operators, blanks and parentheses)
// replaced by `replacement`.
std::string ReplaceWord(const std::string& text, const std::string& word,
                        const std::string& replacement);

} // namespace kr
