#pragma once

#include "analyses/CompilerModelSource.h"
#include "analyses/ModelRun.h"
#include "cli/Commands.h"
#include "cli/RunOptions.h"
#include "platform/Folders.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kr::cli {

// Ctrl+C or SIGTERM ends a running compiler and asks the running analysis to stop (a
// second one ends the program, removing its temporary files and work folders).
std::atomic<bool>& InstallAbortOnInterrupt();
// The flag that InstallAbortOnInterrupt's handlers raise, without installing them.
const std::atomic<bool>& InterruptFlag();

// Makes the compiled-model source of each worker: the model is compiled once, into a
// private folder removed when this object goes (or when the program is stopped), and every
// worker loads those libraries; or nothing when the model runs interpreted. Raises
// AbortError once the user asked to stop.
class TWorkerSources {
public:
    TWorkerSources(const TRunOptions& options, Interaction& ui);
    ~TWorkerSources();
    TCompiledSourceFactory Factory();
    // How many times the compiler ran.
    int Builds() const { return shared_ ? shared_->Builds() : 0; }

private:
    std::optional<TCliSettings> settings_;
    std::unique_ptr<TSharedCompilerModelSource> shared_;
    std::atomic<bool> failureReported_{false};
};

// Parses "--jobs N" (N >= 1; 0 or absent: every core). Removes the option from `args`.
// Prints the reason and returns nothing for a bad value.
std::optional<int> TakeJobsOption(Arguments& args, const char* usage);

// Takes "NAME VALUE" pairs of one option out of `args`, in order. Returns false after
// printing the reason when an option has no value.
bool TakeOption(Arguments& args, const std::string& name, std::vector<std::string>& values,
                const char* usage);

// Reads the last value of --part, "K/N" with 1 <= K <= N, into k and n (left as they are
// without one). Returns false after printing the reason for a bad value.
bool TakePartOption(const std::vector<std::string>& values, const char* usage, int& k, int& n);

// The first item of slice k of n of `count` items; slice k ends where slice k + 1 starts.
int SliceStart(int k, int n, int count);

// Prints "kinorax-cli: message" and the usage; returns 2.
int UsageError(const std::string& message, const char* usage);

} // namespace kr::cli
