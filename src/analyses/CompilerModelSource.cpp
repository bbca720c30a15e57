/*
 * Hands runs their compiled model functions in two ways. TCompilerModelSource makes a fresh build
 * on each Load, while TSharedCompilerModelSource makes one build on the first worker's Load and
 * gives every later worker functions for it. Both use MakeBuild to create the build and
 * FunctionsOf to choose the mode. In the first mode the run waits and loads the compiled
 * libraries; in the second it gets switching functions that start interpreted. A null result means
 * the run stays interpreted. ApplyDesktopCompileFailure is the desktop's reaction to a report that
 * says the build failed.
 */
#include "analyses/CompilerModelSource.h"

#include "engine/CompiledModel.h"
#include "engine/CompiledModelCache.h"
#include "engine/ModelBuild.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "settings/Options.h"

#include <algorithm>

namespace kr {

namespace {

std::shared_ptr<TCompiledModelCache> MakeCache(const TOptions& options,
                                               const TCompileSetup& setup) {
    // An empty cache folder means no cache. The size setting is in MiB and is shifted into bytes,
    // with a negative value taken as 0; for example, 256 gives 268435456 bytes.
    if (setup.CacheFolder.empty()) return nullptr;
    return std::make_shared<TCompiledModelCache>(
        setup.CacheFolder, static_cast<std::uintmax_t>(std::max(options.CompiledModelCacheMiB, 0))
                               << 20);
}

// A run waits for the build when asked to, and when the model draws random numbers: the
// compiled generator draws other numbers than the interpreter's, so a switch during the run
// would make its numbers depend on when the compiler finished.
bool WaitsForBuild(const TCompileSetup& setup, const TModelFunctions& interpreter) {
    return setup.Wait == TCompileWait::ForBuild || interpreter.UsesRandomNumbers();
}

// The functions a run uses with `build`: the compiled ones once the build has ended
// (null when it failed), or the interpreter until the build, started now, is ready.
std::unique_ptr<TModelFunctions> FunctionsOf(const std::shared_ptr<TModelBuild>& build,
                                             TModelFunctions& interpreter,
                                             const TChangeConditions& conditions, bool wait,
                                             long switchAt) {
    // When waiting, null comes back if the build did not succeed or if the loaded functions lack
    // HasSDE, so the run goes on interpreted.
    if (wait) {
        build->Wait();
        if (!build->Report().Built) return nullptr;
        auto functions = std::make_unique<TCompiledModelFunctions>(interpreter);
        // Loaded libraries stay mapped when their files go with the folder.
        functions->Load(build->Folder(), build->Sources(), conditions);
        if (!functions->HasSDE()) return nullptr;
        return functions;
    }
    // A model in the cache is ready now and switches at its first right-hand side.
    if (!build->FromCache()) build->Start();
    auto functions = std::make_unique<TSwitchingModelFunctions>(interpreter, build, conditions);
    // A negative switchAt means no forced switch point, so the functions switch when the build is
    // ready.
    if (switchAt >= 0) functions->SwitchAt(switchAt);
    return functions;
}

std::shared_ptr<TModelBuild> MakeBuild(TConfigurationDataset& dataset, const TOptions& options,
                                       const std::filesystem::path& workBase,
                                       const std::shared_ptr<TCompiledModelCache>& cache,
                                       const TCompileSetup& setup) {
    auto build = std::make_shared<TModelBuild>(dataset.Model, dataset.Conditions, options, workBase,
                                               cache, setup.TimeLimit);
    build->InterruptedBy(setup.Interrupted);
    // Finishing after the run is only set up when there is a cache to keep the libraries in;
    // without one the build stays tied to the run.
    if (setup.FinishAfterRun && cache) build->FinishAfterRun(setup.BuildHelper);
    return build;
}

} // namespace

TCompilerModelSource::TCompilerModelSource(const TOptions& options, std::filesystem::path workBase,
                                           std::chrono::milliseconds timeLimit)
    : TCompilerModelSource(options, std::move(workBase), TCompileSetup{{}, {}, timeLimit}) {}

TCompilerModelSource::TCompilerModelSource(const TOptions& options, std::filesystem::path workBase,
                                           TCompileSetup setup)
    : options_(options), workBase_(std::move(workBase)), setup_(std::move(setup)),
      cache_(MakeCache(options, setup_)) {}

TCompilerModelSource::~TCompilerModelSource() = default;

std::unique_ptr<TModelFunctions> TCompilerModelSource::Load(TConfigurationDataset& dataset,
                                                            TModelFunctions& interpreter) {
    // Each Load clears the last report and build, so LastCompile describes only this Load.
    report_ = {};
    build_.reset();
    // With the compiler option off, null is returned and the report stays empty, so it does not
    // count as an attempt.
    if (!options_.UseCompiler) return nullptr;
    std::shared_ptr<TModelBuild> build;
    try {
        build = MakeBuild(dataset, options_, workBase_, cache_, setup_);
    } catch (const Error& e) {
        report_.Attempted = true;
        report_.Reason = e.what();
        return nullptr;
    }
    const bool wait = WaitsForBuild(setup_, interpreter);
    auto functions = FunctionsOf(build, interpreter, dataset.Conditions, wait, switchAt_);
    // Without waiting, the build is kept so that LastCompile can read its live report and EndBuild
    // can hand it over. The waiting path drops it and keeps a copy of its report instead.
    if (!wait) {
        build_ = std::move(build);
        return functions;
    }
    // The build's folder goes now; the loaded libraries stay mapped.
    report_ = build->Report();
    // The build itself succeeded but its functions were refused, so the report is turned into a
    // failure.
    if (report_.Built && !functions) {
        report_.Built = false;
        report_.Reason = "the compiled model cannot be loaded";
    }
    return functions;
}

TCompileReport TCompilerModelSource::LastCompile() const {
    return build_ ? build_->Report() : report_;
}

void TCompilerModelSource::EndBuild() {
    // Does nothing after a waiting Load, since build_ was left empty there.
    if (build_) build_->HandOver();
}

// Forwards each call to the shared source it refers to, so that source has to outlive every worker
// source it handed out.
class TSharedCompilerModelSource::WorkerSource : public TCompiledModelSource {
public:
    explicit WorkerSource(TSharedCompilerModelSource& shared) : shared_(shared) {}
    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter) override {
        return shared_.Load(dataset, interpreter);
    }
    TCompileReport LastCompile() const override { return shared_.Report(); }

private:
    TSharedCompilerModelSource& shared_;
};

