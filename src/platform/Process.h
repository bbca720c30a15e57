#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kr {

// A request to end a running program early, raised from any thread: RunProcess then kills
// the program with its process group. Raised once, it stays raised.
class TProcessStop {
public:
    TProcessStop();
    ~TProcessStop();
    TProcessStop(const TProcessStop&) = delete;
    TProcessStop& operator=(const TProcessStop&) = delete;
    void Raise();
    bool Raised() const;
    int Descriptor() const { return fd_; } // readable once raised

private:
    int fd_ = -1;
};

struct ProcessResult {
    bool started = false;  // false: the program could not be started at all
    bool stopped = false;  // ended (or never started) because the stop was raised
    int exitCode = -1;     // -1 when it was ended by a signal
    bool timedOut = false; // stopped because it ran past its time limit
    std::string output;    // standard output and standard error together (the first 64 KiB)

    bool succeeded() const { return started && exitCode == 0; }
};

// Runs `arguments[0]`, an absolute path, with the arguments as given (no shell,
// no search of PATH) in `folder`, with standard input from /dev/null and its
// output captured, and waits until it has finished. With a time limit, a program
// still running when it has passed is killed together with every process it started
// (it runs in a process group of its own), and the result says so; so is one running
// when `stop` is raised. The program inherits the calling thread's scheduling priority.
ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder,
                         std::optional<std::chrono::milliseconds> timeLimit = std::nullopt,
                         const TProcessStop* stop = nullptr);

// Starts `arguments[0]`, an absolute path, with the arguments as given (no shell) as a process
// that outlives this one and is nobody's child to wait for: started through an intermediate
// process that ends at once, in a session of its own (no terminal, so the terminal's signals
// and its closing do not reach it), with standard input, output and error on /dev/null, no
// other open files of this process, default signal handling, "/" as its folder and a
// scheduling priority no higher than `niceness`. True when the program was started.
bool StartDetached(const std::vector<std::string>& arguments, int niceness);

} // namespace kr
