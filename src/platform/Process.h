#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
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
// when `stop` is raised. The program inherits the calling thread's scheduling priority, and
// this program's environment, with TMPDIR set to `temporaries` when that is given.
ProcessResult RunProcess(const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder,
                         std::optional<std::chrono::milliseconds> timeLimit = std::nullopt,
                         const TProcessStop* stop = nullptr,
                         const std::filesystem::path& temporaries = {});

// Starts `arguments[0]`, an absolute path, with the arguments as given (no shell) as a program
// that may outlive this one: a child leading a session of its own (no terminal, so the
// terminal's signals and its closing do not reach it), with standard input, output and error on
// /dev/null, `keep` (when not negative) as its descriptor 3 and no other open files of this
// process, default signal handling and "/" as its folder. Spawned without copying this process
// (the caller waits only until the program is executed, so the program lowers its own priority:
// a child at idle priority before that would hold the caller up on a busy machine). The process
// id, or -1 when the program could not be started; the caller reaps it (ReapInBackground)
// unless it ends first.
pid_t StartBackground(const std::vector<std::string>& arguments, int keep = -1);

// Waits for the child `pid` on a thread of its own, so that it leaves no zombie whenever it ends.
void ReapInBackground(pid_t pid);

// The calling thread, and the programs it starts from then on, run only when a processor is
// otherwise idle: the idle scheduling class, and the lowest ordinary priority for a system that
// refuses that class.
void RunAtIdlePriority();

} // namespace kr
