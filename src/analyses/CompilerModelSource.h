#pragma once

#include "analyses/TimeCourse.h"
#include "engine/CodeGenerator.h"

#include <chrono>
#include <filesystem>

namespace kr {

class Interaction;
class TOptions;
class TPrivateFolder;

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

// One build of the compiled model for all workers of an analysis: the first worker's Load
// builds the libraries into a folder kept while this object lives, every later Load only
// loads them (each worker its own copy, for the model it derived from the same scheme; a
// library of another model is refused by its stamp and that worker runs interpreted).
class TSharedCompilerModelSource {
public:
    TSharedCompilerModelSource(const TOptions& options, std::filesystem::path workBase,
                               std::chrono::milliseconds timeLimit = DefaultCompileTimeLimit);
    ~TSharedCompilerModelSource();
    TSharedCompilerModelSource(const TSharedCompilerModelSource&) = delete;
    TSharedCompilerModelSource& operator=(const TSharedCompilerModelSource&) = delete;

    // The source of one worker; it refers to this object.
    std::unique_ptr<TCompiledModelSource> Worker();
    // How many times the compiler was run (0 or 1).
    int Builds() const { return builds_; }
    const TCompileReport& Report() const { return report_; }

private:
    class WorkerSource;
    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter);

    const TOptions& options_;
    std::filesystem::path workBase_;
    std::chrono::milliseconds timeLimit_;
    std::unique_ptr<TPrivateFolder> folder_;
    TCompileReport report_;
    bool tried_ = false;
    int builds_ = 0;
};

// The desktop program's answer to a failed build: the compile error message, and the
// compiler option switched off and saved, so later runs are interpreted without asking.
void ApplyDesktopCompileFailure(const TCompileReport& report, TOptions& options,
                                Interaction& interaction);

} // namespace kr
