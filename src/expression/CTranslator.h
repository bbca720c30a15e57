#pragma once

#include <string>
#include <string_view>

namespace kr {

// Translates an IP term into a C expression with the same grouping and value.
// Only indexed references, numbers and keywords are accepted; anything else
// raises Error("syntax error").
std::string TranslateIPTermToC(std::string_view text);

// True when the translation can write `name` as a name: a reference letter (X, k, t), an
// operand (PI, randu, randg), a function of the C text of an operation or the cast it
// writes ("double").
bool IsCTranslationName(std::string_view name);

} // namespace kr
