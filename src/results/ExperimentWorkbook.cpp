/*
 * Reads measured time courses from workbook sheets and writes them back. Reading first checks each
 * sheet's header row against the expected column names. It then collects rows from row 1 until an
 * empty time cell or a unit word, turning each cell into either the shortest text of a number of 0
 * or more, or an empty text. Writing does the reverse and stores texts that parse as numbers as
 * number cells.
 */
#include "results/ExperimentWorkbook.h"

#include "platform/NumberFormat.h"
#include "results/WorkbookStyles.h"

#include <array>

namespace kr {

namespace {

// The match ignores letter case, so "Min" also ends the data.
bool IsUnitRow(const std::string& text) {
    static const std::array<const char*, 4> units = {"sec", "min", "hour", "day"};
    for (const char* unit : units)
        if (EqualsIgnoreCase(text, unit)) return true;
    return false;
}

// Only the first columnNames.size() columns are checked, and extra columns are ignored. A mismatch
// in column 0 gives the 'Time' message, an empty cell names the expected column, and any other
// text is reported as an unknown reactant.
void CheckHeader(const TWorkbookReader& book, const std::string& sheet,
                 const std::vector<std::string>& columnNames) {
    for (size_t c = 0; c < columnNames.size(); ++c) {
        std::string text = book.GetString(0, static_cast<int>(c));
        if (EqualsIgnoreCase(text, columnNames[c])) continue;
        if (c == 0) throw Error("\r\nThe data name of first column need to be'Time'!!\t");
        // A sheet with fewer columns than the model has variables: name what is missing.
        if (text.empty())
            throw Error("\r\nThe sheet " + sheet + " has no name in column " +
                        std::to_string(c + 1) + " of its first row; the column of " +
                        columnNames[c] + " is expected there.\t");
        throw Error("\r\nReactant name " + text + " does not exist in the reaction scheme !!" +
                    "\t");
    }
}

// The text a data cell keeps: a number of 0 or more in shortest form, else nothing.
std::string DataText(const TWorkbookReader& book, int row, int column) {
    TCell cell = book.GetCell(row, column);
    std::optional<double> number;
    if (cell.Type == TCell::Kind::Number)
        number = cell.Number;
    else if (cell.Type == TCell::Kind::Text)
        number = ParseNumber(cell.Text);
    // A number cell of -1 gives "", a text cell "2.50" gives the shortest text of 2.5, and any
    // other text gives "".
    return number && *number >= 0 ? FormatGeneral(*number) : std::string();
}

TExperimentSheet ReadSheet(const TWorkbookReader& book, const std::string& name,
                           const std::vector<std::string>& columnNames) {
    CheckHeader(book, name, columnNames);
    TExperimentSheet sheet{name, columnNames, {}};
    // Rows are read at most up to LastExperimentRow even without an ending row.
    for (int row = 1; row <= LastExperimentRow; ++row) {
        std::string time = book.GetString(row, 0);
        if (time.empty() || IsUnitRow(time)) break;
        std::vector<std::string> cells;
        for (size_t c = 0; c < columnNames.size(); ++c)
            cells.push_back(DataText(book, row, static_cast<int>(c)));
        sheet.Rows.push_back(std::move(cells));
    }
    return sheet;
}

} // namespace

std::vector<TExperimentSheet> ReadExperimentWorkbook(const std::filesystem::path& path,
                                                     const std::vector<std::string>& columnNames) {
    std::vector<TExperimentSheet> sheets;
    try {
        auto book = ReadWorkbook(path);
        for (int s = 0; s < book->GetSheetCount(); ++s) {
            book->PutSheetNo(s);
            // A sheet without a first time value is skipped before its header is checked.
            if (book->GetString(1, 0).empty()) continue;
            sheets.push_back(ReadSheet(*book, book->GetSheetName(s), columnNames));
        }
    } catch (const Error&) {
        throw; // a file error or a header message
    } catch (const std::exception& e) {
        throw TWorkbookError(e.what());
    }
    return sheets;
}

void WriteExperimentWorkbook(const std::filesystem::path& path,
                             const std::vector<TExperimentSheet>& sheets) {
    auto book = CreateWorkbook(path);
    book->PutDefFont(WorkbookFontName, WorkbookFontPoints);
    const TCellStyle header = HeaderCellStyle();
    const TCellStyle data = DataCellStyle();
    for (const TExperimentSheet& sheet : sheets) {
        book->AddSheet(sheet.Name);
        book->PutRowHeight(0, WorkbookRowHeight);
        for (size_t c = 0; c < sheet.Header.size(); ++c) {
            book->PutColWidth(static_cast<int>(c), WorkbookColumnWidth);
            book->PutString(0, static_cast<int>(c), sheet.Header[c], header);
        }
        for (size_t r = 0; r < sheet.Rows.size(); ++r) {
            const auto& cells = sheet.Rows[r];
            // Writing stops at the first row without a time, even if later rows hold data.
            if (cells.empty() || cells[0].empty()) break;
            int row = static_cast<int>(r) + 1;
            book->PutRowHeight(row, WorkbookRowHeight);
            for (size_t c = 0; c < cells.size(); ++c) {
                // Empty texts leave the cell unwritten.
                if (cells[c].empty()) continue;
                if (auto number = ParseNumber(cells[c]))
                    book->PutDouble(row, static_cast<int>(c), *number, data);
                else
                    book->PutString(row, static_cast<int>(c), cells[c], data);
            }
        }
    }
    // A sheet is made active only when at least one was added.
    if (!sheets.empty()) book->PutActiveSheet(0);
    book->CloseBook();
}

} // namespace kr
