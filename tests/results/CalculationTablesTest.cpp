/*
 * Checks how calculation data becomes text tables, and how those tables are saved as CSV and as
 * workbooks and read back. MakeData fills a TCalculationData with values that need rounding before
 * they are shown. BuildCalculationTables turns each run into a captioned table of shown strings.
 * The save functions write those strings, so every check compares file contents with the table
 * text, not with the raw values. Workbook tests run once per file extension, and the style checks
 * are skipped when DumpWorkbook finds no reader for the format.
 */
#include "results/CalculationTables.h"
#include "WorkbookTestSupport.h"
#include "results/Workbook.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kr;
using namespace kr::testing_support;

namespace {

// Runs x rows of Time, "S" and "P"; time = row / 8 (three decimals are not enough for it).
TCalculationData MakeData(int runs, int rows) {
    TCalculationData data;
    data.RunCount = runs;
    data.ColumnCount = 3;
    data.ColumnNames = {"Time", "S", "P"};
    // Here rows - 1 plot points give rows output rows, so MakeData(2, 51) yields tables of 51
    // rows, as the checks below show.
    data.SetPlotPoints(rows - 1);
    // Storage is allocated after the counts are set and before any SetCalcValue.
    data.AllocateCalcData();
    for (int run = 0; run < runs; ++run)
        for (int row = 0; row < rows; ++row) {
            // Row 1 gives 0.1251 and row 3 gives 0.3751, which the tables show as "0.125" and
            // "0.375"; the added 0.0001 proves the time column is rounded to three decimals.
            data.SetCalcValue(run, 0, row / 8.0 + 0.0001, row);
            // For run 0, row 1 this is 1.23456789e-5 × 2 = 2.46913578e-5, shown with eight
            // significant digits as "2.4691358E-5".
            data.SetCalcValue(run, 1, 1.23456789e-5 * (row + 1) * (run + 1), row);
            data.SetCalcValue(run, 2, -98765.4321 * row, row);
        }
    return data;
}

TEST(CalculationTable, EndsBeforeTheFirstRowWithAMissingValue) {
    TCalculationData data = MakeData(2, 51);
    // Run 0 first misses a value in row 41, before the miss in row 45, so its table keeps rows 0
    // to 40.
    data.SetCalcValue(0, 2, MissingValue, 41);
    data.SetCalcValue(0, 1, MissingValue, 45);
    // Column index ColumnCount + 2 is 5, past the three columns; a missing value there leaves run
    // 1 at its full 51 rows.
    data.SetCalcValue(1, data.ColumnCount + 2, MissingValue, 10); // check model: not shown
    auto tables = BuildCalculationTables(data, {"GA = 0.5", "GA = 1"});
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].Rows.size(), 41u); // output rows 0 .. 40
    EXPECT_EQ(tables[1].Rows.size(), 51u);
    EXPECT_EQ(tables[1].Caption, "GA = 1");
    EXPECT_EQ(tables[0].Header, (std::vector<std::string>{"Time", "S", "P"}));
    EXPECT_EQ(tables[0].Rows[1],
              (std::vector<std::string>{"0.125", "2.4691358E-5", "-9.8765432E+4"}));
    EXPECT_EQ(tables[0].Rows[3][0], "0.375"); // 0.3751 shown with three decimals

    // After an aborted estimation only the initial row is left.
    for (int row = 1; row < data.RowCount; ++row)
        data.SetCalcValue(1, 1, MissingValue, row);
    EXPECT_EQ(BuildCalculationTable(data, 1, "Exp").Rows.size(), 1u);
}

