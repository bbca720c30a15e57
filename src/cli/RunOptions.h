#pragma once

#include "analyses/CompilerModelSource.h"
#include "analyses/TimeCourse.h"
#include "cli/Commands.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Folders.h"
#include "settings/Options.h"

#include <memory>

#include <optional>
#include <string>

namespace kr::cli {

// The options shared by the commands that calculate.
struct TRunOptions {
    std::string Input;
    std::optional<double> EndTime;
    std::optional<int> PlotPoints;
    std::optional<std::string> Method;
    std::optional<double> MaxStepSize;
    std::optional<double> Convergence;
    std::optional<int> Seed;
    std::optional<bool> Compile;
    std::optional<int> CompileTimeLimit; // seconds
    bool ExactTimes = false;
    std::optional<std::string> Stepping;
    bool TableFormat = false;
    bool Quiet = false;
    std::string Output; // "" or "-": standard output
    std::optional<std::string> SBMLParameters;

    // Overrides the numerical settings the model brought with it.
    void ApplyTo(TConfigurationDataset& dataset) const;
};

// The user's settings and folders, as the desktop program would use them.
struct TCliSettings {
    kr::Folders Paths;
    std::unique_ptr<TOptions> Options;
};

// Reads the settings; prints why and returns nothing when they cannot be used.
std::optional<TCliSettings> LoadCliSettings(Interaction& ui);

// The SBML parameter mode of an import: the option, else the settings' value.
std::string SBMLParameterModeFor(const std::optional<std::string>& option,
                                 const std::optional<TCliSettings>& settings);

// Takes the settings' stepping and the options into the dataset's numerical values and
// checks them as every run does (and the length of a run to `endTime`, when given). Prints
// why and returns false when no run could use them.
bool ApplyNumericalOptions(const TRunOptions& options, const std::optional<TCliSettings>& settings,
                           TConfigurationDataset& dataset, std::optional<double> endTime);

// Settles the compiler option of a run: an explicit --compile switches the compiler found
// on PATH on when the settings have none; says so when there is no compiler.
void UseCompilerAsAsked(const TRunOptions& run, TOptions& options);

// How compiled models are found and whether runs wait for them: the user's cache folder,
// waiting only for an explicit --compile, and the time limit of the options.
TCompileSetup CompileSetupFor(const TRunOptions& run, const TCliSettings& settings);

// Says on stderr why a build failed, when it did.
void ReportFailure(const TCompileReport& report);

// The compiled-model source for a run, or null to interpret. A failed build is
// reported on stderr and the run goes on interpreted; the settings stay as they are.

std::unique_ptr<TCompiledModelSource> MakeCompiledModelSource(const TRunOptions& options,
                                                              std::optional<TCliSettings> settings);

// Parses the arguments; on a bad option prints one message and the usage line of
// `usage` (a help text) and returns nothing.
std::optional<TRunOptions> ParseRunOptions(const Arguments& args, const char* usage);

} // namespace kr::cli
