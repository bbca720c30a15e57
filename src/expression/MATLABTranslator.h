#pragma once

#include <string>
#include <string_view>

namespace kr {

// Translates an IP term into a MATLAB/GNU Octave expression: the operators, functions and
// constants in MATLAB spelling, the indexed references X[n], k[n], t[n] unchanged, the
// parentheses of the source kept. Parentheses are added only where MATLAB would group
// otherwise than the kinetic language (a^b^c becomes a^(b^c)). Raises Error("syntax
// error") when the text is not an IP term.
std::string TranslateIPTermToMATLAB(std::string_view text);

} // namespace kr
