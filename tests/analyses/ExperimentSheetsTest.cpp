/*
 * Tests how experiment sheets of text cells are checked and turned into measured values, and how
 * CSV and workbook files are read into sheets. AcceptExperimentSheets reports the first bad cell
 * as a message, row and column, and leaves ExpValues empty when it refuses. CSV import and export
 * work on streams. The CsvFile fixture writes files into a fresh temporary folder, which TearDown
 * removes.
 */
#include "analyses/ExperimentSheets.h"
#include "platform/Errors.h"
#include "results/CalculationData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kr {
namespace {

// Reactant columns the sheets are checked against, with Time first.
const std::vector<std::string> Columns = {"Time", "A", "B"};

TExperimentSheet Sheet(std::vector<std::vector<std::string>> rows) {
    return {"Sheet1", Columns, std::move(rows)};
}

TEST(ExperimentSheets, NextMessagesForBadData) {
    // Each refusal starts with this line naming the sheet; some add a second line.
    const std::string first = "\r\nAn incorrect data was found in Sheet1 !\t";
    struct Case {
        std::vector<std::vector<std::string>> Rows;
        std::string Message;
        int Row, Column;
    };
    const std::vector<Case> cases = {
        {{{"0.5", "1", "1"}, {"1", "2", "2"}}, first + "\r\nThe start time must be 0.\t", 0, 0},
        {{{"0", "1", ""}, {"1", "2", "2"}},
         first + "\r\nPlease input the initial concentration of B.\t",
         0,
         2},
        {{{"0", "1", "1"}, {"1", "-2", "2"}}, first, 1, 1},
        {{{"0", "1", "1"}, {"1", "2", "abc"}}, first, 1, 2},
        // Times that go back would be skipped by the forward cursor: refused.
        {{{"0", "1", "1"}, {"2", "2", "2"}, {"1", "3", "3"}}, first, 2, 0},
        // A measurement without a time between rows that have times.
        {{{"0", "1", "1"}, {"", "2", "2"}, {"1", "3", "3"}}, first, 1, 1},
        // Initial values alone: nothing to compare.
        {{{"0", "1", "1"}}, first, 1, 0},
    };
    for (const auto& c : cases) {
        std::vector<TExperimentSheet> sheets = {Sheet(c.Rows)};
        TOptConditions conditions;
        TSheetCheck check = AcceptExperimentSheets(sheets, Columns, conditions);
        EXPECT_EQ(check.Message, c.Message) << c.Rows.size();
        EXPECT_EQ(check.Row, c.Row) << c.Message;
        EXPECT_EQ(check.Column, c.Column) << c.Message;
        // A refused sheet leaves no measured values behind.
        EXPECT_TRUE(conditions.ExpValues.empty());
    }
    // The start-time cell is set to 0 for the user.
    std::vector<TExperimentSheet> sheets = {Sheet({{"0.5", "1", "1"}, {"1", "2", "2"}})};
    TOptConditions conditions;
    AcceptExperimentSheets(sheets, Columns, conditions);
    // A nonzero start time is refused and also rewritten in place, so sheets must be a modifiable
    // vector.
    EXPECT_EQ(sheets[0].Rows[0][0], "0");
}

TEST(ExperimentSheets, AcceptedSheetsFillTheExperimentalValues) {
    std::vector<TExperimentSheet> sheets = {
        Sheet({{"0", "1", "2"}, {"0.5", "", "3"}, {"1.5", "4", ""}, {"", "", ""}})};
    sheets.push_back(Sheet({{"0", "1", "1"}, {"2", "0", "5"}}));
    sheets[1].Name = "Second";
    TOptConditions c;
    ASSERT_TRUE(AcceptExperimentSheets(sheets, Columns, c).Accepted());
    // The all-empty last row is not counted, and each end time is that sheet's last time.
    EXPECT_EQ(c.ExpRowCounts, (std::vector<int>{3, 2}));
    EXPECT_EQ(c.ExpEndTimes, (std::vector<double>{1.5, 2.0}));
    EXPECT_EQ(c.ExpSheetNames, (std::vector<std::string>{"Sheet1", "Second"}));
    // Empty cells become MissingValue.
    EXPECT_EQ(c.ExpValues[0][1], (std::vector<double>{1, MissingValue, 4}));
    EXPECT_EQ(c.ExpValues[0][2], (std::vector<double>{2, 3, MissingValue}));
}

TEST(ExperimentSheets, CsvImportAndExport) {
    // Row two holds a negative value and a non-number: both cells are emptied rather than refused.
    std::istringstream in("Time,A,B\n0,1,2\n1,-3,x\n2,4,5\nSec,1,1\n3,9,9\n");
    TExperimentSheet sheet;
    sheet.Name = "Sheet1";
    ImportSheetCsv(in, Columns, sheet);
    // Only three rows were read, yet the sheet holds 10; the rest are empty rows.
    EXPECT_EQ(sheet.Rows.size(), 10u);
    EXPECT_EQ(sheet.Rows[1], (std::vector<std::string>{"1", "", ""}));
    EXPECT_EQ(sheet.Rows[2], (std::vector<std::string>{"2", "4", "5"}));
    // "Sec" ends the import.
    EXPECT_EQ(sheet.Rows[3], (std::vector<std::string>{"", "", ""}));
    std::ostringstream out;
    ExportSheetCsv(sheet, out);
    // The header is quoted and rows end at the last non-empty one. Empty cells stay blank.
    EXPECT_EQ(out.str(), "\"Time\",\"A\",\"B\"\n0,1,2\n1,,\n2,4,5\n");
}

class CsvFile : public testing::Test {
protected:
    std::filesystem::path folder;
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kr-sheet-XXXXXX").string();
        // mkdtemp replaces XXXXXX in place, so pattern becomes the path of the created folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path Write(const std::string& text) {
        auto path = folder / "data.csv";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is read.
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(CsvFile, ColumnsAreMatchedByName) {
    // Headers are matched by name regardless of order and letter case ("time"), and cells are
    // reordered to Columns. The sheet takes the file's stem as its name.
    TExperimentSheet sheet = ReadExperimentCsv(Write("time,B,A\n0,2,1\n1,3,\n"), Columns);
    EXPECT_EQ(sheet.Name, "data");
    ASSERT_EQ(sheet.Rows.size(), 2u);
    EXPECT_EQ(sheet.Rows[0], (std::vector<std::string>{"0", "1", "2"}));
    // The missing A in row two stays an empty cell.
    EXPECT_EQ(sheet.Rows[1], (std::vector<std::string>{"1", "", "3"}));
}

TEST_F(CsvFile, UnknownHeadersAreRefused) {
    struct Case {
        std::string Text, Message;
    };
    for (const Case& c : std::vector<Case>{
             {"T,A\n0,1\n", "\r\nThe data name of first column need to be'Time'!!\t"},
             {"Time,A,Q\n0,1,1\n",
              "\r\nReactant name Q does not exist in the reaction scheme !!\t"},
             {"Time,A,B,a\n0,1,1,1\n", "\r\nThe column a is given twice (columns 2 and 4).\t"},
         }) {
        // Each text must throw; reaching ADD_FAILURE means it was read.
        try {
            ReadExperimentCsv(Write(c.Text), Columns);
            ADD_FAILURE() << c.Text;
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
    }
    // A file that does not exist also throws Error.
    EXPECT_THROW(ReadExperimentCsv(folder / "missing.csv", Columns), Error);
}

// A workbook that is not read (.ods), or a workbook under another name, is told as such,
// not as a CSV file whose first column is not "Time".
TEST_F(CsvFile, WorkbooksOfOtherKindsAreNotReadAsCsv) {
    // A .ods name in any letter case, or zip or compound-document bytes under a .csv name, all get
    // the same message.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"data.ods", std::string("PK\x03\x04", 4) + "rest of a zip package"},
             {"Data.ODS", "Time,A,B\n0,1,1\n1,2,2\n"},
             {"book.csv", std::string("PK\x03\x04", 4) + "rest of a zip package"},
             {"old.csv", std::string("\xD0\xCF\x11\xE0", 4) + " compound document"},
         }) {
        // Binary mode writes the leading bytes unchanged.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        try {
            ReadExperimentFile(folder / name, Columns);
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "\r\nNot a file of measured data: they are read from CSV files and from "
                      ".xlsx or .xls workbooks.\t")
                << name;
        }
    }
    // A CSV file under a name of no known kind is still read.
    std::ofstream(folder / "data.txt") << "Time,A,B\n0,1,1\n1,2,2\n";
    // Neither its name nor its content marks this file as another kind, so it is read as CSV into
    // one sheet.
    EXPECT_EQ(ReadExperimentFile(folder / "data.txt", Columns).size(), 1u);
}

} // namespace
} // namespace kr
