#include "analyses/CompilerModelSource.h"
#include "cli/RunOptions.h"
#include "platform/Folders.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace kr::cli {

namespace {

// The settings and work folder behind a compiled run; owns what the source refers to.
class TCliCompiledSource : public TCompiledModelSource {
public:
    TCliCompiledSource(std::unique_ptr<TOptions> options, std::filesystem::path folder)
        : options_(std::move(options)), source_(*options_, std::move(folder)) {}
    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter) override {
        return source_.Load(dataset, interpreter);
    }

private:
    std::unique_ptr<TOptions> options_;
    TCompilerModelSource source_;
};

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

} // namespace

std::unique_ptr<TCompiledModelSource> MakeCompiledModelSource(const TRunOptions& run,
                                                              Interaction& ui) {
    if (run.Compile == false) return nullptr;
    try {
        Folders folders = Folders::FromEnvironment("/proc/self/exe");
        folders.configuration = folders.configuration.parent_path() / "kinorax";
        UseDataFolderForDocuments(folders);
        TCompilerSearch search = TCompilerSearch::FromEnvironment();
        auto options = std::make_unique<TOptions>(folders, ui, search);
        if (run.Compile == true && !options->UseCompiler) {
            // An explicit --compile uses the compiler found on PATH for this run.
            if (auto compiler = FindCompiler(search)) {
                options->UseCompiler = true;
                options->BCCBinFile = compiler->executable.string();
                options->BCCIncPath = compiler->includeFolder.string();
                options->BCCLibPath = compiler->libraryFolder.string();
            } else {
                std::cerr << "kinorax-cli: no C compiler found; the model runs interpreted\n";
            }
        }
        return std::make_unique<TCliCompiledSource>(std::move(options), folders.temporary);
    } catch (const std::exception& e) {
        std::cerr << "kinorax-cli: " << e.what() << "; the model runs interpreted\n";
        return nullptr;
    }
}

} // namespace kr::cli
