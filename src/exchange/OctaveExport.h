#pragma once

#include "model/ReactionScheme.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kr {

class TConfigurationDataset;

// Message box texts of the checks before a MATLAB/GNU Octave export.
namespace OctaveExportMessages {
inline constexpr const char* Signals = "\r\nThe signal symbols cannot use in MATLAB/Octave.\t";
inline constexpr const char* Switches =
    "\r\nThe biochemical switch symbols cannot use in MATLAB/Octave.\t";
inline constexpr const char* Events = "\r\nThe event symbols cannot use in MATLAB/Octave.\t";
inline constexpr const char* Compartments =
    "\r\nThe compartment symbols cannot use in MATLAB/Octave.\t";
} // namespace OctaveExportMessages

// The message of the first check the scheme fails, or an empty text.
std::string OctaveExportRefusal(const TReactionScheme& scheme);

// The script name of a chosen file: its stem without blanks. Characters a MATLAB name
// cannot hold become "_", and a name that does not start with a letter gets an "M" before
// it, so that NAME_ODE is a valid function name.
std::string OctaveScriptName(const std::filesystem::path& chosen);

// The files the export of `chosen` writes: the main script (the script name with the chosen
// extension, ".m" when there is none) and the function script NAME_ODE.m, in its folder.
struct TOctaveScriptPaths {
    std::filesystem::path Main, Function;
};
TOctaveScriptPaths OctaveScriptPaths(const std::filesystem::path& chosen);

struct TOctaveScripts {
    std::string Main;     // NAME + extension
    std::string Function; // NAME + "_ODE.m"
};

// Initial values X(1)..X(n) of a derived model: the scheme's values, then the algebraic
// equations evaluated at time 0 from the last to the first.
std::vector<double> OctaveInitialValues(TConfigurationDataset& dataset);

// The two scripts of a derived model. Raises Error("syntax error") when a term cannot be
// translated.
TOctaveScripts BuildOctaveScripts(TConfigurationDataset& dataset, const std::string& name,
                                  double endTime, int plotPoints);

// Failed: a term cannot be translated; NotWritten: a script could not be written.
enum class OctaveExportStatus { Written, Refused, NotDerived, Failed, NotWritten };

struct TOctaveExportResult {
    OctaveExportStatus Status = OctaveExportStatus::Failed;
    std::filesystem::path MainPath, FunctionPath;
    std::string Error; // why writing failed
};

// The export command: checks (message through the dataset's interaction), derivation, and
// both scripts into the folder of `chosen`. Both texts are complete before a file is
// written, and each file is replaced whole, so a failure leaves no partial script.
TOctaveExportResult ExportOctave(TConfigurationDataset& dataset,
                                 const std::filesystem::path& chosen, double endTime,
                                 int plotPoints);

} // namespace kr
