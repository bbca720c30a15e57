#pragma once

#include "analyses/TimeCourse.h"
#include "engine/CodeGenerator.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>

namespace kr {

class Interaction;
class TCompiledModelCache;
class TModelBuild;
class TOptions;

// Whether a run waits for the compiler. `Never`: a model not in the cache starts
// interpreted while it is built beside the run and switches to the compiled functions when
// they are ready (the numbers are the same either way). `ForBuild`: the run starts only
// when the build has ended, as when compiling is asked for explicitly. Models that draw
// random numbers always wait, since the compiled and interpreted generators differ.
enum class TCompileWait { Never, ForBuild };

// Where compiled models come from: the cache folder (none when empty) and whether runs wait.
// With `FinishAfterRun` and a cache, a build beside a run is a process of the build helper
// (`BuildHelper`, or the one beside the running program when empty), which keeps the libraries
// in the cache and goes on after a run that ends first; otherwise it runs on a thread and is
// stopped with the run. No compiler starts once `Interrupted` is raised (the program was asked
// to end).
struct TCompileSetup {
    std::filesystem::path CacheFolder;
    TCompileWait Wait = TCompileWait::Never;
    std::chrono::milliseconds TimeLimit = DefaultCompileTimeLimit;
    bool FinishAfterRun = true;
    std::filesystem::path BuildHelper = {};
    const std::atomic<bool>* Interrupted = nullptr;
};

// Compiled models through the C compiler of the settings. Each build happens in a
// folder of its own (made under `workBase`), so runs of several models at once never share
// a file; libraries found in the cache are taken from it, built ones are kept there. Without
// the compiler option, or when building fails, the model runs interpreted; the settings are
// left alone and the report says why.
class TCompilerModelSource : public TCompiledModelSource {
public:
    TCompilerModelSource(const TOptions& options, std::filesystem::path workBase,
                         std::chrono::milliseconds timeLimit = DefaultCompileTimeLimit);
    TCompilerModelSource(const TOptions& options, std::filesystem::path workBase,
                         TCompileSetup setup);
    ~TCompilerModelSource() override;

    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter) override;
    // While a build runs beside the run, a report that says so (Pending).
    TCompileReport LastCompile() const override;
    void EndBuild() override;
    // The build of the last Load that runs or ran beside its run (null otherwise).
    const TModelBuild* Build() const { return build_.get(); }
    // For tests: the runs switch at this right-hand side instead of when the build is ready.
    void SwitchAt(long evaluation) { switchAt_ = evaluation; }

private:
    const TOptions& options_;
    std::filesystem::path workBase_;
    TCompileSetup setup_;
    std::shared_ptr<TCompiledModelCache> cache_;
    std::shared_ptr<TModelBuild> build_;
    TCompileReport report_;
    long switchAt_ = -1;
};

// One build of the compiled model for all workers of an analysis: the first worker's Load
// starts the build (from the cache when it holds the model) into a folder kept while this
// object lives; every worker then gets its own functions for the same libraries (each
// worker its own copy, for the model it derived from the same scheme; a library of another
// model is refused by its stamp and that worker runs interpreted).
class TSharedCompilerModelSource {
public:
    TSharedCompilerModelSource(const TOptions& options, std::filesystem::path workBase,
                               std::chrono::milliseconds timeLimit = DefaultCompileTimeLimit);
    TSharedCompilerModelSource(const TOptions& options, std::filesystem::path workBase,
                               TCompileSetup setup);
    ~TSharedCompilerModelSource();
    TSharedCompilerModelSource(const TSharedCompilerModelSource&) = delete;
    TSharedCompilerModelSource& operator=(const TSharedCompilerModelSource&) = delete;

    // The source of one worker; it refers to this object.
    std::unique_ptr<TCompiledModelSource> Worker();
    // How many builds were started (0 or 1).
    int Builds() const { return builds_; }
    TCompileReport Report() const;

private:
    class WorkerSource;
    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter);

    const TOptions& options_;
    std::filesystem::path workBase_;
    TCompileSetup setup_;
    std::shared_ptr<TCompiledModelCache> cache_;
    std::shared_ptr<TModelBuild> build_;
    TCompileReport report_; // of a build that could not start
    bool tried_ = false;
    int builds_ = 0;
};

// The desktop program's answer to a failed build: the compile error message, and the
// compiler option switched off and saved, so later runs are interpreted without asking.
void ApplyDesktopCompileFailure(const TCompileReport& report, TOptions& options,
                                Interaction& interaction);

} // namespace kr
