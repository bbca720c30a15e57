/*
 * Gives the analysis commands their shared pieces: a stop flag raised by SIGINT and SIGTERM
 * handlers, compiled-model sources for each worker drawn from one shared build, and parsing of the
 * --jobs, --part and repeated options. The factory reads the same atomic flag each time a worker
 * asks for a source. Once a stop was asked, new workers get AbortError instead of a source. The
 * factory's lambda captures this, so TWorkerSources must outlive every use of the factory.
 * TakeOption pulls an option's values out of the argument list first; TakePartOption and
 * SliceStart then turn the last --part value into a slice of items.
 */
#include "cli/AnalysisSupport.h"

#include "analyses/CompilerModelSource.h"
#include "analyses/ParallelRuns.h"
#include "platform/Errors.h"
#include "platform/InterruptCleanup.h"
#include "platform/NumberFormat.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace kr::cli {

namespace {

// Set by the first signal and never cleared in this file; atomic because a signal handler writes
// it while other code reads it.
std::atomic<bool> interrupted{false};

// The first signal ends a running compiler and asks the analysis to stop; a second one
// ends the program at once, without leaving a temporary file or work folder behind.
extern "C" void OnInterrupt(int) {
    // exchange returns the previous value, so only a call that finds the flag already raised takes
    // this branch; the first call only kills the process groups.
    if (interrupted.exchange(true)) {
        interrupt_cleanup::CleanUpAfterInterrupt();
        // 130 is 128 plus SIGINT's number 2, the usual status of a program ended by Ctrl+C; _Exit
        // runs no atexit handlers or static destructors from inside the handler.
        std::_Exit(130);
    }
    interrupt_cleanup::KillProcessGroups();
}

// A worker's compiled source that says, once for all workers, when the shared build could
// not be made and the analysis runs through the interpreter.
class TReportingSource : public TCompiledModelSource {
public:
    // reported is the failureReported_ flag of the TWorkerSources that made this source, so that
    // object must outlive it.
    TReportingSource(std::unique_ptr<TCompiledModelSource> source, std::atomic<bool>& reported)
        : source_(std::move(source)), reported_(reported) {}
    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter) override {
        auto functions = source_->Load(dataset, interpreter);
        const TCompileReport report = source_->LastCompile();
        // exchange lets only the first worker whose load finds a failed build print it; every
        // later worker stays silent, and the loaded functions are passed on either way.
        if (report.Failed() && !reported_.exchange(true)) ReportFailure(report);
        return functions;
    }
    TCompileReport LastCompile() const override { return source_->LastCompile(); }
    void EndBuild() override { source_->EndBuild(); }

private:
    std::unique_ptr<TCompiledModelSource> source_;
    std::atomic<bool>& reported_;
};

} // namespace

const std::atomic<bool>& InterruptFlag() {
    return interrupted;
}

// Returning the flag lets a caller hand it on as an abort pointer, as the estimate command does
// with its job.
std::atomic<bool>& InstallAbortOnInterrupt() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    return interrupted;
}

// shared_ stays empty, and Factory returns an empty factory, when Compile is explicitly false,
// when the settings cannot be loaded, or when UseCompilerAsAsked leaves UseCompiler off.
TWorkerSources::TWorkerSources(const TRunOptions& run, Interaction& ui) {
    if (run.Compile == false) return;
    settings_ = LoadCliSettings(ui);
    if (!settings_) return;
    TOptions& options = *settings_->Options;
    UseCompilerAsAsked(run, options);
    if (!options.UseCompiler) {
        // Dropping the settings as well keeps the rule that shared_ is set only together with
        // settings_.
        settings_.reset();
        return;
    }
    // The private folder under the temporary folder keeps parallel array jobs on one
    // machine apart.
    shared_ = std::make_unique<TSharedCompilerModelSource>(options, settings_->Paths.temporary,
                                                           CompileSetupFor(run, *settings_));
}

TWorkerSources::~TWorkerSources() = default;

TCompiledSourceFactory TWorkerSources::Factory() {
    // An empty TCompiledSourceFactory stands for the case with no shared build.
    if (!shared_) return {};
    return [this](int) -> std::unique_ptr<TCompiledModelSource> {
        // Checked each time a worker asks for a source, so after a stop was asked no new worker
        // starts.
        if (interrupted) throw AbortError("Calculation has been aborted !!");
        return std::make_unique<TReportingSource>(shared_->Worker(), failureReported_);
    };
}

// Only the last --part counts. "3/8" splits at the slash into 3 and 8, which pass 1 <= 3 <= 8 <=
// 1000000. "0/4" and "5/4" fail the range, and "3" (no slash) leaves a and b empty and is refused.
// After these checks both values fit in int.
bool TakePartOption(const std::vector<std::string>& values, const char* usage, int& k, int& n) {
    if (values.empty()) return true;
    const std::string& text = values.back();
    size_t slash = text.find('/');
    std::optional<long long> a, b;
    if (slash != std::string::npos)
        a = ParseInteger(text.substr(0, slash)), b = ParseInteger(text.substr(slash + 1));
    if (!a || !b || *b < 1 || *b > 1000000 || *a < 1 || *a > *b) {
        UsageError("invalid value '" + text + "' for --part (K/N, 1 <= K <= N)", usage);
        return false;
    }
    k = static_cast<int>(*a);
    n = static_cast<int>(*b);
    return true;
}

// The product is taken in long long so (k - 1) * count cannot overflow int, and the floor division
// spreads the items evenly. For count 10 and n 3 the slices start at 0, 3 and 6, and SliceStart(4,
// 3, 10) gives 10, so the sizes are 3, 3 and 4.
int SliceStart(int k, int n, int count) {
    return static_cast<int>(static_cast<long long>(k - 1) * count / n);
}

// Returning 2, the exit code for bad usage, lets a command write return UsageError(...).
int UsageError(const std::string& message, const char* usage) {
    std::cerr << "kinorax-cli: " << message << "\n" << usage << "\n";
    return 2;
}

// The last --jobs wins. Both 0 and no --jobs mean DefaultWorkerCount(), and a negative value or
// one above 4096 is refused. When TakeOption fails it has already printed the reason.
std::optional<int> TakeJobsOption(Arguments& args, const char* usage) {
    std::vector<std::string> values;
    if (!TakeOption(args, "--jobs", values, usage)) return std::nullopt;
    if (values.empty()) return DefaultWorkerCount();
    auto n = ParseInteger(values.back());
    if (!n || *n < 0 || *n > 4096) {
        UsageError("invalid value '" + values.back() + "' for --jobs", usage);
        return std::nullopt;
    }
    return *n == 0 ? DefaultWorkerCount() : static_cast<int>(*n);
}

// Builds a new list without any NAME VALUE pair and appends the values to whatever `values`
// already holds. The word after NAME is taken even when it looks like an option, so "--jobs
// --quiet" gives "--quiet". When NAME is the last word, the function returns before the
// reassignment, so `args` is left unchanged.
bool TakeOption(Arguments& args, const std::string& name, std::vector<std::string>& values,
                const char* usage) {
    Arguments rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) {
            UsageError("option " + name + " needs a value", usage);
            return false;
        }
        values.push_back(args[++i]);
    }
    args = std::move(rest);
    return true;
}

} // namespace kr::cli
