#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kr::petab {

// Translates a formula of a PEtab table (infix with +, -, *, /, ^, comparisons, &&, ||,
// !, and the functions exp, log, ln, log2, log10, sqrt, abs, pow, sin, cos, tan, arcsin,
// arccos, arctan, floor, ceil) into the program's expression language, every identifier
// replaced by X[index] as `resolve` gives it (nothing: an unknown id). Raises Error
// naming what cannot be translated.
std::string TranslateFormula(std::string_view formula,
                             const std::function<std::optional<int>(const std::string&)>& resolve);

// Every identifier a formula names (function names left out), in order of first use.
std::vector<std::string> FormulaIdentifiers(std::string_view formula);

} // namespace kr::petab
