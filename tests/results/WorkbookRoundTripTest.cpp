/*
 * Writes a sample workbook in each format and reads it back, both with this project's reader and,
 * where one exists, with an independent reader. It checks numbers, texts, sheet names, the active
 * sheet and the default font. Further tests cover how TSheetNames makes names acceptable, the row
 * and column limits of .xls, a large .xls file, and a writer destroyed before CloseBook.
 */
#include "WorkbookTestSupport.h"
#include "results/Workbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kr;
using namespace kr::testing_support;

namespace {

// Zero, negative zero, values near the limits of the double range and the smallest subnormal must
// all survive both formats.
const std::vector<double> Numbers = {
    0.0,    1.5, -2.25e-7,      1.2345678e300, 6.02214076e23,
    1e-300, 0.1, 123456789.125, -0.0,          4.9406564584124654e-324};

class WorkbookRoundTrip : public ::testing::TestWithParam<std::string> {
protected:
    TempFolder folder;
    std::filesystem::path Path() const { return folder / ("book" + GetParam()); }

    void WriteSample() {
        auto book = CreateWorkbook(Path());
        // The dump below expects this font on written cells.
        book->PutDefFont("Tahoma", 8.0);
        // AddSheet returns the name actually used; these names need no change.
        EXPECT_EQ(book->AddSheet("GA = 0.5"), "GA = 0.5");
        book->PutString(0, 0, "Time", {});
        // Non-ASCII UTF-8 text must read back byte for byte.
        book->PutString(0, 1, "Glc-6-P \xC2\xB5M", {});
        book->PutString(0, 2, "\xE6\x97\xA5\xE6\x9C\xAC", {}); // two CJK characters
        for (size_t i = 0; i < Numbers.size(); ++i)
            book->PutDouble(static_cast<int>(i) + 1, 1, Numbers[i], {});
        book->PutDouble(3, 1, 42.0, {}); // a later write replaces the cell
        // A lone distant cell widens the used range to row 500, column 4.
        book->PutDouble(500, 4, 7.0, {});
        EXPECT_EQ(book->AddSheet("Zweites Blatt \xC3\x9F"), "Zweites Blatt \xC3\x9F");
        book->PutString(1, 0, "x", {});
        book->PutActiveSheet(0);
        book->CloseBook();
    }
};

TEST_P(WorkbookRoundTrip, NumbersTextsAndSheetNamesReadBack) {
    WriteSample();
    auto book = ReadWorkbook(Path());
    ASSERT_EQ(book->GetSheetCount(), 2);
    EXPECT_EQ(book->GetSheetName(0), "GA = 0.5");
    EXPECT_EQ(book->GetSheetName(1), "Zweites Blatt \xC3\x9F");
    book->PutSheetNo(0);
    EXPECT_EQ(book->GetString(0, 0), "Time");
    EXPECT_EQ(book->GetString(0, 1), "Glc-6-P \xC2\xB5M");
    EXPECT_EQ(book->GetString(0, 2), "\xE6\x97\xA5\xE6\x9C\xAC");
    for (size_t i = 0; i < Numbers.size(); ++i) {
        TCell cell = book->GetCell(static_cast<int>(i) + 1, 1);
        ASSERT_EQ(cell.Type, TCell::Kind::Number) << i;
        double expected = i == 2 ? 42.0 : Numbers[i];
        // The value passes if it is bitwise equal or compares equal with ==. So -0.0 may come back
        // as either zero, while every other value must be exact.
        EXPECT_EQ(std::memcmp(&cell.Number, &expected, sizeof expected) == 0 ||
                      cell.Number == expected,
                  true)
            << i << ": " << cell.Number;
    }
    // The number 7.0 reads back as the text "7".
    EXPECT_EQ(book->GetString(500, 4), "7");
    EXPECT_EQ(book->GetString(1, 0), "");     // an empty cell
    EXPECT_EQ(book->GetString(9999, 99), ""); // outside the used range
    book->PutSheetNo(1);
    EXPECT_EQ(book->GetString(1, 0), "x");
    EXPECT_EQ(book->GetString(0, 1), "");
}

TEST_P(WorkbookRoundTrip, IndependentReaderSeesTheSameBook) {
    WriteSample();
    auto dump = DumpWorkbook(Path());
    if (!dump) GTEST_SKIP() << "no independent reader for " << GetParam();
    EXPECT_EQ(dump->Sheets, "GA = 0.5|Zweites Blatt \xC3\x9F") << dump->Output;
    EXPECT_EQ(dump->Active, "GA = 0.5");
    EXPECT_EQ(dump->Cell("GA = 0.5", "B1")[0], "Glc-6-P \xC2\xB5M");
    EXPECT_EQ(dump->Cell("GA = 0.5", "C1")[0], "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(dump->Cell("GA = 0.5", "B1")[2], "Tahoma");
    EXPECT_EQ(dump->Cell("GA = 0.5", "B1")[3], "8.0");
    for (size_t i = 0; i < Numbers.size(); ++i) {
        // Spreadsheet references count rows from 1, so Numbers[0], in row 1, is B2.
        std::string ref = "B" + std::to_string(i + 2);
        double expected = i == 2 ? 42.0 : Numbers[i];
        EXPECT_EQ(DumpNumber(dump->Cell("GA = 0.5", ref)[0]), expected) << ref;
    }
    EXPECT_EQ(dump->Cell("Zweites Blatt \xC3\x9F", "A2")[0], "x");
}

INSTANTIATE_TEST_SUITE_P(Formats, WorkbookRoundTrip, ::testing::Values(".xlsx", ".xls"),
                         [](const auto& info) { return info.param.substr(1); });

TEST(SheetNames, AreMadeAcceptableToBothFormats) {
    struct Case {
        std::string wanted, given;
    };
    // Characters such as ':', '[', '/' and ']', and quotes at the ends, become '_', while an inner
    // apostrophe stays. An empty name becomes "Sheet", and long names are cut to 31 characters. A
    // taken name gets " (2)" within those 31: 27 x plus " (2)". The last case counts characters,
    // not bytes: 15 + 2 + 14 = 31 characters, 35 bytes.
    const std::vector<Case> cases = {
        {"GA = 0.5", "GA = 0.5"},
        {"R1:k [1/s]", "R1_k _1_s_"},
        {"", "Sheet"},
        {"'quoted'", "_quoted_"},
        {"it's", "it's"},
        {std::string(40, 'x'), std::string(31, 'x')},
        {"ga = 0.5", "ga = 0.5 (2)"}, // taken, whatever the letter case
        {std::string(31, 'x'), std::string(27, 'x') + " (2)"},
        {std::string(15, 'a') + "\xC3\xA4\xC3\xA4" + std::string(20, 'b'),
         std::string(15, 'a') + "\xC3\xA4\xC3\xA4" + std::string(14, 'b')},
    };
    // One TSheetNames serves all cases, so earlier names count as taken.
    TSheetNames names;
    for (const Case& c : cases)
        EXPECT_EQ(names.Add(c.wanted), c.given) << c.wanted;
}

// Sheets beyond what .xls allows are refused, not cut short; a large sheet (a file of more
// than 109 allocation-table sectors) reads back.
TEST(XlsWorkbook, LargeSheetReadsBackAndRowsBeyondTheFormatAreRefused) {
    TempFolder folder;
    auto path = folder / "large.xls";
    {
        auto book = CreateWorkbook(path);
        book->AddSheet("Sheet1");
        // 65536 rows of 8 columns fill every row .xls allows.
        for (int row = 0; row < 65536; ++row)
            for (int c = 0; c < 8; ++c)
                book->PutDouble(row, c, row + c / 10.0, {});
        // Row 65536 and column 256 are each one past the last allowed.
        EXPECT_THROW(book->PutDouble(65536, 0, 1.0, {}), TWorkbookError);
        EXPECT_THROW(book->PutDouble(0, 256, 1.0, {}), TWorkbookError);
        book->CloseBook();
    }
    // 109 × 128 × 512 = 7,143,424 bytes, more than 109 allocation-table sectors of 128 entries can
    // map with 512-byte sectors.
    EXPECT_GT(std::filesystem::file_size(path), 109u * 128 * 512);
    auto book = ReadWorkbook(path);
    book->PutSheetNo(0);
    EXPECT_EQ(book->GetCell(0, 0).Number, 0.0);
    // Row 40000, column 3 holds 40000 + 3 / 10.
    EXPECT_EQ(book->GetCell(40000, 3).Number, 40000.3);
    EXPECT_EQ(book->GetCell(65535, 7).Number, 65535.7);
}

// A writer given up before it is closed leaves an existing file as it was.
TEST_P(WorkbookRoundTrip, AbandonedWriterKeepsTheOldFile) {
    WriteSample();
    auto before = ReadText(Path());
    {
        // The writer is destroyed at the end of the block without CloseBook.
        auto book = CreateWorkbook(Path());
        book->AddSheet("other");
        book->PutDouble(0, 0, 1.0, {});
    }
    EXPECT_EQ(ReadText(Path()), before);
}

} // namespace
