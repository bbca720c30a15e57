#pragma once

#include "analyses/OptConditions.h"
#include "results/ExperimentSheet.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace kr {

// CSV import into a sheet of the "Time Course Data" window: the first line (the header)
// is skipped, line k becomes data row k - 1 (row 0 is the time-0 row), fields are
// separated by commas; a cell reading "Sec", "Min", "Hour" or "Day" is cleared and ends
// the import, any other cell that is not a number of 0 or more is cleared. The header of
// the sheet stays `header`; the grid holds (lines / 10) x 10 + 10 data rows.
void ImportSheetCsv(std::istream& in, const std::vector<std::string>& header,
                    TExperimentSheet& sheet);

// CSV export of a sheet: the header with every name in double quotes, then the data rows
// up to the first row without a time.
void ExportSheetCsv(const TExperimentSheet& sheet, std::ostream& out);

// Reads a CSV file of measurements for the command line: the header names the columns
// ("Time" in any letter case first, then variable names of the model in any order); the
// cells are laid out in the model's column order, columns the file lacks stay empty.
// A header that names something else raises Error with the message of the workbook
// reader; so does a line with an empty time before more data (naming the line) and a
// file that does not exist. A CSV written by `kinorax-cli run` is read the same way.
TExperimentSheet ReadExperimentCsv(const std::filesystem::path& path,
                                   const std::vector<std::string>& columnNames);

// Reads one data file for an estimation: CSV here; workbooks (.xlsx, .xls) go to the
// workbook reader, one sheet per workbook sheet.
std::vector<TExperimentSheet> ReadExperimentFile(const std::filesystem::path& path,
                                                 const std::vector<std::string>& columnNames);

// Result of the "Next" check of the sheets: an empty message when they were accepted.
struct TSheetCheck {
    std::string Message;
    int Sheet = -1, Row = -1, Column = -1; // the cell the window focuses
    bool Accepted() const { return Message.empty(); }
};

// Validates the sheets in order and, when every sheet is sound, fills ExpValues,
// ExpRowCounts, ExpEndTimes and ExpSheetNames. `columnNames` are "Time" and the variable
// names (ColumnCount entries). A time-0 cell that is not 0 is set to "0".
TSheetCheck AcceptExperimentSheets(std::vector<TExperimentSheet>& sheets,
                                   const std::vector<std::string>& columnNames,
                                   TOptConditions& conditions);

} // namespace kr
