#pragma once

#include "cli/ConsoleInteraction.h"
#include "engine/ConfigurationDataset.h"

#include <memory>
#include <optional>
#include <string>

namespace kr::cli {

// Loads a reaction scheme document into the dataset and takes over its numerical
// settings. Prints the reason and returns false when the file cannot be read.
bool LoadModel(TConfigurationDataset& dataset, const std::string& path, TConsoleInteraction& ui);

} // namespace kr::cli
