#include "analyses/CompilerModelSource.h"
#include "cli/RunOptions.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace kr::cli {

namespace {

// Batch machines often have no documents folder; the libraries of the settings then
// live in the user's data folder instead of ending the program.
void UseDataFolderForDocuments(Folders& folders) {
    if (!folders.documents.empty()) return;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base =
        data && *data ? std::filesystem::path(data)
                      : std::filesystem::path(home ? home : "/tmp") / ".local" / "share";
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    folders.documents = base;
}

// The settings and work folder behind a compiled run; owns what the source refers to.
class TCliCompiledSource : public TCompiledModelSource {
public:
    explicit TCliCompiledSource(TCliSettings settings)
        : settings_(std::move(settings)), source_(*settings_.Options, settings_.Paths.temporary) {}
    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter) override {
        return source_.Load(dataset, interpreter);
    }

private:
    TCliSettings settings_;
    TCompilerModelSource source_;
};

} // namespace

std::optional<TCliSettings> LoadCliSettings(Interaction& ui) {
    try {
        TCliSettings settings;
        settings.Paths = Folders::FromEnvironment("/proc/self/exe");
        // The desktop program and the command line share one settings folder.
        settings.Paths.configuration = settings.Paths.configuration.parent_path() / "kinorax";
        UseDataFolderForDocuments(settings.Paths);
        settings.Options =
            std::make_unique<TOptions>(settings.Paths, ui, TCompilerSearch::FromEnvironment());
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

std::unique_ptr<TCompiledModelSource>
MakeCompiledModelSource(const TRunOptions& run, std::optional<TCliSettings> settings) {
    if (run.Compile == false || !settings) return nullptr;
    TOptions& options = *settings->Options;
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
    return std::make_unique<TCliCompiledSource>(std::move(*settings));
}

} // namespace kr::cli
