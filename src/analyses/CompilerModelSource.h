#pragma once

#include "analyses/TimeCourse.h"

#include <filesystem>

namespace kr {

class TOptions;

// Compiled models through the C compiler of the settings: the sources are written
// and compiled in the private work folder and loaded for one analysis. Without the
// compiler option, or when building fails (which switches the option off), the model
// runs interpreted.
class TCompilerModelSource : public TCompiledModelSource {
public:
    TCompilerModelSource(TOptions& options, std::filesystem::path workFolder)
        : options_(options), workFolder_(std::move(workFolder)) {}

    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter) override;

private:
    TOptions& options_;
    std::filesystem::path workFolder_;
};

} // namespace kr
