#include "analyses/CompilerModelSource.h"

#include "engine/CodeGenerator.h"
#include "engine/CompiledModel.h"
#include "settings/Options.h"

namespace kr {

std::unique_ptr<TModelFunctions> TCompilerModelSource::Load(TConfigurationDataset& dataset,
                                                            TModelFunctions& interpreter) {
    if (!options_.UseCompiler) return nullptr;
    if (!BuildCompiledModel(dataset.Model, dataset.Conditions, options_, workFolder_, dataset.UI))
        return nullptr;
    auto functions = std::make_unique<TCompiledModelFunctions>(interpreter);
    functions->Load(workFolder_, dataset.Model, dataset.Conditions);
    return functions;
}

} // namespace kr
