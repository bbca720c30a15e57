/*
 * Checks that experiment data written with WriteExperimentWorkbook reads back through
 * ReadExperimentWorkbook. It also checks sheet headers against the model's column names, with
 * exact messages, and checks that workbooks made by other programs read the same way. Each read is
 * given the expected columns. The result carries those names as its header and keeps every cell as
 * text, empty where nothing usable was found.
 */
#include "results/ExperimentWorkbook.h"
#include "WorkbookTestSupport.h"
#include "results/Workbook.h"

#include <gtest/gtest.h>

using namespace kr;
using namespace kr::testing_support;

namespace {

const std::vector<std::string> Columns = {"Time", "S", "P"};
using Rows = std::vector<std::vector<std::string>>;

// Returns the message of the Error thrown by the read, or "no error" when the read succeeds.
std::string ReadError(const std::filesystem::path& path,
                      const std::vector<std::string>& columns = Columns) {
    try {
        ReadExperimentWorkbook(path, columns);
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

class ExperimentWorkbook : public ::testing::TestWithParam<std::string> {
protected:
    TempFolder folder;
    // The default base name is "data", followed by the parameter's extension.
    std::filesystem::path Path(const std::string& name = "data") const {
        return folder / (name + GetParam());
    }
};

TEST_P(ExperimentWorkbook, SheetsReadBackAsWritten) {
    std::vector<TExperimentSheet> sheets = {
        {"Exp 1", Columns, {{"0", "10", "0"}, {"0.5", "8.5", ""}, {"1", "7.25", "2.75"}}},
        {"High S",
         Columns,
         {{"0", "20", "0.001"}, {"2", "", "1E-5"}, {"", "3", "3"}, {"4", "1", "1"}}},
    };
    WriteExperimentWorkbook(Path(), sheets);
    // Names are matched without regard to letter case, and the header read back holds the
    // requested names, not the file's.
    auto read = ReadExperimentWorkbook(Path(), {"TIME", "s", "P"});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Name, "Exp 1");
    EXPECT_EQ(read[0].Header, (std::vector<std::string>{"TIME", "s", "P"}));
    // Empty strings are written as empty cells and read back as "".
    EXPECT_EQ(read[0].Rows, sheets[0].Rows);
    EXPECT_EQ(read[1].Name, "High S");
    // Writing stops at the first row without a time.
    EXPECT_EQ(read[1].Rows, (Rows{{"0", "20", "0.001"}, {"2", "", "1E-5"}}));

    auto dump = DumpWorkbook(Path());
    if (!dump) GTEST_SKIP() << "no independent reader for " << GetParam();
    EXPECT_EQ(dump->Sheets, "Exp 1|High S") << dump->Output;
    // A dumped cell lists its value, number format, font, size, fill, horizontal and vertical
    // alignment.
    const auto& header = dump->Cell("Exp 1", "B1");
    EXPECT_EQ(header, (std::vector<std::string>{"S", "General", "Tahoma", "8.0", "FFFF99", "center",
                                                "center"}));
    const auto& value = dump->Cell("Exp 1", "B3");
    EXPECT_EQ(DumpNumber(value[0]), 8.5);
    // From element 4 on come the fill and the two alignments of a plain value cell.
    EXPECT_EQ(std::vector<std::string>(value.begin() + 4, value.end()),
              (std::vector<std::string>{"none", "right", "center"}));
    EXPECT_EQ(dump->Cell("Exp 1", "C3")[0], "<none>");
    // Sheet row 5 would hold the row {"4", "1", "1"}, which was not written.
    EXPECT_EQ(dump->Cell("High S", "B5")[0], "<none>");
    EXPECT_EQ((dump->RowHeights[{"Exp 1", 3}]), 21.75);
}

TEST_P(ExperimentWorkbook, HeadersMustNameTheColumns) {
    struct Case {
        std::vector<std::string> header;
        std::string message;
    };
    // Each case writes a good sheet before the bad one, so the message must come from the second
    // sheet and name it.
    const std::vector<Case> cases = {
        {{"Zeit", "S", "P"}, "\r\nThe data name of first column need to be'Time'!!\t"},
        {{"time", "S", "Q"}, "\r\nReactant name Q does not exist in the reaction scheme !!\t"},
        // A sheet with fewer columns than the model: the missing column is named.
        {{"Time", "S"},
         "\r\nThe sheet Bad has no name in column 3 of its first row; the column of P is "
         "expected there.\t"},
    };
    for (const Case& c : cases) {
        // The same file is overwritten for each case.
        WriteExperimentWorkbook(
            Path(), {{"Fine", Columns, {{"0", "1", "1"}}}, {"Bad", c.header, {{"0", "1"}}}});
        EXPECT_EQ(ReadError(Path()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExperimentWorkbook, ::testing::Values(".xlsx", ".xls"),
                         [](const auto& info) { return info.param.substr(1); });

// A workbook as a spreadsheet program writes it: numbers and texts mixed, a sheet without
// data, unit rows, negative values, text cells holding numbers.
const char* MakeForeignWorkbook = R"(
import sys, openpyxl
book = openpyxl.Workbook()
notes = book.active
notes.title = "Notes"
notes["A1"] = "Time"
notes["B1"] = "measured on Monday"
exp = book.create_sheet("Exp A")
for row in [["time", "s", "P", "extra"], [0, 10, 0, "x"], [0.5, "8.5", -1], [1, "abc", None, 5],
            ["2", 6.25, 1.5], ["MIN", 1, 1], [3, 1, 1]]:
    exp.append(row)
second = book.create_sheet("Exp B")
for row in [["Time", "S", "P"], [0, 1, 2], [0.1, 0.2, 0.3], [None, 5, 5], [4, 4, 4]]:
    second.append(row)
book.save(sys.argv[1])
)";

// The "Notes" sheet, which has no data rows, is left out. In Exp A the texts "8.5" and "2" count
// as numbers, while -1 and "abc" become empty. The extra column is ignored, and reading stops at
// the "MIN" row, so the row with time 3 is lost. Exp B stops at its row without a time.
const std::vector<TExperimentSheet> ForeignSheets = {
    {"Exp A", Columns, {{"0", "10", "0"}, {"0.5", "8.5", ""}, {"1", "", ""}, {"2", "6.25", "1.5"}}},
    {"Exp B", Columns, {{"0", "1", "2"}, {"0.1", "0.2", "0.3"}}},
};

void ExpectForeignSheets(const std::vector<TExperimentSheet>& read) {
    ASSERT_EQ(read.size(), ForeignSheets.size());
    // Only names and rows are compared, not headers.
    for (size_t s = 0; s < read.size(); ++s) {
        EXPECT_EQ(read[s].Name, ForeignSheets[s].Name);
        EXPECT_EQ(read[s].Rows, ForeignSheets[s].Rows) << read[s].Name;
    }
}

TEST(ForeignWorkbook, SpreadsheetProgramsBooksReadAsExperimentSheets) {
    if (!PythonHasModule("openpyxl")) GTEST_SKIP() << "python3-openpyxl is not installed";
    TempFolder folder;
    auto xlsx = folder / "foreign.xlsx";
    // The script gets the output path as its argument and runs in the temporary folder.
    auto made = RunPython(MakeForeignWorkbook, {xlsx.string()}, folder.root());
    ASSERT_TRUE(made.succeeded()) << made.output;
    ExpectForeignSheets(ReadExperimentWorkbook(xlsx, Columns));

    const std::filesystem::path ssconvert = "/usr/bin/ssconvert";
    if (!std::filesystem::exists(ssconvert))
        GTEST_SKIP() << "gnumeric's ssconvert is not installed";
    auto xls = folder / "foreign.xls";
    // ssconvert saves the same book as .xls, so the .xls reader must yield the same sheets.
    auto converted = RunProcess({ssconvert.string(), "--export-type=Gnumeric_Excel:excel_biff8",
                                 xlsx.string(), xls.string()},
                                folder.root());
    ASSERT_TRUE(converted.succeeded()) << converted.output;
    ExpectForeignSheets(ReadExperimentWorkbook(xls, Columns));
}

} // namespace
