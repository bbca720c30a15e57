#pragma once

#include "exchange/SBMLInformation.h"
#include "model/ReactionScheme.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kr {

class TConfigurationDataset;

inline constexpr const char* SBMLLevel2Version4NamespaceURI =
    "http://www.sbml.org/sbml/level2/version4";

// Message box texts of the checks before an SBML export.
namespace SBMLExportMessages {
inline constexpr const char* Signals = "\r\nThe signal symbols cannot use in SBML.\t";
inline constexpr const char* Switches = "\r\nThe biochemical switch symbols cannot use in SBML.\t";
inline constexpr const char* RandomFunctions = "\r\nROUND, RANDU and RANDG cannot use in SBML.\t";
inline constexpr const char* AlwaysEvents =
    "\r\nThe event symbols that always execute cannot use in SBML.\t";
// Red lines of the information window.
inline constexpr const char* CompartmentsWithStandardSteps =
    "Error: The compartment symbols and the standard reaction step symbols cannot be used "
    "simultaneously.";
inline constexpr const char* Failed = "Exporting SBML is failed.";
} // namespace SBMLExportMessages

// What the export takes over from the last imported SBML document: the model's
// conversion factor and the document's parameters.
struct TSBMLExportSource {
    struct Parameter {
        std::string Id, Name, Value;
    };
    std::string ModelConversionFactor;
    std::vector<Parameter> Parameters;
};

// The message of the first check the scheme fails, or an empty text when SBML can hold it.
std::string SBMLExportRefusal(const TReactionScheme& scheme);

// Writes the derived scheme (shortcuts resolved) as an SBML Level 2 Version 4 document
// whose model is named `modelName`. Notes go to `information`; a failure adds its red
// line and raises Error.
std::string BuildSBMLDocument(TReactionScheme& scheme, const std::string& modelName,
                              TSBMLInformation& information,
                              const TSBMLExportSource* source = nullptr);

// Failed: the document could not be made; NotWritten: it was made but the file could not be
// written (a missing folder, a full disk).
enum class SBMLExportStatus { Written, Refused, NotDerived, Failed, NotWritten };

// The export command: checks (message through the dataset's interaction), derivation,
// writing. The file is replaced only by a complete document; after a refusal or a failure
// an existing file stays as it was and no new file is left. The information lines tell
// what the writer decided ("Exporting SBML is failed." on a failure).
SBMLExportStatus ExportSBML(TConfigurationDataset& dataset, const std::filesystem::path& path,
                            TSBMLInformation& information,
                            const TSBMLExportSource* source = nullptr);

} // namespace kr
