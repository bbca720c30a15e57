#include "analyses/CompilerModelSource.h"

#include "engine/CompiledModel.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "settings/Options.h"

namespace kr {

std::unique_ptr<TModelFunctions> TCompilerModelSource::Load(TConfigurationDataset& dataset,
                                                            TModelFunctions& interpreter) {
    report_ = {};
    if (!options_.UseCompiler) return nullptr;
    std::optional<TPrivateFolder> folder;
    try {
        folder.emplace(workBase_, "run-");
    } catch (const Error& e) {
        report_.Attempted = true;
        report_.Reason = e.what();
        return nullptr;
    }
    report_ =
        BuildCompiledModel(dataset.Model, dataset.Conditions, options_, folder->path(), timeLimit_);
    if (!report_.Built) return nullptr;
    auto functions = std::make_unique<TCompiledModelFunctions>(interpreter);
    // Loaded libraries stay mapped when their files go with the folder.
    functions->Load(folder->path(), dataset.Model, dataset.Conditions);
    if (!functions->HasSDE()) {
        report_.Built = false;
        report_.Reason = "the compiled model cannot be loaded";
        return nullptr;
    }
    return functions;
}

class TSharedCompilerModelSource::WorkerSource : public TCompiledModelSource {
public:
    explicit WorkerSource(TSharedCompilerModelSource& shared) : shared_(shared) {}
    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter) override {
        return shared_.Load(dataset, interpreter);
    }
    TCompileReport LastCompile() const override { return shared_.report_; }

private:
    TSharedCompilerModelSource& shared_;
};

TSharedCompilerModelSource::TSharedCompilerModelSource(const TOptions& options,
                                                       std::filesystem::path workBase,
                                                       std::chrono::milliseconds timeLimit)
    : options_(options), workBase_(std::move(workBase)), timeLimit_(timeLimit) {}

TSharedCompilerModelSource::~TSharedCompilerModelSource() = default;

std::unique_ptr<TCompiledModelSource> TSharedCompilerModelSource::Worker() {
    return std::make_unique<WorkerSource>(*this);
}

std::unique_ptr<TModelFunctions> TSharedCompilerModelSource::Load(TConfigurationDataset& dataset,
                                                                  TModelFunctions& interpreter) {
    if (!options_.UseCompiler) return nullptr;
    if (!tried_) {
        tried_ = true;
        try {
            folder_ = std::make_unique<TPrivateFolder>(workBase_, "run-");
        } catch (const Error& e) {
            report_.Attempted = true;
            report_.Reason = e.what();
            return nullptr;
        }
        ++builds_;
        report_ = BuildCompiledModel(dataset.Model, dataset.Conditions, options_, folder_->path(),
                                     timeLimit_);
    }
    if (!report_.Built) return nullptr;
    auto functions = std::make_unique<TCompiledModelFunctions>(interpreter);
    functions->Load(folder_->path(), dataset.Model, dataset.Conditions);
    if (!functions->HasSDE()) return nullptr;
    return functions;
}

void ApplyDesktopCompileFailure(const TCompileReport& report, TOptions& options,
                                Interaction& interaction) {
    if (!report.Attempted || report.Built) return;
    interaction.error(CompileErrorMessage);
    options.DisableCompiler();
    try {
        options.Flush();
    } catch (const Error&) {
        // Kept in memory; the settings file is written again when the program ends.
    }
}

} // namespace kr
