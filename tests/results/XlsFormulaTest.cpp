// Formula cells of .xls workbooks read as the results stored with them.
#include "WorkbookTestSupport.h"
#include "XlsFormulaBook.h"
#include "results/ExperimentWorkbook.h"
#include "results/Workbook.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::testing_support;

namespace {

using Kind = XlsCell::Kind;

// Passed to ReadExperimentWorkbook; they match the header texts in row 0 of Measurements.
const std::vector<std::string> Columns = {"Time", "S"};

XlsCell Cell(unsigned row, unsigned column, Kind kind, double number, std::string text = "") {
    return {row, column, kind, number, std::move(text)};
}

// Row 0 holds the headers and rows 1 to 3 hold data. Row 2 stores numeric formula results, and row
// 3 stores the text result "3" in the time column; the first test expects exactly these values.
std::vector<XlsCell> Measurements() {
    return {Cell(0, 0, Kind::Text, 0, "Time"),     Cell(0, 1, Kind::Text, 0, "S"),
            Cell(1, 0, Kind::Number, 0),           Cell(1, 1, Kind::Number, 10),
            Cell(2, 0, Kind::FormulaNumber, 1.5),  Cell(2, 1, Kind::FormulaNumber, 5),
            Cell(3, 0, Kind::FormulaText, 0, "3"), Cell(3, 1, Kind::Number, 2.5)};
}

TEST(XlsFormulaTest, FormulaCellsGiveTheirStoredResults) {
    TempFolder folder;
    WriteText(folder / "data.xls", XlsWorkbookWithFormulas("Run 1", Measurements()));
    std::vector<TExperimentSheet> sheets = ReadExperimentWorkbook(folder / "data.xls", Columns);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].Name, "Run 1");
    // A formula in the time column no longer ends the data.
    EXPECT_EQ(sheets[0].Rows,
              (std::vector<std::vector<std::string>>{{"0", "10"}, {"1.5", "5"}, {"3", "2.5"}}));
}

TEST(XlsFormulaTest, AnErrorResultIsRefusedNamingTheCell) {
    std::vector<XlsCell> cells = Measurements();
    // Zero-based row 4, column 1 is the cell the user sees as B5, which the error message is
    // expected to name.
    cells.push_back(Cell(4, 0, Kind::Number, 4));
    cells.push_back(Cell(4, 1, Kind::FormulaError, 0));
    TempFolder folder;
    WriteText(folder / "data.xls", XlsWorkbookWithFormulas("Run 1", cells));
    try {
        ReadExperimentWorkbook(folder / "data.xls", Columns);
        // Reached only when reading throws no Error.
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("cell B5 of the sheet Run 1"), std::string::npos)
            << e.what();
    }
}

} // namespace
