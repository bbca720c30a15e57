// Every save of the result windows and of the document against every kind of path: a
// target that is no writable file is refused with the window's message and left as it was;
// a link is written through, a file keeps its mode.
#include "ResultsFixture.h"

#include "document/Document.h"

#include <QFile>

#include <sys/stat.h>

#include <fstream>
#include <functional>

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// Content written into each existing target. A refused save must leave it exactly as it is, and a
// successful save must replace it.
const std::string Before = "before\n";

// Reads the whole file in binary mode. If the path cannot be opened, the stream fails and the
// result is an empty string.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns st_mode for the path, following a link to its target. If stat fails, the
// zero-initialised struct gives mode 0, so the type checks below fail instead of passing.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode;
}

using ResultsSavePathsTest = ResultsFixture;

TEST_F(ResultsSavePathsTest, EverySaveRefusesWhatIsNoWritableFileAndKeepsModeAndLinks) {
    // End time 10 with 20 plot points gives results for the table, graph and mass balance windows.
    // Those windows must be shown before their forms are fetched.
    CalculateAndClose("10", 20);
    windows->ShowNumericalData();
    windows->ShowGraph(true);
    windows->ShowMassBalance();
    TCalculationDataForm* table = windows->DataForm();
    TTimeCourseGraphForm* graph = windows->GraphForm();
    TMassBalanceForm* balance = windows->MassBalanceForm();
    ASSERT_TRUE(table && graph && balance);
    graph->resize(320, 240);
    struct Save {
        const char* what;
        const char* extension;
        std::function<bool(const QString&)> save;
    };
    // Each entry holds a name for failure messages, the extension to use and the call. All three
    // table rows share one SaveAs lambda, so only the path's extension tells them apart.
    const std::vector<Save> saves = {
        {"TableWorkbook", ".xlsx", [&](const QString& p) { return table->SaveAs(p); }},
        {"TableOldWorkbook", ".xls", [&](const QString& p) { return table->SaveAs(p); }},
        {"TableCsv", ".csv", [&](const QString& p) { return table->SaveAs(p); }},
        {"TableExport", ".csv", [&](const QString& p) { return table->Export(p); }},
        {"GraphPng", ".png", [&](const QString& p) { return graph->SaveActiveChart(p); }},
        {"GraphPdf", ".pdf", [&](const QString& p) { return graph->SaveActiveChart(p); }},
        {"GraphSvg", ".svg", [&](const QString& p) { return graph->SaveActiveChart(p); }},
        {"MassBalance", ".txt", [&](const QString& p) { return balance->SaveAs(p); }},
        {"Document", ".krm",
         [&](const QString& p) {
             // The document save reports to the fixture's ui, so its refusals count in the same
             // errors list as the windows' refusals.
             return WriteDocument(dataset.Scheme, dataset.Numerical, p.toStdString(), ui);
         }},
    };
    // A FIFO is made next. Opening it for writing with no reader would block, so a save has to
    // refuse it before it writes anything.
    const fs::path root = folder->path();
    ::mkfifo((root / "fifo").c_str(), 0600);
    // An empty directory used as a target; it must still be empty after every save.
    fs::create_directory(root / "folder");
    // The next line sets mode 0555 so nothing can be created inside "locked". It is set back to
    // 0755 at the end so the private folder can be removed.
    fs::create_directory(root / "locked");
    ::chmod((root / "locked").c_str(), 0555);
    // Every save reuses the same special targets, so the checks after the inner loop also show
    // that no earlier save changed them.
    for (const Save& s : saves) {
        const std::string ext = s.extension;
        // Refused: the target stays as it was.
        std::ofstream(root / ("readonly" + ext)) << Before;
        ::chmod((root / ("readonly" + ext)).c_str(), 0444);
        // Six refused targets: a character device, a FIFO, a directory, a read-only file, a file
        // in a directory without write permission, and a file under a directory that does not
        // exist.
        for (const fs::path& refused :
             {fs::path("/dev/null"), root / "fifo", root / "folder", root / ("readonly" + ext),
              root / "locked" / ("out" + ext), root / "missing" / ("out" + ext)}) {
            // Cleared before each attempt, so each refusal must report exactly one error. No
            // errors would mean a silent failure; two would mean a duplicate report.
            ui.errors.clear();
            EXPECT_FALSE(s.save(QString::fromStdString(refused.string())))
                << s.what << " " << refused;
            EXPECT_EQ(ui.errors.size(), 1u) << s.what << " " << refused;
        }
        // The special targets keep their type after all six refusals, and no file is left in
        // either directory.
        EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null"))) << s.what;
        EXPECT_TRUE(S_ISFIFO(ModeOf(root / "fifo"))) << s.what;
        EXPECT_TRUE(fs::is_empty(root / "folder")) << s.what;
        EXPECT_TRUE(fs::is_empty(root / "locked")) << s.what;
        EXPECT_EQ(Slurp(root / ("readonly" + ext)), Before) << s.what;

        // Written: through a link to its target, keeping the mode of an existing file.
        ui.errors.clear();
        // create_directories does nothing once "real" exists. The target is rewritten with Before
        // and given mode 0600 for each save.
        fs::create_directories(root / "real");
        std::ofstream(root / "real" / ("target" + ext)) << Before;
        ::chmod((root / "real" / ("target" + ext)).c_str(), 0600);
        // The link is in root and points into "real". If a save replaced the link with a plain
        // file, the target would keep Before and the checks below would fail.
        fs::create_symlink(root / "real" / ("target" + ext), root / ("link" + ext));
        EXPECT_TRUE(s.save(QString::fromStdString((root / ("link" + ext)).string()))) << s.what;
        EXPECT_TRUE(fs::is_symlink(root / ("link" + ext))) << s.what;
        EXPECT_NE(Slurp(root / "real" / ("target" + ext)), Before) << s.what;
        // Only the permission bits (mask 07777) are compared: the 0600 set before the save must
        // still be there afterwards.
        EXPECT_EQ(ModeOf(root / "real" / ("target" + ext)) & 07777, 0600u) << s.what;
        EXPECT_TRUE(ui.errors.empty()) << s.what;
        // TableCsv and TableExport both use ".csv", and create_symlink throws if the link already
        // exists, so the link is removed before the next save.
        fs::remove(root / ("link" + ext));
    }
    // No temporary file was left anywhere.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_NE(entry.path().filename().string().rfind(".", 0), 0u) << entry.path();
    ::chmod((root / "locked").c_str(), 0755);
}

} // namespace
} // namespace kr::test
