#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kr {

struct ProcessResult {
    bool started = false; // false: the program could not be started at all
    int exitCode = -1;    // -1 when it was ended by a signal
    std::string output;   // standard output and standard error together (the first 64 KiB)

    bool succeeded() const { return started && exitCode == 0; }
};

// Runs `arguments[0]`, an absolute path, with the arguments as given (no shell,
// no search of PATH) in `folder`, with standard input from /dev/null and its
// output captured, and waits until it has finished.
ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder);

} // namespace kr
