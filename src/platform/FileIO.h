#pragma once

#include <filesystem>
#include <string>

namespace kr {

// Reads a whole file; raises Error when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

// Writes a whole file through a temporary file in the same folder that is then
// renamed over the target, so a failed write never destroys the previous file.
// Raises Error on failure.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& content);

} // namespace kr
