#include "analyses/CompilerModelSource.h"
#include "cli/AnalysisSupport.h"
#include "cli/RunOptions.h"
#include "platform/Interaction.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace kr::cli {

namespace {

// The settings and work folder behind a compiled run; owns what the source refers to.
// A failed build is said on stderr with its reason (when the run waited for it; a build
// beside the run is reported by the command); the settings file is not touched.
class TCliCompiledSource : public TCompiledModelSource {
public:
    TCliCompiledSource(TCliSettings settings, TCompileSetup setup)
        : settings_(std::move(settings)),
          source_(*settings_.Options, settings_.Paths.temporary, std::move(setup)) {}
    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter) override {
        auto functions = source_.Load(dataset, interpreter);
        ReportFailure(source_.LastCompile());
        return functions;
    }
    TCompileReport LastCompile() const override { return source_.LastCompile(); }
    void EndBuild() override { source_.EndBuild(); }

private:
    TCliSettings settings_;
    TCompilerModelSource source_;
};

// The desktop program's messages that do not fit a command line, in its words.
class TCliSettingsInteraction : public Interaction {
public:
    explicit TCliSettingsInteraction(Interaction& ui) : ui_(ui) {}
    Answer ask(const std::string& message) override { return ui_.ask(message); }
    void inform(const std::string& message) override {
        if (message == TOptions::CompilerNotFoundMessage)
            std::cerr << "kinorax-cli: no C compiler (cc, gcc, clang or tcc) was found on PATH; "
                         "models run through the interpreter\n";
        else
            ui_.inform(message);
    }
    void error(const std::string& message) override { ui_.error(message); }

private:
    Interaction& ui_;
};

} // namespace

std::optional<TCliSettings> LoadCliSettings(Interaction& ui) {
    try {
        TCliSettings settings;
        settings.Paths = Folders::FromEnvironment("/proc/self/exe");
        if (settings.Paths.configuration.empty()) {
            std::cerr << "kinorax-cli: no home folder (HOME names no existing folder, nor does "
                         "the password database) and no XDG_CONFIG_HOME; settings are not kept, "
                         "defaults apply and models run through the interpreter\n";
            return std::nullopt;
        }
        // The desktop program and the command line share one settings folder.
        settings.Paths.configuration = settings.Paths.configuration.parent_path() / "kinorax";
        TCliSettingsInteraction messages(ui);
        settings.Options = std::make_unique<TOptions>(settings.Paths, messages,
                                                      TCompilerSearch::FromEnvironment());
        return settings;
    } catch (const std::exception& e) {
        std::cerr << "kinorax-cli: the settings cannot be used (" << e.what()
                  << "); defaults apply\n";
        return std::nullopt;
    }
}

std::string SBMLParameterModeFor(const std::optional<std::string>& option,
                                 const std::optional<TCliSettings>& settings) {
    if (option) return *option;
    return settings ? settings->Options->SBMLParameters : std::string("Incorporate");
}

void UseCompilerAsAsked(const TRunOptions& run, TOptions& options) {
    if (run.Compile == true && !options.UseCompiler) {
        // An explicit --compile uses the compiler found on PATH for this run.
        if (auto compiler = FindCompiler(TCompilerSearch::FromEnvironment())) {
            options.UseCompiler = true;
            options.BCCBinFile = compiler->executable.string();
            options.BCCIncPath = compiler->includeFolder.string();
            options.BCCLibPath = compiler->libraryFolder.string();
        } else {
            std::cerr << "kinorax-cli: no C compiler found; the model runs interpreted\n";
        }
    }
}

void ReportFailure(const TCompileReport& report) {
    if (report.Failed())
        std::cerr << "kinorax-cli: the model could not be compiled (" << report.Reason
                  << "); it runs interpreted\n";
}

TCompileSetup CompileSetupFor(const TRunOptions& run, const TCliSettings& settings) {
    TCompileSetup setup;
    setup.CacheFolder = settings.Paths.cache;
    // A program asked to end by a signal starts no build after its run.
    setup.Interrupted = &InterruptFlag();
    // An explicit --compile runs compiled from the start; by default the run never waits.
    setup.Wait = run.Compile == true ? TCompileWait::ForBuild : TCompileWait::Never;
    setup.TimeLimit = run.CompileTimeLimit
                          ? std::chrono::milliseconds(std::chrono::seconds(*run.CompileTimeLimit))
                          : DefaultCompileTimeLimit;
    return setup;
}

std::unique_ptr<TCompiledModelSource>
MakeCompiledModelSource(const TRunOptions& run, std::optional<TCliSettings> settings) {
    if (run.Compile == false || !settings) return nullptr;
    TOptions& options = *settings->Options;
    UseCompilerAsAsked(run, options);
    TCompileSetup setup = CompileSetupFor(run, *settings);
    return std::make_unique<TCliCompiledSource>(std::move(*settings), std::move(setup));
}

} // namespace kr::cli
