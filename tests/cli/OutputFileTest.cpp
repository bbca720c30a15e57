// Where `run -o` may write, and what becomes of the file when a run fails.
#include "CliRunner.h"

#include "../engine/SchemeBuilder.h"
#include "document/Document.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace kr {
namespace {

using test::CliHome;
using test::Example;
using test::RunCli;
using test::Slurp;
namespace fs = std::filesystem;

// A scheme whose only step divides by zero at the start.
std::string FailingLaterDocument(const CliHome& home) {
    // Builds the scheme in memory with one reactant A and one reaction step whose rate is 1/(SA -
    // 1). It encodes the scheme after all symbols are added, then writes it with default numerical
    // settings to failing.krm in the home. The write itself is checked, and the path is returned
    // for the run.
    RecordingInteraction ui;
    TReactionScheme scheme;
    test::SchemeBuilder build(scheme);
    TReactant& a = build.Reactant("A", "1");
    build.Equation("Faulty", "F1", EquationKind::ReactionStep, "1/(SA - 1)", {}, {&a}, {}, {});
    build.Encode();
    std::string path = (home / "failing.krm").string();
    EXPECT_TRUE(WriteDocument(scheme, TNumericalSettings{}, path, ui));
    return path;
}

// Returns a file's permission bits together with its setuid, setgid and sticky bits, masking off
// the file-type bits. The stat result starts zero-initialised, so a missing file gives 0.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// One row of the table. It holds the run's expected exit code, a text that must appear in stderr,
// optional extra checks on the home and output path, and whether the input is the failing document
// instead of the enzyme example.
struct OutputCase {
    const char* what;
    // Prepares the home and returns the -o path.
    std::function<std::string(const CliHome&)> prepare;
    int exitCode;
    const char* message;
    std::function<void(const CliHome&, const std::string& out)> check;
    bool failingRun = false;
};

// Marker content written into an output before a run, so a check can tell whether the run
// overwrote the file.
const std::string Before = "before\n";

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.what;
}

class OutputFileTest : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputFileTest, WritesOrRefusesAsTheTargetRequires) {
    CliHome home;
    const OutputCase& c = GetParam();
    std::string out = c.prepare(home);
    std::string input = c.failingRun ? FailingLaterDocument(home) : (home / "model.krm").string();
    if (!c.failingRun) fs::copy_file(Example("EnzymeReaction.krm"), input);
    // The word INPUT in a case means the input path, which exists only after the input has been
    // prepared above.
    if (out == "INPUT") out = input;
    const std::string inputText = Slurp(input);
    // End 2 with 4 points gives a header and 5 rows, which are the 6 lines counted by the mode
    // case.
    test::RunResult r = RunCli({"run", input, "--end", "2", "--points", "4", "-o", out}, &home);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Whatever happens to the output, the input document must stay byte-for-byte unchanged.
    EXPECT_EQ(Slurp(input), inputText);
    if (c.check) c.check(home, out);
    // No temporary file is left beside the output.
    for (const auto& entry : fs::directory_iterator(home.root())) {
        // A file name that starts with a dot counts as a leftover temporary file.
        EXPECT_NE(entry.path().filename().string().rfind(".", 0), 0u) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputFileTest,
    testing::Values(
        OutputCase{"Device", [](const CliHome&) { return std::string("/dev/null"); }, 2,
                   "Cannot write /dev/null: it is a device, not a regular file", nullptr},
        OutputCase{"Fifo",
                   [](const CliHome& home) {
                       std::string path = (home / "fifo").string();
                       ::mkfifo(path.c_str(), 0600);
                       return path;
                   },
                   2, "it is a FIFO, not a regular file", nullptr},
        OutputCase{"Folder", [](const CliHome& home) { return home.root().string(); }, 2,
                   "it is a folder", nullptr},
        OutputCase{"MissingFolder",
                   [](const CliHome& home) { return (home / "no" / "out.csv").string(); }, 2,
                   "No such file or directory", nullptr},
        OutputCase{"InputDocument", [](const CliHome&) { return std::string("INPUT"); }, 2,
                   "it is the input document", nullptr},
        OutputCase{"SymlinkIsWrittenThrough",
                   [](const CliHome& home) {
                       fs::create_directories(home / "real");
                       std::ofstream(home / "real" / "target.csv") << Before;
                       // The link is relative, so it resolves inside the home. The run must
                       // overwrite the target's Before with results and leave the link as a link.
                       fs::create_symlink("real/target.csv", home / "link.csv");
                       return (home / "link.csv").string();
                   },
                   0, "Results written to",
                   [](const CliHome& home, const std::string&) {
                       EXPECT_TRUE(fs::is_symlink(home / "link.csv"));
                       EXPECT_EQ(Slurp(home / "real" / "target.csv").rfind("Time,E,ES,P,S\n", 0),
                                 0u);
                   }},
        OutputCase{"ExistingFileKeepsMode0600",
                   [](const CliHome& home) {
                       // The file is made owner-only first. After the run it must keep mode 0600
                       // and hold the new 6 lines in place of Before.
                       std::ofstream(home / "out.csv") << Before;
                       ::chmod((home / "out.csv").c_str(), 0600);
                       return (home / "out.csv").string();
                   },
                   0, "Results written to",
                   [](const CliHome& home, const std::string& out) {
                       EXPECT_EQ(ModeOf(out), 0600u);
                       const std::string text = Slurp(home / "out.csv");
                       EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
                   }},
        OutputCase{"FailingRunKeepsTheFileAndWritesThePartialResult",
                   [](const CliHome& home) {
                       // The run fails partway. The existing file must still hold Before, and the
                       // rows computed so far go to out.partial.csv beside it, starting with the
                       // header and the row where Time is 0 and A is 1.
                       std::ofstream(home / "out.csv") << Before;
                       return (home / "out.csv").string();
                   },
                   1, "the rows calculated are in ",
                   [](const CliHome& home, const std::string& out) {
                       EXPECT_EQ(Slurp(out), Before);
                       std::string partial = Slurp(home / "out.partial.csv");
                       EXPECT_EQ(partial.rfind("Time,A\n0,1\n", 0), 0u) << partial;
                   },
                   true}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace kr
