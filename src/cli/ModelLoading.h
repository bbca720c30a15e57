#pragma once

#include "cli/ConsoleInteraction.h"
#include "engine/ConfigurationDataset.h"

#include <memory>
#include <optional>
#include <string>

namespace kr::cli {

// Loads a reaction scheme document into the dataset and takes over its numerical
// settings; an SBML file (.xml, .sbml) is imported with the parameter mode
// `sbmlParameters` ("Incorporate", "NonConstantParameters", "AllParameters") and runs
// with the default numerical settings. Prints the reason and returns false when the file
// cannot be read.
bool LoadModel(TConfigurationDataset& dataset, const std::string& path, TConsoleInteraction& ui,
               const std::string& sbmlParameters = "Incorporate", bool legacyNames = false);

// A calculation would start a value written "NAN", "INF" or "-INF" at 0 and report success:
// prints each such value of `scheme` (the file `path`) and returns false when there is one.
bool RefuseNonFiniteValues(const TReactionScheme& scheme, const std::string& path);

// Imports an SBML file into `scheme`, printing the information lines on stderr, each
// prefixed by its kind (all of them, or only warnings and errors after a successful
// import). Returns false after printing why the import failed.
bool ImportSBMLScheme(TReactionScheme& scheme, const std::string& path, const std::string& mode,
                      bool allLines);
bool HasSBMLExtension(const std::string& path);
// The mode of an --sbml-parameters value.
std::optional<std::string> SBMLParametersOption(const std::string& text);

} // namespace kr::cli
