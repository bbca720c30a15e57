/*
 * Checks that workbooks the reader cannot use fail with a TWorkbookError instead of crashing, and
 * that a writer which cannot finish leaves no file. Handmade .xlsx packages test the reader on
 * packages laid out as other writers do. Damaged, cut, misnamed, encrypted and overwritten files
 * test its failure paths. FileSizeLimit caps the file size so that writing fails part way. Every
 * failed read must give the same message together with a detail that is not empty.
 */
#include "WorkbookTestSupport.h"
#include "platform/Folders.h"
#include "results/BiffRecords.h"
#include "results/CompoundDocument.h"
#include "results/ExperimentWorkbook.h"
#include "results/Workbook.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <random>

using namespace kr;
using namespace kr::testing_support;

// libfreexl 1.0.6 loses a few blocks on some damaged .xls files (it happens with the library
// alone, open-read-close); that must not fail the leak check of the sanitizer build.
extern "C" const char* __lsan_default_suppressions() {
    // The suppression covers only leaks reported inside libfreexl.so.
    return "leak:libfreexl.so\n";
}

namespace {

const std::vector<std::string> Columns = {"Time", "S"};

// The message of a failed read; `detail` gets what went wrong.
std::string ReadError(const std::filesystem::path& path, std::string* detail = nullptr) {
    try {
        ReadExperimentWorkbook(path, Columns);
    } catch (const TWorkbookError& e) {
        if (detail) *detail = e.Detail();
        return e.what();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

// Writes three sheets of 400 rows each and returns the file's bytes, which the damage tests cut or
// overwrite.
std::string GoodBook(const std::filesystem::path& path) {
    std::vector<TExperimentSheet> sheets;
    for (int s = 0; s < 3; ++s) {
        TExperimentSheet sheet{"Sheet" + std::to_string(s + 1), Columns, {}};
        for (int row = 0; row < 400; ++row)
            sheet.Rows.push_back({std::to_string(row), std::to_string(row * 0.5)});
        sheets.push_back(sheet);
    }
    WriteExperimentWorkbook(path, sheets);
    return ReadText(path);
}

const std::string ContentTypes =
    R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
// The target is absolute, taken from the package root.
const std::string RootRels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/workbook.xml"/>
</Relationships>)";
// "sheets/../worksheets/data.xml" must be resolved relative to xl/ to reach
// xl/worksheets/data.xml. The chart sheet's target is not in the package.
const std::string WorkbookRels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/../worksheets/data.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="chartsheets/chart.xml"/>
</Relationships>)";
// The chart sheet is listed first, so it becomes sheet 0; "&amp;" must be unescaped to "&".
const std::string Workbook = R"(<?xml version="1.0"?>
<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<x:sheets><x:sheet name="Chart" sheetId="2" rel:id="rId3"/><x:sheet name="Data &amp; more" sheetId="1" rel:id="rId1"/></x:sheets></x:workbook>)";
// Shared string 1 is rich text in two runs, "S" and " ", which join to "S ".
const std::string Strings = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Time</t></si><si><r><t>S</t></r><r><t xml:space="preserve"> </t></r></si></sst>)";

// Wraps the given row XML in a worksheet whose elements carry the x: prefix.
std::string Sheet(const std::string& rows) {
    return R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)" +
           rows + "</x:sheetData></x:worksheet>";
}

void WritePackage(const std::filesystem::path& path, const std::string& sheet,
                  const std::string& strings = Strings) {
    // Only the sheet part and the shared strings vary between packages.
    WriteZip(path, {{"[Content_Types].xml", ContentTypes},
                    {"_rels/.rels", RootRels},
                    {"xl/workbook.xml", Workbook},
                    {"xl/_rels/workbook.xml.rels", WorkbookRels},
                    {"xl/strings.xml", strings},
                    {"xl/worksheets/data.xml", sheet}});
}

