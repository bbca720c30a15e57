#pragma once

#include <string>
#include <vector>

namespace kr {

// One named stream of a compound document.
struct TCompoundStream {
    std::string Name; // ASCII, at most 31 characters
    std::string Data;
};

// The bytes of a compound document (the container of .xls files, version 3 with 512-byte
// sectors) holding the given streams in its root storage. Streams shorter than 4096 bytes
// go into the mini stream, as readers expect.
std::string BuildCompoundDocument(const std::vector<TCompoundStream>& streams);

} // namespace kr
