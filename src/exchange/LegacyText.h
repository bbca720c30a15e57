#pragma once

#include <string>
#include <string_view>

namespace kr {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

// The Windows code page texts of an older document were written in: null for valid UTF-8;
// "CP932" (Japanese, Shift_JIS) when the text reads as it and holds a double-byte
// character; otherwise "CP1252" (Western).
const char* LegacyCodePage(std::string_view text);

// The text in UTF-8 from the given code page (null: the text itself). Bytes CP1252 leaves
// unassigned read as Latin-1; a sequence CP932 does not know becomes U+FFFD.
std::string LegacyTextToUtf8(std::string_view text, const char* codePage);

} // namespace kr