TEST(CalculationTable, CaptionsOfTheVariants) {
    // A time course has a single table, captioned "Sheet1".
    EXPECT_EQ(TimeCourseCaptions(), std::vector<std::string>{"Sheet1"});
    EXPECT_EQ(ScanCaptions("GA", {0.5, 1.0, 1.5}),
              (std::vector<std::string>{"GA = 0.5", "GA = 1", "GA = 1.5"}));
    // 0.1 + 0.2 is not exactly 0.3 in binary, yet the caption shows "0.3". A small value is
    // written in E notation without padding, "1E-5".
    EXPECT_EQ(ScanCaptions("k", {1e-5, 0.1 + 0.2}),
              (std::vector<std::string>{"k = 1E-5", "k = 0.3"}));
}

TEST(CalculationTable, CsvExportWritesTheTableAsShown) {
    TCalculationTable table{
        "Sheet1", {"Time", "A,B", "say \"x\""}, {{"0.000", "1.0000000E+0", "2.0000000E-3"}}};
    std::ostringstream out;
    WriteTableCsv(table, out);
    // A field holding a comma or a quote is enclosed in quotes and its own quotes are doubled, so
    // say "x" becomes "say ""x"""; each line ends with a bare newline.
    EXPECT_EQ(out.str(), "Time,\"A,B\",\"say \"\"x\"\"\"\n0.000,1.0000000E+0,2.0000000E-3\n");
}

class CalculationWorkbook : public ::testing::TestWithParam<std::string> {
protected:
    TempFolder folder;
    // The parameter is the extension, ".xlsx" or ".xls", which picks the file format.
    std::filesystem::path Path() const { return folder / ("results" + GetParam()); }
};

