#pragma once

#include <string>
#include <string_view>

namespace kr {

// Translates an IP term into a C expression with the same grouping and value.
// Only indexed references, numbers and keywords are accepted; anything else
// raises Error("syntax error").
std::string TranslateIPTermToC(std::string_view text);

} // namespace kr