TSharedCompilerModelSource::TSharedCompilerModelSource(const TOptions& options,
                                                       std::filesystem::path workBase,
                                                       std::chrono::milliseconds timeLimit)
    : TSharedCompilerModelSource(options, std::move(workBase), TCompileSetup{{}, {}, timeLimit}) {}

TSharedCompilerModelSource::TSharedCompilerModelSource(const TOptions& options,
                                                       std::filesystem::path workBase,
                                                       TCompileSetup setup)
    : options_(options), workBase_(std::move(workBase)), setup_(std::move(setup)),
      cache_(MakeCache(options, setup_)) {}

TSharedCompilerModelSource::~TSharedCompilerModelSource() = default;

std::unique_ptr<TCompiledModelSource> TSharedCompilerModelSource::Worker() {
    return std::make_unique<WorkerSource>(*this);
}

TCompileReport TSharedCompilerModelSource::Report() const {
    return build_ ? build_->Report() : report_;
}

std::unique_ptr<TModelFunctions> TSharedCompilerModelSource::Load(TConfigurationDataset& dataset,
                                                                  TModelFunctions& interpreter) {
    if (!options_.UseCompiler) return nullptr;
    // Only the first Load tries to build. If that start failed, every later Load returns null
    // without trying again, which keeps Builds at 0 or 1.
    if (!tried_) {
        tried_ = true;
        try {
            build_ = MakeBuild(dataset, options_, workBase_, cache_, setup_);
            ++builds_;
        } catch (const Error& e) {
            report_.Attempted = true;
            report_.Reason = e.what();
        }
    }
    if (!build_) return nullptr;
    // The shared source has no test switch point, so -1 is passed.
    return FunctionsOf(build_, interpreter, dataset.Conditions, WaitsForBuild(setup_, interpreter),
                       -1);
}

void ApplyDesktopCompileFailure(const TCompileReport& report, TOptions& options,
                                Interaction& interaction) {
    // Reports without a failure leave the settings untouched.
    if (!report.Failed()) return;
    interaction.error(CompileErrorMessage);
    options.DisableCompiler();
    try {
        // A write error is swallowed and the disabled option stays in memory.
        options.Flush();
    } catch (const Error&) {
        // Kept in memory; the settings file is written again when the program ends.
    }
}

} // namespace kr
