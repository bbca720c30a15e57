#pragma once

#include "results/CalculationData.h"

#include <string>

namespace kr::cli {

// Writes the calculation data as a workbook when `path` names one (".xlsx" or ".xls");
// returns false when it does not. A failed write is reported on stderr and raises nothing:
// `ok` is then false.
// True when `path` names a workbook (".xlsx" or ".xls", any letter case).
bool IsWorkbookPath(const std::string& path);

bool WriteWorkbookOutput(const TCalculationData& data, const std::string& path, bool& ok);

} // namespace kr::cli
