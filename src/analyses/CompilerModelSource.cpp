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
