/*
 * Checks that run -o with a workbook ending writes the numbers the text table shows, and that
 * sheet limits are enforced before any calculation. The first test parses a --table-format CSV run
 * into fields. It then reads each written workbook back with ReadWorkbook and compares header
 * strings and parsed numbers cell by cell. The second test expects exit 2 and no file for runs
 * that overflow a sheet, and a written file for the largest run a .xls sheet holds.
 */
#include "CliRunner.h"
#include "platform/NumberFormat.h"
#include "results/Workbook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace kr {
namespace {

using test::Example;
using test::RunCli;

// `run -o FILE.xlsx|FILE.xls` writes the table as the results window saves it: one sheet
// "Sheet1" holding the numbers the table shows.
TEST(RunWorkbookTest, WritesTheTableAsAWorkbook) {
    // mkdtemp replaces the XXXXXX in the string in place and creates the folder, so each test
    // process writes into a folder of its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "kr-cli-book-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    test::RunResult table = RunCli({"run", Example("EnzymeReaction.krm"), "--end", "5", "--points",
                                    "40", "--table-format", "--quiet"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    // Each line of the text table is split at commas into its fields; row 0 is the header.
    std::vector<std::vector<std::string>> lines;
    std::istringstream text(table.out);
    for (std::string line; std::getline(text, line);) {
        lines.emplace_back();
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            lines.back().push_back(field);
    }
    // 40 points give 42 lines: the header and 41 rows, time 0 included.
    ASSERT_EQ(lines.size(), 42u);

    // The upper-case .XLS shows the ending is matched without regard to case; both endings must
    // give a single sheet named Sheet1.
    for (const char* name : {"out.xlsx", "out.XLS"}) {
        const std::string path = (folder / name).string();
        test::RunResult r = RunCli({"run", Example("EnzymeReaction.krm"), "--end", "5", "--points",
                                    "40", "--quiet", "-o", path});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto book = ReadWorkbook(path);
        ASSERT_EQ(book->GetSheetCount(), 1);
        EXPECT_EQ(book->GetSheetName(0), "Sheet1");
        book->PutSheetNo(0);
        for (size_t row = 0; row < lines.size(); ++row)
            for (size_t c = 0; c < lines[row].size(); ++c) {
                // Row 0 holds the column names as strings. Every other cell must equal the number
                // parsed from the table's text, so the workbook holds the values as the table
                // shows them, not at full precision.
                if (row == 0)
                    EXPECT_EQ(book->GetString(0, static_cast<int>(c)), lines[0][c]);
                else
                    EXPECT_EQ(book->GetCell(static_cast<int>(row), static_cast<int>(c)).Number,
                              *ParseNumber(lines[row][c]))
                        << name << " " << row << " " << c;
            }
        // The row just past the data must read as an empty string, so no extra row was written.
        EXPECT_EQ(book->GetString(static_cast<int>(lines.size()), 0), "");
    }

    // An output path inside a folder that does not exist is bad output: exit 2 with the system's
    // error text.
    test::RunResult failed = RunCli({"run", Example("EnzymeReaction.krm"), "--quiet", "-o",
                                     (folder / "missing" / "out.xlsx").string()});
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_NE(failed.err.find("No such file or directory"), std::string::npos) << failed.err;
    // The folder made by mkdtemp is removed with everything written into it.
    std::filesystem::remove_all(folder);
}

// More rows than a sheet holds are refused before the run, and nothing is written.
TEST(RunWorkbookTest, RefusesMoreRowsThanASheetHoldsBeforeTheRun) {
    test::CliHome home;
    struct Case {
        const char* name;
        const char* points;
        const char* message;
    };
    // Rows are points plus two, the start row and the header. 65535 points make 65537 rows, one
    // more than the 65536 of a .xls sheet; 1048575 points likewise overflow the 1048576 rows of an
    // .xlsx sheet.
    for (const Case& c : {Case{"big.xls", "65535",
                               "65537 rows (the header and 65536 rows of "
                               "values) are more than a .xls sheet holds "
                               "(65536)"},
                          Case{"big.xlsx", "1048575",
                               "are more than an .xlsx sheet holds "
                               "(1048576)"}}) {
        const std::string path = (home / c.name).string();
        test::RunResult r = RunCli({"run", Example("EnzymeReaction.krm"), "--end", "100",
                                    "--points", c.points, "--quiet", "-o", path},
                                   &home);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // No text starting with "Calculation" shows the limit was checked before the run started.
        EXPECT_EQ(r.err.find("Calculation"), std::string::npos) << r.err;
        // The refused path must not exist afterwards, not even as an empty file.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The largest run a .xls sheet holds is written.
    const std::string fits = (home / "fits.xls").string();
    // 65534 points give 65536 rows, exactly a .xls sheet. The last row sits at index 65535 and
    // holds the end time 100.
    test::RunResult r = RunCli({"run", Example("EnzymeReaction.krm"), "--end", "100", "--points",
                                "65534", "--interpret", "--quiet", "-o", fits},
                               &home);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto book = ReadWorkbook(fits);
    book->PutSheetNo(0);
    EXPECT_EQ(book->GetCell(65535, 0).Number, 100.0);
}

} // namespace
} // namespace kr
