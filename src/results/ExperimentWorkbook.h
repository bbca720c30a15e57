#pragma once

#include "results/ExperimentSheet.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kr {

// The last row index a workbook sheet is read up to.
inline constexpr int LastExperimentRow = 65535;

// Reads every sheet of a workbook (.xlsx or .xls) as an experiment sheet for the given
// calculation-data columns ("Time", then the variable names). A sheet whose first data cell
// (column 0, row 1) is empty is skipped. Row 0 must hold the column names (letter case
// ignored). Data rows end at an empty time cell or at a unit row ("sec", "min", "hour",
// "day"); cells holding a number of 0 or more keep it in shortest form, other cells are left
// empty. Raises Error with the text the user sees: a header that does not match, or
// "\r\nFile I/O error.\t" for any failure of the file.
std::vector<TExperimentSheet> ReadExperimentWorkbook(const std::filesystem::path& path,
                                                     const std::vector<std::string>& columnNames);

// Writes the experiment sheets as a workbook: one sheet per experiment, the header row and
// the data rows up to the first row without a time, numbers as numbers and empty cells
// empty. Raises TWorkbookError ("\r\nFile I/O error.\t").
void WriteExperimentWorkbook(const std::filesystem::path& path,
                             const std::vector<TExperimentSheet>& sheets);

} // namespace kr
