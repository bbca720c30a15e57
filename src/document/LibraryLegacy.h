#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

struct Folders;

// The byte every character of a legacy "UserDef.rtl" line was combined with (XOR). The
// value the old program used is not known to us; with 0 a file is read as plain text.
inline constexpr unsigned char LegacyUserDefinitionMask = 0x00;

inline constexpr const char* LegacyConversionFailed = "\r\nFile I/O error.\t";

// Where the legacy user definitions are looked for: "UserDef.rtl" in the folder "KINORAX"
// of the user's configuration folder.
std::filesystem::path LegacyUserDefinitionsPath(const Folders& folders);

// Turns a legacy user definition file (one definition per line, comma-separated fields)
// into a reaction step library document with one layer "User Defined Symbols", its entries
// sorted by SymbolType. Raises Error on a line that does not hold a definition.
std::string ConvertLegacyUserDefinitions(std::string_view fileText,
                                         unsigned char mask = LegacyUserDefinitionMask);

// The comma-separated fields of one line; a field in double quotes may hold commas, and
// a doubled quote inside it stands for one. Raises Error on an unterminated quote.
std::vector<std::string> SplitLegacyFields(std::string_view line);

} // namespace kr
