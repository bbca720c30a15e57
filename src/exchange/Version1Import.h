#pragma once

#include "document/Document.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// The byte every byte of a version-1 document line was combined with (XOR). The value the
// old program used is not known to us; with 0 a file is read as plain text. Put the right
// value here when it is known.
inline constexpr unsigned char Version1DocumentKey = 0x00;

inline constexpr const char* Version1ImportFailed = "\r\nFile I/O error.\t";

// The fields of one unscrambled line: separated by commas or blanks; a field in double
// quotes may hold both, a doubled quote standing for one. Raises Error on an unclosed quote.
std::vector<std::string> SplitVersion1Fields(std::string_view line);

// Converts the text of a version-1 document into a reaction scheme document (older element
// names, readable layout). `layerName` is the stored name of its one layer. Raises Error
// on a missing field or a count or position that is not a number.
// Texts that are not UTF-8 are read in a Windows code page (LegacyCodePage). What the import
// changes or cannot carry over (the code page taken, signals that cannot run) is added to
// `warnings`. A file without records raises Error too.
std::string ConvertVersion1Document(std::string_view fileText, const std::string& layerName,
                                    unsigned char key = Version1DocumentKey,
                                    std::vector<std::string>* warnings = nullptr);

// The layer name of a version-1 file: the file name without its four-character extension
// ("Layer 1" when nothing is left).
std::string Version1LayerName(const std::filesystem::path& path);

// Reads a version-1 document into `scheme` (reset first) through the document reader.
// On any failure the user is told "File I/O error." (or the reader's own message), the
// scheme is left as a new scheme, `cause` says why and false is returned. The warnings of
// the conversion are told in one message.
bool ImportVersion1Document(TReactionScheme& scheme, const std::filesystem::path& path,
                            const TDocumentContext& context,
                            TNumericalSettings* numerical = nullptr, std::string* cause = nullptr);

// The legacy-names import: reads a current document with the numbered names S1..S9,
// M1..M9, G1..G9 and V1..Vn in equations converted.
TDocumentReadResult ReadDocumentWithLegacyNames(TReactionScheme& scheme,
                                                const std::filesystem::path& path,
                                                TDocumentContext context);

} // namespace kr
