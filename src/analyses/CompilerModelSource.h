#pragma once

#include "analyses/TimeCourse.h"
#include "engine/CodeGenerator.h"

#include <chrono>
#include <filesystem>

namespace kr {

class Interaction;
class TOptions;

// Compiled models through the C compiler of the settings. Each build happens in a
// folder of its own (made under `workBase`, removed once the libraries are loaded),
// so runs of several models at once never share a file. Without the compiler
// option, or when building fails, the model runs interpreted; the settings are left
// alone and the report says why.
class TCompilerModelSource : public TCompiledModelSource {
public:
    TCompilerModelSource(const TOptions& options, std::filesystem::path workBase,
                         std::chrono::milliseconds timeLimit = DefaultCompileTimeLimit)
        : options_(options), workBase_(std::move(workBase)), timeLimit_(timeLimit) {}

    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter) override;
    TCompileReport LastCompile() const override { return report_; }

private:
    const TOptions& options_;
    std::filesystem::path workBase_;
    std::chrono::milliseconds timeLimit_;
    TCompileReport report_;
};

// The desktop program's answer to a failed build: the compile error message, and the
// compiler option switched off and saved, so later runs are interpreted without asking.
void ApplyDesktopCompileFailure(const TCompileReport& report, TOptions& options,
                                Interaction& interaction);

} // namespace kr
