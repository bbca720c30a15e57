#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kr {

struct ProcessResult {
    bool started = false;  // false: the program could not be started at all
    int exitCode = -1;     // -1 when it was ended by a signal
    bool timedOut = false; // stopped because it ran past its time limit
    std::string output;    // standard output and standard error together (the first 64 KiB)

    bool succeeded() const { return started && exitCode == 0; }
};

// Runs `arguments[0]`, an absolute path, with the arguments as given (no shell,
// no search of PATH) in `folder`, with standard input from /dev/null and its
// output captured, and waits until it has finished. With a time limit, a program
// still running when it has passed is killed together with every process it started
// (it runs in a process group of its own), and the result says so.
ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder,
                         std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

} // namespace kr
