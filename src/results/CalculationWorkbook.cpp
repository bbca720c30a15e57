/*
 * Writes calculation results into a workbook: one sheet per calculation table, then optionally a
 * sheet of optimization results, or the rows of a single run streamed in as they are calculated.
 * Table sheets put the header texts in row 0 and table row r in sheet row r+1, with cells that
 * parse as numbers stored as numbers. TWorkbookRowStream writes its header lazily and uses
 * nextRow_ == 0 to mean that no header has been written yet. It records the first failure text
 * instead of throwing, and every later call is then ignored.
 */
#include "results/CalculationCsv.h"
#include "results/CalculationTables.h"
#include "results/WorkbookStyles.h"

namespace kr {

namespace {

// A displayed text as the number it shows; texts that are no number stay texts.
void PutShown(TWorkbookWriter& book, int row, int column, const std::string& text,
              const TCellStyle& style) {
    // ParseNumber decides the cell type: a text such as "1.5" becomes the number 1.5, while a text
    // that is not a number is kept as a string with the same style.
    if (auto number = ParseNumber(text))
        book.PutDouble(row, column, *number, style);
    else
        book.PutString(row, column, text, style);
}

// The sheet gets the table's caption, though AddSheet may alter it to make it acceptable; every
// header column also gets the standard width.
void WriteTable(TWorkbookWriter& book, const TCalculationTable& table) {
    book.AddSheet(table.Caption);
    const TCellStyle header = HeaderCellStyle();
    const TCellStyle time = DataCellStyle(TimeNumberFormat, true);
    const TCellStyle value = DataCellStyle(ValueNumberFormat);
    book.PutRowHeight(0, WorkbookRowHeight);
    for (size_t c = 0; c < table.Header.size(); ++c) {
        book.PutColWidth(static_cast<int>(c), WorkbookColumnWidth);
        book.PutString(0, static_cast<int>(c), table.Header[c], header);
    }
    for (size_t r = 0; r < table.Rows.size(); ++r) {
        int row = static_cast<int>(r) + 1;
        book.PutRowHeight(row, WorkbookRowHeight);
        const auto& cells = table.Rows[r];
        // Column 0 holds the time and takes the time style; every other column takes the value
        // style.
        for (size_t c = 0; c < cells.size(); ++c)
            PutShown(book, row, static_cast<int>(c), cells[c], c == 0 ? time : value);
    }
}

// The grid's first row and first column are labels written as header text, and inner cells are
// written only when they parse as numbers. The summary goes one row below the grid plus one blank
// row: a 3-row grid fills rows 0 to 2, leaves row 3 empty and puts the summary on row 4.
void WriteOptimizationResults(TWorkbookWriter& book, const TOptimizationResults& results) {
    book.AddSheet(OptimizationResultsSheetName);
    const TCellStyle header = HeaderCellStyle();
    const TCellStyle value = DataCellStyle(ValueNumberFormat);
    int rows = static_cast<int>(results.Grid.size());
    for (int r = 0; r < rows; ++r) {
        book.PutRowHeight(r, WorkbookRowHeight);
        const auto& cells = results.Grid[static_cast<size_t>(r)];
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            const std::string& text = cells[static_cast<size_t>(c)];
            if (r == 0 || c == 0) {
                book.PutColWidth(c, ResultsColumnWidth);
                book.PutString(r, c, text, header);
            } else if (auto number = ParseNumber(text)) {
                book.PutDouble(r, c, *number, value);
            }
        }
    }
    int row = rows + 1;
    book.PutRowHeight(row, WorkbookRowHeight);
    book.PutColWidth(0, ResultsColumnWidth);
    book.PutString(row, 0, "Average of relative error", header);
    // The summary label is always written, but the fitness value only when it is not MissingValue.
    if (results.Fitness != MissingValue)
        book.PutDouble(row, 1, results.Fitness, DataCellStyle(FitnessNumberFormat));
}

} // namespace

// A TWorkbookError is rethrown with its detail kept but with the calculation window's message;
// other exceptions pass through unchanged.
void SaveCalculationWorkbook(const std::filesystem::path& path,
                             const std::vector<TCalculationTable>& tables,
                             const TOptimizationResults* results) {
    try {
        auto book = CreateWorkbook(path);
        book->PutDefFont(WorkbookFontName, WorkbookFontPoints);
        for (const TCalculationTable& table : tables)
            WriteTable(*book, table);
        if (results) WriteOptimizationResults(*book, *results);
        // The first sheet is made active before CloseBook writes the file.
        book->PutActiveSheet(0);
        book->CloseBook();
    } catch (const TWorkbookError& e) {
        throw TWorkbookError(e.Detail(), CalculationFileIOErrorMessage);
    }
}

TWorkbookRowStream::TWorkbookRowStream(const TCalculationData& data, int run, TWorkbookWriter& book)
    : data_(data), run_(run), book_(book) {}

// Builds a table with ColumnCount header texts and pads names missing from ColumnNames with empty
// strings; it also sets the default font, since this is the first writing to the book.
void TWorkbookRowStream::Header() {
    TCalculationTable table;
    table.Caption = TimeCourseCaptions().front();
    for (int c = 0; c < data_.ColumnCount; ++c)
        table.Header.push_back(c < static_cast<int>(data_.ColumnNames.size()) ? data_.ColumnNames[c]
                                                                              : "");
    book_.PutDefFont(WorkbookFontName, WorkbookFontPoints);
    WriteTable(book_, table);
    // Data rows start below the header, and a nonzero nextRow_ also marks the header as written.
    nextRow_ = 1;
}

// Rows of other runs are ignored, and so is a whole row with MissingValue in any of its first
// ColumnCount values; values must hold at least ColumnCount entries.
void TWorkbookRowStream::RowComplete(int run, int, const std::vector<double>& values) {
    if (run != run_ || Failed()) return;
    for (int c = 0; c < data_.ColumnCount; ++c)
        if (values[static_cast<size_t>(c)] == MissingValue) return;
    try {
        // The header is written only when the first complete row arrives.
        if (nextRow_ == 0) Header();
        const int row = nextRow_++;
        book_.PutRowHeight(row, WorkbookRowHeight);
        // As the table shows them, so the workbook holds what the window's Save As writes.
        PutShown(book_, row, 0, TableTimeText(values[0]), DataCellStyle(TimeNumberFormat, true));
        const TCellStyle value = DataCellStyle(ValueNumberFormat);
        for (int c = 1; c < data_.ColumnCount; ++c)
            PutShown(book_, row, c, TableValueText(values[static_cast<size_t>(c)]), value);
        lastTime_ = values[0];
    } catch (const Error& e) {
        failure_ = e.what();
        if (const auto* book = dynamic_cast<const TWorkbookError*>(&e)) failure_ = book->Detail();
    }
}

// When no row was ever accepted, the sheet is still written with its header alone, unless an
// earlier call failed.
void TWorkbookRowStream::Finish() {
    if (nextRow_ != 0 || Failed()) return;
    try {
        Header();
    } catch (const TWorkbookError& e) {
        failure_ = e.Detail();
    }
}

} // namespace kr
