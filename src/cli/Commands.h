#pragma once

#include <string>
#include <vector>

namespace kr::cli {

// Each subcommand takes the arguments after its name and returns the exit code:
// 0 success, 1 calculation error, 2 bad usage or unreadable input.
using Arguments = std::vector<std::string>;

int InfoCommand(const Arguments& args);
int EvalCommand(const Arguments& args);
int RunCommand(const Arguments& args);
int EquationsCommand(const Arguments& args);
int ImportSBMLCommand(const Arguments& args);
int ScanCommand(const Arguments& args);
int EstimateCommand(const Arguments& args);
int MergeCommand(const Arguments& args);
int ExportSBMLCommand(const Arguments& args);
int ExportOctaveCommand(const Arguments& args);
int ImportV1Command(const Arguments& args);
int PetabCommand(const Arguments& args);

} // namespace kr::cli
