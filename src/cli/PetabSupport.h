#pragma once

#include "cli/Commands.h"
#include "engine/ConfigurationDataset.h"
#include "exchange/petab/PetabModel.h"

#include <memory>
#include <string>
#include <vector>

namespace kr::cli {

extern const char* const PetabUsage;

// Reads the problem and binds it to its model in `dataset`; prints the fault and returns
// null when a file is missing or faulty or the model is refused.
std::unique_ptr<petab::TPetabModel> LoadPetabProblem(const std::string& yaml,
                                                     TConfigurationDataset& dataset);

// Takes the nominal values of a parameter table for the parameters it names; prints the
// fault and returns false for a faulty table or an id the problem does not have.
bool ReadParameterValues(const petab::TPetabModel& model, const std::string& path,
                         std::vector<double>& values);

// The estimate task of the petab command.
int PetabEstimate(const std::string& yaml, Arguments args);

struct TEstimatePart;
// The estimate task on the joined starts of its parts (merge); the table goes to `output`.
int PetabJoinedEstimate(const TEstimatePart& joined, const std::string& output);

} // namespace kr::cli