// Prefixed elements, cells without references, inline and rich-text strings, relative and
// absolute targets and a chart sheet.
TEST(XlsxReading, PackagesOfOtherWritersAreUnderstood) {
    TempFolder folder;
    auto path = folder / "handmade.xlsx";
    WritePackage(
        path,
        Sheet(
            R"(<x:row r="1"><x:c t="s"><x:v>0</x:v></x:c><x:c t="inlineStr"><x:is><x:t>S</x:t></x:is></x:c></x:row>
<x:row r="2"><x:c r="A2"><x:v>0</x:v></x:c><x:c r="B2" t="str"><x:v>1.5</x:v></x:c><x:c r="D2" t="s"><x:v>1</x:v></x:c></x:row>
<x:row><x:c><x:v>2.5E-1</x:v></x:c><x:c t="b"><x:v>1</x:v></x:c><x:c t="e"><x:v>#DIV/0!</x:v></x:c></x:row>)"));
    auto book = ReadWorkbook(path);
    ASSERT_EQ(book->GetSheetCount(), 2);
    EXPECT_EQ(book->GetSheetName(0), "Chart");
    EXPECT_EQ(book->GetSheetName(1), "Data & more");
    book->PutSheetNo(0);
    // The chart sheet, whose part is absent, reads as empty.
    EXPECT_EQ(book->GetString(0, 0), "");
    book->PutSheetNo(1);
    EXPECT_EQ(book->GetString(0, 0), "Time");
    EXPECT_EQ(book->GetString(0, 1), "S");
    EXPECT_EQ(book->GetString(1, 1), "1.5");
    EXPECT_EQ(book->GetString(1, 3), "S ");
    EXPECT_EQ(book->GetCell(2, 0).Number, 0.25);
    // An error cell reads as its text.
    EXPECT_EQ(book->GetString(2, 2), "#DIV/0!");
    auto sheets = ReadExperimentWorkbook(path, Columns);
    ASSERT_EQ(sheets.size(), 1u);
    // Only the data sheet is returned. D2 lies outside the two columns, the "str" cell keeps
    // "1.5", and the boolean 1 in B3 reads as "1".
    EXPECT_EQ(sheets[0].Rows, (std::vector<std::vector<std::string>>{{"0", "1.5"}, {"0.25", "1"}}));
}

// Every damaged, foreign or protected file gives the file error, never a crash.
TEST(WorkbookFailure, DamagedFilesGiveTheFileError) {
    TempFolder folder;
    std::string xlsx = GoodBook(folder / "good.xlsx");
    std::string xls = GoodBook(folder / "good.xls");
    // A fixed seed makes the noise the same in every run.
    std::mt19937 random(12345);
    std::string noise(20000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());

    std::vector<std::pair<std::string, std::string>> files = {
        {"empty.xlsx", ""},
        {"empty.xls", ""},
        {"noise.xlsx", noise},
        {"noise.xls", noise},
        {"noise-with-signature.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + noise},
        {"xls-named.xlsx", xls},
        {"xlsx-named.xls", xlsx},
        {"no-sheets.xlsx", ""},
        {"bad-xml.xlsx", ""},
        {"bad-string.xlsx", ""},
        {"bad-reference.xlsx", ""},
    };
    // Each good file is cut to 10%, 50%, 90% and 99.9% of its length; std::to_string makes names
    // such as "cut-0.100000.xlsx".
    for (double part : {0.1, 0.5, 0.9, 0.999}) {
        files.push_back({"cut-" + std::to_string(part) + ".xlsx",
                         xlsx.substr(0, static_cast<size_t>(xlsx.size() * part))});
        files.push_back({"cut-" + std::to_string(part) + ".xls",
                         xls.substr(0, static_cast<size_t>(xls.size() * part))});
    }
    // An encrypted package: a compound document instead of a zip archive.
    files.push_back(
        {"protected.xlsx", BuildCompoundDocument({{"EncryptionInfo", std::string(200, '\x04')},
                                                  {"EncryptedPackage", noise}})});
    // A workbook stream that announces encryption.
    detail::TBiffStream biff;
    // Begin opens a record and End closes it; after the two records, 6000 bytes of noise follow
    // outside any record.
    biff.Begin(0x0809);
    for (std::uint16_t v : {0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0, 6, 0})
        biff.U16(v);
    biff.End();
    biff.Begin(0x002F);
    biff.U16(1);
    biff.Data() += noise.substr(0, 52);
    biff.End();
    biff.Data() += noise.substr(0, 6000);
    files.push_back({"protected.xls", BuildCompoundDocument({{"Workbook", biff.Data()}})});

    for (const auto& [name, content] : files) {
        // rfind at position 0 tests for the "empty" prefix, so only the two empty files are
        // written with no content here.
        if (!content.empty() || name.rfind("empty", 0) == 0) WriteText(folder / name, content);
    }
    // A zip archive with no workbook parts.
    WriteZip(folder / "no-sheets.xlsx", {{"hello.txt", "hello"}});
    // The <x:c> element is never closed.
    WritePackage(folder / "bad-xml.xlsx", Sheet("<x:row><x:c><x:v>1</x:v></x:row>"));
    WritePackage(folder / "bad-string.xlsx",
                 Sheet(R"(<x:row><x:c t="s"><x:v>99</x:v></x:c></x:row>)"));
    WritePackage(folder / "bad-reference.xlsx",
                 Sheet(R"(<x:row><x:c r="A0"><x:v>1</x:v></x:c></x:row>)"));
    // A folder stands where a file is expected.
    std::filesystem::create_directory(folder / "folder.xls");
    files.push_back({"folder.xls", ""});
    // This file is never created.
    files.push_back({"missing.xlsx", ""});

    for (const auto& file : files) {
        std::string detail;
        // The read message ends with a tab.
        EXPECT_EQ(ReadError(folder / file.first, &detail), "\r\nFile I/O error.\t") << file.first;
        EXPECT_FALSE(detail.empty()) << file.first;
    }
}

// Bytes overwritten anywhere in a workbook: it reads or fails with a message, and nothing
// worse happens.
TEST(WorkbookFailure, OverwrittenBytesNeverCrash) {
    TempFolder folder;
    for (const char* extension : {".xlsx", ".xls"}) {
        auto good = folder / (std::string("good") + extension);
        std::string content = GoodBook(good);
        // A fixed seed keeps the 40 damaged files the same in every run.
        std::mt19937 random(7);
        for (int trial = 0; trial < 40; ++trial) {
            std::string damaged = content;
            size_t at = random() % damaged.size();
            // Up to 16 bytes are overwritten from a random offset, fewer when that offset lies
            // near the end.
            for (size_t i = at; i < std::min(damaged.size(), at + 16); ++i)
                damaged[i] = static_cast<char>(random());
            auto path = folder / (std::string("damaged") + extension);
            WriteText(path, damaged);
            std::string error = ReadError(path);
            // A crash would end the whole test process; any other outcome must be a success or a
            // message starting with "\r\n".
            EXPECT_TRUE(error == "no error" || error.rfind("\r\n", 0) == 0) << error;
        }
    }
}

} // namespace

namespace {

// Caps the size of files this process may write (a full disk) for the life of the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        // Only the soft limit changes; the hard limit is kept.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the old handler returns.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }

private:
    // The limits in force before the constructor ran, restored by the destructor.
    rlimit saved_{};
    // The SIGXFSZ handler in force before the constructor ran.
    void (*handler_)(int) = SIG_DFL;
};

} // namespace

// Rows that the library's temporary files cannot take (a full disk where they lie) fail the
// workbook: it is never put in place with its sheet cut short.
TEST(XlsxWriting, RowsLostInTemporaryFilesFailTheWorkbook) {
    // A private folder under the system temporary directory holds the book and the library's
    // temporary files.
    const TPrivateFolder folder(std::filesystem::temp_directory_path(), "kr-xlsx-full-");
    const std::filesystem::path path = folder.path() / "book.xlsx";
    const int rows = 20000;
    // Each mode is checked in turn; SCOPED_TRACE names the mode in any failure.
    for (bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "streamed rows" : "rows in memory");
        // The folder is recreated on each pass; it already exists on the second.
        std::filesystem::create_directories(folder.path() / "tmp");
        bool failed = false;
        {
            // Equal cells: the sheet is megabytes, its compressed part in the workbook small.
            FileSizeLimit limit(1 << 20);
            try {
                // The options pass stream and the tmp folder, and leave the first field at its
                // default.
                auto book = CreateWorkbook(path, {{}, stream, folder.path() / "tmp"});
                book->AddSheet("Data");
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < 5; ++c)
                        book->PutDouble(r, c, 1.5, {});
                book->CloseBook();
            } catch (const TWorkbookError& e) {
                failed = true;
                // The detail must name the path of the workbook that could not be written.
                EXPECT_NE(std::string(e.Detail()).find("Cannot write " + path.string()),
                          std::string::npos)
                    << e.Detail();
            }
        }
        // Either outcome is allowed. A failure must leave no file, and a success must leave a full
        // sheet.
        if (failed) {
            EXPECT_FALSE(std::filesystem::exists(path));
        } else {
            try {
                auto read = ReadWorkbook(path);
                read->PutSheetNo(0);
                // Row 19999, column 4 is the last cell written.
                EXPECT_EQ(read->GetCell(rows - 1, 4).Number, 1.5);
            } catch (const TWorkbookError& e) {
                ADD_FAILURE() << "a workbook was put in place that cannot be read: " << e.Detail();
            }
        }
        // The book is removed so the next pass starts without it.
        std::filesystem::remove(path);
    }
}