TEST_P(CalculationWorkbook, HoldsTheShownNumbersAndFormats) {
    TCalculationData data = MakeData(2, 21);
    auto tables = BuildCalculationTables(data, ScanCaptions("GA", {0.5, 1.0}));
    TOptimizationResults results{{{"Name", "Value", "Standard Deviation"},
                                  {"GA", "1.2345678E+0", "-"},
                                  {"R1:k", "2.0000000E-3", "1.0000000E-4"}},
                                 3.25};
    // Passing results adds a third sheet after the two scan sheets.
    SaveCalculationWorkbook(Path(), tables, &results);

    auto book = ReadWorkbook(Path());
    ASSERT_EQ(book->GetSheetCount(), 3);
    EXPECT_EQ(book->GetSheetName(0), "GA = 0.5");
    EXPECT_EQ(book->GetSheetName(1), "GA = 1");
    EXPECT_EQ(book->GetSheetName(2), "Optimization Results");
    book->PutSheetNo(1);
    EXPECT_EQ(book->GetString(0, 1), "S");
    // Sheet row 0 is the header, so table row r lies in sheet row r + 1. Each stored number equals
    // its shown text parsed back.
    for (int row = 0; row < 21; ++row) {
        EXPECT_EQ(book->GetCell(row + 1, 0).Number, std::stod(tables[1].Rows[row][0]));
        EXPECT_EQ(book->GetCell(row + 1, 1).Number, std::stod(tables[1].Rows[row][1]));
    }
    EXPECT_EQ(book->GetCell(4, 0).Number, 0.375); // the shown, rounded time
    // 21 data rows fill sheet rows 1 to 21, so row 22 is empty.
    EXPECT_EQ(book->GetString(22, 0), "");

    auto dump = DumpWorkbook(Path());
    if (!dump) GTEST_SKIP() << "no independent reader for " << GetParam();
    EXPECT_EQ(dump->Sheets, "GA = 0.5|GA = 1|Optimization Results") << dump->Output;
    EXPECT_EQ(dump->Active, "GA = 0.5");
    // number format, font, size, fill, horizontal, vertical
    using Look = std::vector<std::string>;
    auto look = [&](const std::string& sheet, const std::string& ref) {
        // Element 0 of a dumped cell is its value; look drops it and keeps the six attributes
        // listed above.
        const auto& cell = dump->Cell(sheet, ref);
        return Look(cell.begin() + 1, cell.end());
    };
    const std::string s = "GA = 0.5";
    EXPECT_EQ(dump->Cell(s, "A1")[0], "Time");
    EXPECT_EQ(look(s, "A1"), (Look{"General", "Tahoma", "8.0", "FFFF99", "center", "center"}));
    EXPECT_EQ(look(s, "C1"), look(s, "A1"));
    // A4 is the third data row, time 0.2501, stored rounded as 0.25.
    EXPECT_EQ(DumpNumber(dump->Cell(s, "A4")[0]), 0.25);
    EXPECT_EQ(look(s, "A4"), (Look{"#0.000", "Tahoma", "8.0", "FFFF99", "right", "center"}));
    // B4 is 1.23456789e-5 × 3 = 3.70370367e-5, stored as its shown eight digits.
    EXPECT_EQ(DumpNumber(dump->Cell(s, "B4")[0]), 3.7037037e-5);
    EXPECT_EQ(look(s, "B4"), (Look{"#.0000000E+0", "Tahoma", "8.0", "none", "right", "center"}));
    EXPECT_EQ(look(s, "C22"), look(s, "B4"));
    // The header plus 21 data rows make rows 0 to 21.
    for (int row = 0; row <= 21; ++row)
        EXPECT_EQ((dump->RowHeights[{s, row}]), 21.75) << row;
    for (int column = 0; column < 3; ++column)
        EXPECT_NEAR((dump->ColumnWidths[{s, column}]), 20.0, 0.75) << column;

    const std::string r = "Optimization Results";
    EXPECT_EQ(dump->Cell(r, "A1")[0], "Name");
    // The header row and the name column of the results sheet both take the header look.
    EXPECT_EQ(look(r, "C1"), look(s, "A1"));
    EXPECT_EQ(dump->Cell(r, "A3")[0], "R1:k");
    EXPECT_EQ(look(r, "A3"), look(s, "A1"));
    EXPECT_EQ(DumpNumber(dump->Cell(r, "B2")[0]), 1.2345678);
    EXPECT_EQ(look(r, "B2")[0], "#.0000000E+0");
    EXPECT_EQ(dump->Cell(r, "C2")[0], "<none>"); // "-" is no number
    EXPECT_EQ(DumpNumber(dump->Cell(r, "C3")[0]), 1e-4);
    // Row 4 stays blank between the parameter rows and the average.
    EXPECT_EQ(dump->Cell(r, "A4")[0], "<none>");
    EXPECT_EQ(dump->Cell(r, "A5")[0], "Average of relative error");
    EXPECT_EQ(DumpNumber(dump->Cell(r, "B5")[0]), 3.25);
    EXPECT_EQ(look(r, "B5")[0], "#0.0000000");
    EXPECT_NEAR((dump->ColumnWidths[{r, 2}]), 25.0, 0.75);
}

INSTANTIATE_TEST_SUITE_P(Formats, CalculationWorkbook, ::testing::Values(".xlsx", ".xls"),
                         [](const auto& info) { return info.param.substr(1); });

TEST(CalculationWorkbookFile, TimeCourseIsOneSheetAndFailuresNameTheFileError) {
    TempFolder folder;
    TCalculationData data = MakeData(1, 5);
    // Writing the data directly, without captions, gives one sheet named "Sheet1".
    WriteCalculationWorkbook(data, folder / "run.xlsx");
    auto book = ReadWorkbook(folder / "run.xlsx");
    ASSERT_EQ(book->GetSheetCount(), 1);
    EXPECT_EQ(book->GetSheetName(0), "Sheet1");
    // The folder "missing" does not exist, so neither format can create the file.
    for (const char* name : {"missing/run.xlsx", "missing/run.xls"}) {
        try {
            WriteCalculationWorkbook(data, folder / name);
            ADD_FAILURE() << name;
        } catch (const TWorkbookError& e) {
            // The message is fixed and the cause goes to Detail.
            EXPECT_STREQ(e.what(), "\r\nFile I/O error.");
            EXPECT_FALSE(e.Detail().empty());
        }
    }
}

} // namespace
