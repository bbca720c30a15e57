// Every command that writes a file, against every kind of path it may be given: what it
// answers and what the file system holds afterwards. Standard output that cannot be
// written ends every command with exit 2.
#include "CliProcess.h"

#include "../engine/SchemeBuilder.h"
#include "document/Document.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace kr {
namespace {

using test::CliHome;
using test::RunCli;
using test::Slurp;
namespace fs = std::filesystem;

// Text put into an existing output file before a command runs; finding it afterwards shows the
// file was not replaced.
const std::string Before = "before\n";

// The inputs every command reads, made once per home.
struct Inputs {
    // Paths in the home. model is a copy of an example, failing a document whose run fails, part a
    // scan part file, data a run's CSV table, sbml an export of the model, version1 a document in
    // the older text format, broken a file that holds no model, and petab a copied problem's YAML
    // file.
    std::string model, failing, part, data, sbml, version1, broken, petab;
};

// A scheme whose only step divides by zero once the run has begun.
void WriteFailingDocument(const std::string& path) {
    RecordingInteraction ui;
    TReactionScheme scheme;
    test::SchemeBuilder build(scheme);
    TReactant& a = build.Reactant("A", "1");
    // With A starting at 1, the step's rate is expected to divide by zero once the run has begun,
    // so the command has accepted its output path before it fails.
    build.Equation("Faulty", "F1", EquationKind::ReactionStep, "1/(SA - 1)", {}, {&a}, {}, {});
    build.Encode();
    EXPECT_TRUE(WriteDocument(scheme, TNumericalSettings{}, path, ui));
}

Inputs MakeInputs(const CliHome& home) {
    Inputs in;
    in.model = (home / "model.krm").string();
    // The example is copied so that the input check compares a file inside the home, not the
    // shared example.
    fs::copy_file(test::Example("EnzymeReaction.krm"), in.model);
    in.failing = (home / "failing.krm").string();
    WriteFailingDocument(in.failing);
    in.broken = (home / "broken.txt").string();
    std::ofstream(in.broken) << "no model at all\n";
    in.version1 = (home / "old.krw").string();
    // Older-format lines with CRLF endings, written as text; ImportV1 reads this file, and the
    // input check compares it byte for byte afterwards.
    std::ofstream(in.version1) << "Description,\"Two species\"\r\n"
                                  "Reactant,A,10,10,2,0,1.0,1,0\r\n"
                                  "Reactant,B,90,10,0,0,1.0,2,0\r\n"
                                  "\"Mass Action\",k1,50,10,0.4,1,1,1,2\r\n";
    fs::create_directories(home / "petab");
    // Every file of the problem folder is copied into one folder of the home.
    for (const auto& entry : fs::directory_iterator(fs::path(KR_TEST_DATA) / "petab" / "decay"))
        fs::copy_file(entry.path(), home / "petab" / entry.path().filename());
    in.petab = (home / "petab" / "decay.yaml").string();
    in.part = (home / "part.csv").string();
    in.data = (home / "data.csv").string();
    in.sbml = (home / "model.xml").string();
    // The part, data and SBML inputs are made by the tool itself. A failure here shows as a failed
    // expectation, and the commands that need the input fail later.
    EXPECT_EQ(RunCli({"scan", in.model, "--target", "S", "--scan-points", "3", "--end", "2",
                      "--points", "4", "--interpret", "--quiet", "--part", "1/1", "-o", in.part},
                     &home)
                  .exitCode,
              0);
    EXPECT_EQ(RunCli({"run", in.model, "--end", "20", "--points", "20", "--interpret", "--quiet",
                      "-o", in.data},
                     &home)
                  .exitCode,
              0);
    EXPECT_EQ(RunCli({"export-sbml", in.model, "-o", in.sbml}, &home).exitCode, 0);
    return in;
}

using Arguments = std::vector<std::string>;

// A command that writes a file; `input` is the document the output must never replace.
struct Writer {
    // name labels the test case; extension is the ending given to every output path for this
    // command.
    const char* name;
    const char* extension;
    // arguments builds the normal command for an output path; input returns the file the command
    // reads and must never write.
    std::function<Arguments(const Inputs&, const std::string& out)> arguments;
    std::function<std::string(const Inputs&)> input;
    // The same command failing after its output was accepted, and how it ends.
    std::function<Arguments(const Inputs&, const std::string& out)> failing;
    // failingExit is the exit code failing must end with; failingLeavesPartial says whether it
    // leaves a non-empty out.partial file beside the output.
    int failingExit;
    bool failingLeavesPartial;
    // The command stopped by SIGTERM while it works (none: it is over too quickly).
    std::function<Arguments(const Inputs&, const std::string& out)> stoppable;
};

Arguments Run(const std::string& model, const std::string& out) {
    // Four points over two time units: a run that finishes quickly for every table writer.
    return {"run", model, "--end", "2", "--points", "4", "--interpret", "--quiet", "-o", out};
}

Arguments LongRun(const Inputs& in, const std::string& out) {
    // Up to 1e7 with steps of at most 0.01 keeps the run busy past the signal sent 1.5 seconds
    // after the start.
    return {"run",         in.model,  "--end",      "1e7",  "--points", "1000000",
            "--interpret", "--quiet", "--max-step", "0.01", "-o",       out};
}

Arguments Scan(const std::string& model, const std::string& out, const char* points = "3",
               const char* end = "2") {
    // Scans the initial value of S; points and end are raised by the stoppable Scan case to make
    // the scan last.
    return {"scan", model,      "--target", "S",           "--scan-points", points, "--end",
            end,    "--points", "4",        "--interpret", "--quiet",       "-o",   out};
}

Arguments Estimate(const Inputs& in, const std::string& model, const std::string& out,
                   const char* generations = "2") {
    // generations sets how long the genetic search runs; the stoppable Estimate case raises it to
    // ten million.
    return {"estimate", model, "--data",        in.data,     "--bounds",     "Binding.k=0.1:10",
            "--method", "ga",  "--generations", generations, "--population", "8",
            "--seed",   "1",   "--interpret",   "--quiet",   "-o",           out};
}

Arguments Petab(const std::string& problem, const char* task, const std::string& out) {
    // Only the estimate task gets method, start, generation, population, seed and --quiet options;
    // -o and its path are always the last two arguments.
    Arguments a = {"petab", problem, task};
    if (std::string(task) == "estimate")
        a.insert(a.end(), {"--method", "ga", "--starts", "1", "--generations", "1", "--population",
                           "8", "--seed", "1", "--quiet"});
    a.insert(a.end(), {"-o", out});
    return a;
}

std::string Model(const Inputs& in) {
    // The input of every writer that reads the model document.
    return in.model;
}

const std::vector<Writer>& Writers() {
    // The table walked by the parameterised test and by FullDiskTest. A null stoppable marks a
    // command too quick to stop, whose StoppedBySignal case is skipped.
    static const std::vector<Writer> writers = {
        {"RunCsv", ".csv", [](const Inputs& in, const std::string& o) { return Run(in.model, o); },
         Model, [](const Inputs& in, const std::string& o) { return Run(in.failing, o); }, 1, true,
         LongRun},
        {"RunXlsx", ".xlsx",
         [](const Inputs& in, const std::string& o) { return Run(in.model, o); }, Model,
         [](const Inputs& in, const std::string& o) { return Run(in.failing, o); }, 1, true,
         LongRun},
        {"RunXls", ".xls", [](const Inputs& in, const std::string& o) { return Run(in.model, o); },
         Model, [](const Inputs& in, const std::string& o) { return Run(in.failing, o); }, 1, true,
         nullptr},
        {"Scan", ".csv", [](const Inputs& in, const std::string& o) { return Scan(in.model, o); },
         Model, [](const Inputs& in, const std::string& o) { return Scan(in.broken, o); }, 2, false,
         [](const Inputs& in, const std::string& o) { return Scan(in.model, o, "50", "1e5"); }},
        {"Merge", ".csv",
         [](const Inputs& in, const std::string& o) {
             // merge's input is the part file itself, so the InputDocument case points the output
             // at that part.
             return Arguments{"merge", in.part, "-o", o};
         },
         [](const Inputs& in) { return in.part; },
         [](const Inputs& in, const std::string& o) {
             return Arguments{"merge", in.broken, "-o", o};
         },
         2, false, nullptr},
        {"Estimate", ".csv",
         [](const Inputs& in, const std::string& o) { return Estimate(in, in.model, o); }, Model,
         [](const Inputs& in, const std::string& o) { return Estimate(in, in.broken, o); }, 2,
         false,
         [](const Inputs& in, const std::string& o) {
             // Ten million generations keep the estimation busy until the signal comes.
             Arguments a = Estimate(in, in.model, o, "10000000");
             // Inserted before the last two arguments, so -o and its path stay at the end.
             a.insert(a.end() - 2, {"--allowance", "1e-12"});
             return a;
         }},
        {"ExportSBML", ".xml",
         [](const Inputs& in, const std::string& o) {
             return Arguments{"export-sbml", in.model, "-o", o};
         },
         Model,
         [](const Inputs& in, const std::string& o) {
             return Arguments{"export-sbml", in.broken, "-o", o};
         },
         2, false, nullptr},
        {"ExportOctave", ".m",
         [](const Inputs& in, const std::string& o) {
             return Arguments{"export-octave", in.model, "-o", o};
         },
         Model,
         [](const Inputs& in, const std::string& o) {
             return Arguments{"export-octave", in.broken, "-o", o};
         },
         2, false, nullptr},
        {"ImportSBML", ".krm",
         [](const Inputs& in, const std::string& o) {
             return Arguments{"import-sbml", in.sbml, "-o", o};
         },
         [](const Inputs& in) { return in.sbml; },
         [](const Inputs& in, const std::string& o) {
             return Arguments{"import-sbml", in.broken, "-o", o};
         },
         2, false, nullptr},
        {"PetabSimulate", ".tsv",
         [](const Inputs& in, const std::string& o) { return Petab(in.petab, "simulate", o); },
         [](const Inputs& in) { return in.petab; },
         [](const Inputs& in, const std::string& o) { return Petab(in.broken, "simulate", o); }, 2,
         false, nullptr},
        {"PetabObjective", ".tsv",
         [](const Inputs& in, const std::string& o) { return Petab(in.petab, "objective", o); },
         [](const Inputs& in) { return in.petab; },
         [](const Inputs& in, const std::string& o) { return Petab(in.broken, "objective", o); }, 2,
         false, nullptr},
        {"PetabEstimate", ".tsv",
         [](const Inputs& in, const std::string& o) { return Petab(in.petab, "estimate", o); },
         [](const Inputs& in) { return in.petab; },
         [](const Inputs& in, const std::string& o) { return Petab(in.broken, "estimate", o); }, 2,
         false,
         [](const Inputs& in, const std::string& o) {
             Arguments a = Petab(in.petab, "estimate", o);
             // The values after --starts and --method are replaced where they stand: a hundred
             // thousand Powell starts keep the estimation busy until the signal.
             a[std::find(a.begin(), a.end(), "--starts") - a.begin() + 1] = "100000";
             a[std::find(a.begin(), a.end(), "--method") - a.begin() + 1] = "powell";
             return a;
         }},
        {"ImportV1", ".krm",
         [](const Inputs& in, const std::string& o) {
             return Arguments{"import-v1", in.version1, "-o", o};
         },
         [](const Inputs& in) { return in.version1; },
         [](const Inputs& in, const std::string& o) {
             return Arguments{"import-v1", in.broken, "-o", o};
         },
         2, false, nullptr},
    };
    return writers;
}

// Returns the stat mode of a path. info is zero-initialised and the result of stat is not checked,
// so a path that cannot be read yields 0.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode;
}

// Temporary files ("." names), work folders (the private temporary folder too, even empty)
// and partial results left anywhere in the home.
std::vector<std::string> LeftOvers(const CliHome& home) {
    // Walks the whole home recursively. It collects every name starting with '.', and every folder
    // starting with run- or book- or named as the private temporary folder. The expected result
    // everywhere is an empty list.
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(home.root());
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        const bool workFolder =
            it->is_directory() && (name.rfind("run-", 0) == 0 || name.rfind("book-", 0) == 0 ||
                                   name == PrivateTemporaryFolderName());
        if (name.rfind(".", 0) == 0 || workFolder) found.push_back(it->path().string());
    }
    return found;
}

// Each kind is one way the output path is set up, or one way the command ends. KindName and
// AllCases rely on this order, with StoppedBySignal last.
enum class Kind {
    Device,
    Fifo,
    Folder,
    MissingFolder,
    ReadOnlyFile,
    ReadOnlyFolder,
    InputDocument,
    Symlink,
    ExistingMode0600,
    FailingRun,
    StoppedBySignal,
};

const char* KindName(Kind kind) {
    // Indexed by the enumerator value, so the names must stay in the enum's order.
    static const char* names[] = {"Device",        "Fifo",           "Folder",
                                  "MissingFolder", "ReadOnlyFile",   "ReadOnlyFolder",
                                  "InputDocument", "Symlink",        "ExistingMode0600",
                                  "FailingRun",    "StoppedBySignal"};
    return names[static_cast<int>(kind)];
}

using Case = std::tuple<int, Kind>; // writer index, path kind

// Each case is a writer index and a path kind, from AllCases.
class WritingCommandsTest : public testing::TestWithParam<Case> {};

TEST_P(WritingCommandsTest, RefusesOrWritesAsThePathRequires) {
    // The first half of the parameter is an index into Writers(), the second the path kind.
    const Writer& w = Writers()[static_cast<size_t>(std::get<0>(GetParam()))];
    const Kind kind = std::get<1>(GetParam());
    // Skipped before any setup, since the writer has no long-running form.
    if (kind == Kind::StoppedBySignal && !w.stoppable) GTEST_SKIP() << "over too quickly";
    // A fresh home for each case, so the inputs and leftovers of one case never meet another.
    CliHome home;
    const Inputs in = MakeInputs(home);
    const std::string input = w.input(in);
    // The input's bytes before the command, compared after it to show the command never wrote its
    // input.
    const std::string inputText = Slurp(input);
    const std::string ext = w.extension;
    const fs::path plain = home / ("out" + ext);
    std::string out;
    // Most kinds expect exit 2 and a message. Symlink and the three existing-file kinds set their
    // own exit code and leave message empty.
    int expectedExit = 2;
    std::string message;
    switch (kind) {
    case Kind::Device:
        out = "/dev/null";
        message = "Cannot write /dev/null: it is a device, not a regular file";
        break;
    case Kind::Fifo:
        out = (home / ("fifo" + ext)).string();
        // A FIFO at the output path. Opening it for writing would block with no reader, so the
        // command has to refuse it by its type.
        ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
        message = "it is a FIFO, not a regular file";
        break;
    case Kind::Folder:
        out = (home / ("folder" + ext)).string();
        fs::create_directory(out);
        message = "it is a folder";
        break;
    case Kind::MissingFolder:
        out = (home / "missing" / ("out" + ext)).string();
        message = "No such file or directory";
        break;
    case Kind::ReadOnlyFile:
        out = plain.string();
        // The file holds Before and is made read-only; afterwards both its content and its mode
        // must be unchanged.
        std::ofstream(out) << Before;
        ::chmod(out.c_str(), 0444);
        message = "it is read-only";
        break;
    case Kind::ReadOnlyFolder:
        fs::create_directory(home / "locked");
        ::chmod((home / "locked").c_str(), 0555);
        out = (home / "locked" / ("out" + ext)).string();
        message = "its folder is read-only";
        break;
    case Kind::InputDocument:
        // The output path is the input itself, which must be refused with its own reason.
        out = input;
        message = "it is the input document";
        break;
    case Kind::Symlink:
        fs::create_directories(home / "real");
        std::ofstream(home / "real" / ("target" + ext)) << Before;
        // The link target is relative and resolved against the link's folder. The command must
        // write through the link into real/target and leave the link a link.
        fs::create_symlink("real/target" + ext, home / ("link" + ext));
        out = (home / ("link" + ext)).string();
        expectedExit = 0;
        break;
    case Kind::ExistingMode0600:
    case Kind::FailingRun:
    case Kind::StoppedBySignal:
        out = plain.string();
        // An existing file holding Before with mode 0600. A successful write must replace its
        // content but keep the mode; a failing or stopped run must leave both.
        std::ofstream(out) << Before;
        ::chmod(out.c_str(), 0600);
        // FailingRun takes the writer's own exit code. The normal and stopped kinds get 0, though
        // a stopped command is judged separately below.
        expectedExit = kind == Kind::FailingRun ? w.failingExit : 0;
        break;
    }

    // The failing and stoppable forms replace the normal arguments for those two kinds only.
    Arguments arguments = kind == Kind::FailingRun        ? w.failing(in, out)
                          : kind == Kind::StoppedBySignal ? w.stoppable(in, out)
                                                          : w.arguments(in, out);
    test::CliStart start;
    if (kind == Kind::StoppedBySignal) {
        auto begun = std::chrono::steady_clock::now();
        // The condition becomes true 1.5 seconds after this point.
        start.signalWhen = [begun] {
            return std::chrono::steady_clock::now() - begun > std::chrono::milliseconds(1500);
        };
    }
    test::CliEnd end = test::RunCliWith(arguments, home, start);
    // what names the writer and the kind and carries standard error, so each failure message shows
    // its case.
    const std::string what = std::string(w.name) + "/" + KindName(kind) + ": " + end.err;

    if (kind == Kind::StoppedBySignal) {
        // Stopped: an error exit or the signal itself, never a replaced file.
        EXPECT_TRUE(end.exitCode == 1 || end.endSignal == SIGTERM) << what;
    } else {
        EXPECT_EQ(end.exitCode, expectedExit) << what;
        // An empty message, as for Symlink and the existing-file kinds, skips the text check.
        if (!message.empty()) {
            EXPECT_NE(end.err.find(message), std::string::npos) << what;
        }
    }
    // The input is never touched.
    EXPECT_EQ(Slurp(input), inputText) << what;

    switch (kind) {
    case Kind::Device:
        // /dev/null must still be a character device afterwards, not replaced by a regular file.
        EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null"))) << what;
        break;
    case Kind::Fifo:
        // The FIFO must still be a FIFO, not replaced by a regular file.
        EXPECT_TRUE(S_ISFIFO(ModeOf(out))) << what;
        break;
    case Kind::Folder:
        EXPECT_TRUE(fs::is_directory(out)) << what;
        // The folder must still exist and hold nothing the command made.
        EXPECT_TRUE(fs::is_empty(out)) << what;
        break;
    case Kind::MissingFolder:
        // The missing folder must not have been created.
        EXPECT_FALSE(fs::exists(home / "missing")) << what;
        break;
    case Kind::ReadOnlyFile:
        EXPECT_EQ(Slurp(out), Before) << what;
        // 07777 keeps the permission and special bits and drops the file-type bits.
        EXPECT_EQ(ModeOf(out) & 07777, 0444u) << what;
        break;
    case Kind::ReadOnlyFolder:
        // Nothing may have been written into the read-only folder.
        EXPECT_TRUE(fs::is_empty(home / "locked")) << what;
        ::chmod((home / "locked").c_str(), 0755);
        break;
    case Kind::InputDocument:
        break;
    case Kind::Symlink: {
        // The link must still be a link, and its target must now hold the command's output in
        // place of Before.
        EXPECT_TRUE(fs::is_symlink(out)) << what;
        const std::string written = Slurp(home / "real" / ("target" + ext));
        EXPECT_NE(written, Before) << what;
        EXPECT_FALSE(written.empty()) << what;
        break;
    }
    case Kind::ExistingMode0600:
        EXPECT_NE(Slurp(out), Before) << what;
        // A replaced file keeps the mode the old one had, 0600.
        EXPECT_EQ(ModeOf(out) & 07777, 0600u) << what;
        break;
    case Kind::FailingRun:
    case Kind::StoppedBySignal: {
        // A failing or stopped command leaves the old content and mode as they were.
        EXPECT_EQ(Slurp(out), Before) << what;
        EXPECT_EQ(ModeOf(out) & 07777, 0600u) << what;
        // out.partial plus the extension sits beside the output. Only FailingRun checks for it,
        // comparing with the writer's failingLeavesPartial; it is removed afterwards in both
        // cases.
        const fs::path partial = home / ("out.partial" + ext);
        if (kind == Kind::FailingRun) {
            EXPECT_EQ(fs::exists(partial), w.failingLeavesPartial) << what;
            if (w.failingLeavesPartial) {
                EXPECT_GT(fs::file_size(partial), 0u) << what;
            }
        }
        fs::remove(partial);
        break;
    }
    }
    // After every kind, the home must hold no dot file, work folder or private temporary folder.
    EXPECT_EQ(LeftOvers(home), std::vector<std::string>{}) << what;
}

std::vector<Case> AllCases() {
    // Every writer paired with every kind: 13 writers times 11 kinds make 143 cases.
    std::vector<Case> cases;
    for (int w = 0; w < static_cast<int>(Writers().size()); ++w)
        for (int k = 0; k <= static_cast<int>(Kind::StoppedBySignal); ++k)
            cases.emplace_back(w, static_cast<Kind>(k));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WritingCommandsTest, testing::ValuesIn(AllCases()), [](const auto& info) {
        return std::string(Writers()[static_cast<size_t>(std::get<0>(info.param))].name) + "_" +
               KindName(std::get<1>(info.param));
    });

// A name whose ending says a format the command does not write is refused before any work,
// by every command that writes a file; an ending of no known format is taken as it stands.
TEST(OutputNameTest, OtherFormatsAreRefusedBeforeAnyWork) {
    CliHome home;
    const Inputs in = MakeInputs(home);
    struct Case {
        std::function<Arguments(const std::string& out)> arguments;
        std::string name, message;
    };
    // Each name's ending belongs to a format that command does not write, and the message lists
    // the endings it takes. R.TSV gives ".tsv" in its message, so the ending is matched without
    // regard to case.
    const std::vector<Case> cases = {
        {[&](const std::string& o) { return kr::Run(in.model, o); }, "r.ods",
         ".ods is not written; use .csv, .xlsx or .xls"},
        {[&](const std::string& o) { return kr::Run(in.model, o); }, "R.TSV",
         ".tsv is not written; use .csv, .xlsx or .xls"},
        {[&](const std::string& o) { return Scan(in.model, o); }, "s.xlsx",
         ".xlsx is not written; use .csv"},
        {[&](const std::string& o) { return Estimate(in, in.model, o); }, "e.xlsx",
         ".xlsx is not written; use .csv"},
        {[&](const std::string& o) {
             return Arguments{"merge", in.part, "-o", o};
         },
         "m.xls", ".xls is not written; use .csv"},
        {[&](const std::string& o) {
             return Arguments{"equations", in.model, "-o", o};
         },
         "e.csv", ".csv is not written; use .txt"},
        {[&](const std::string& o) {
             return Arguments{"import-sbml", in.sbml, "-o", o};
         },
         "i.xml", ".xml is not written; use .krm"},
        {[&](const std::string& o) {
             return Arguments{"import-v1", in.version1, "-o", o};
         },
         "v.csv", ".csv is not written; use .krm"},
        {[&](const std::string& o) {
             return Arguments{"export-sbml", in.model, "-o", o};
         },
         "x.krm", ".krm is not written; use .xml or .sbml"},
        {[&](const std::string& o) {
             return Arguments{"export-octave", in.model, "-o", o};
         },
         "x.csv", ".csv is not written; use .m"},
        {[&](const std::string& o) { return Petab(in.petab, "simulate", o); }, "p.csv",
         ".csv is not written; use .tsv"},
        {[&](const std::string& o) { return Petab(in.petab, "objective", o); }, "p.xlsx",
         ".xlsx is not written; use .tsv"},
        {[&](const std::string& o) { return Petab(in.petab, "estimate", o); }, "p.csv",
         ".csv is not written; use .tsv"},
    };
    for (const Case& c : cases) {
        const std::string out = (home / c.name).string();
        test::RunResult r = RunCli(c.arguments(out), &home);
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
        // The whole message, path included, must appear, which also fixes the "Cannot write PATH:
        // " form.
        EXPECT_NE(r.err.find("Cannot write " + out + ": " + c.message), std::string::npos)
            << c.name << ": " << r.err;
        // No calculation text, no standard output and no file together show the refusal came
        // before any work.
        EXPECT_EQ(r.err.find("Calculation"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    // A refused name leaves no temporary file or work folder either.
    EXPECT_EQ(LeftOvers(home), std::vector<std::string>{});

    // Endings of no known format are taken; equations writes its -o file as it prints.
    EXPECT_EQ(RunCli(kr::Run(in.model, (home / "run.txt").string()), &home).exitCode, 0);
    EXPECT_EQ(Slurp(home / "run.txt").rfind("Time,", 0), 0u);
    test::RunResult printed = RunCli({"equations", in.model}, &home);
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    test::RunResult written =
        RunCli({"equations", in.model, "-o", (home / "equations.txt").string()}, &home);
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out, "");
    // With -o, equations prints nothing and puts exactly what it would have printed into the file.
    EXPECT_EQ(Slurp(home / "equations.txt"), printed.out);
}

// export-octave writes its scripts under the script name made from the name given: those
// files are checked before anything is written, so a refused one leaves no half pair.
TEST(OctaveScriptNamesTest, TheFilesWrittenAreTheOnesChecked) {
    CliHome home;
    const std::string model = (home / "model.krm").string();
    fs::copy_file(test::Example("EnzymeReaction.krm"), model);
    // The FIFO sits at my_model.m while the name given is my-model.m, so the refusal naming
    // my_model.m shows the checked name is the one made from the given name.
    ASSERT_EQ(::mkfifo((home / "my_model.m").c_str(), 0600), 0);
    test::RunResult r =
        RunCli({"export-octave", model, "-o", (home / "my-model.m").string()}, &home);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("my_model.m: it is a FIFO"), std::string::npos) << r.err;
    // Neither the other script of the pair nor the given name is written, so a refusal leaves no
    // half pair.
    EXPECT_FALSE(fs::exists(home / "my_model_ODE.m"));
    EXPECT_FALSE(fs::exists(home / "my-model.m"));
}

// `scan --per-run`: every file of the slice is checked before the scan, and a stopped scan
// leaves the files of an earlier scan alone.
TEST(PerRunFilesTest, AreCheckedBeforeTheScanAndKeptWhenItIsStopped) {
    CliHome home;
    const std::string model = (home / "model.krm").string();
    fs::copy_file(test::Example("EnzymeReaction.krm"), model);
    const fs::path runs = home / "runs";
    auto scan = [&](const char* points, const char* end) {
        return Arguments{"scan",    model,         "--target",  "S",          "--scan-points",
                         points,    "--end",       end,         "--points",   "4",
                         "--quiet", "--interpret", "--per-run", runs.string()};
    };
    fs::create_directories(runs);
    ::mkfifo((runs / "run-2.csv").c_str(), 0600);
    test::RunResult fifo = RunCli(scan("3", "2"), &home);
    EXPECT_EQ(fifo.exitCode, 2);
    EXPECT_NE(fifo.err.find("run-2.csv: it is a FIFO, not a regular file"), std::string::npos)
        << fifo.err;
    EXPECT_EQ(fifo.err.find("Calculation"), std::string::npos) << fifo.err;
    EXPECT_FALSE(fs::exists(runs / "run-1.csv"));
    fs::remove(runs / "run-2.csv");

    // A refused scan says why, whatever becomes of the folder.
    test::RunResult refused = RunCli(
        {"scan", model, "--target", "Nothing", "--per-run", (home / "none").string()}, &home);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("'Nothing' is not a scan target"), std::string::npos) << refused.err;

    // A regular file where the per-run folder should be is refused, and the file keeps its
    // content.
    std::ofstream(home / "file") << Before;
    test::RunResult file = RunCli({"scan", model, "--target", "S", "--scan-points", "3",
                                   "--per-run", (home / "file").string()},
                                  &home);
    EXPECT_EQ(file.exitCode, 2);
    EXPECT_EQ(Slurp(home / "file"), Before);

    // A full three-run scan whose first file is kept to compare with after the stopped scan.
    ASSERT_EQ(RunCli(scan("3", "2"), &home).exitCode, 0);
    const std::string first = Slurp(runs / "run-1.csv");
    // A shorter scan into the folder names the files of the longer one it leaves alone.
    test::RunResult shorter = RunCli(scan("2", "2"), &home);
    EXPECT_EQ(shorter.exitCode, 0);
    EXPECT_NE(shorter.err.find("also holds 1 file of an earlier scan, left as they are: run-3.csv"),
              std::string::npos)
        << shorter.err;
    EXPECT_TRUE(fs::exists(runs / "run-3.csv"));
    // A stopped scan writes no file for the runs it did not reach.
    fs::remove(runs / "run-2.csv");
    fs::remove(runs / "run-3.csv");
    test::CliStart start;
    auto begun = std::chrono::steady_clock::now();
    start.signalWhen = [begun] {
        return std::chrono::steady_clock::now() - begun > std::chrono::milliseconds(1500);
    };
    // Euler steps of 1e-3 up to 1e5 keep the first run going until the signal comes.
    Arguments slow = scan("3", "1e5");
    slow.insert(slow.end(), {"--method", "Euler", "--max-step", "1e-3"});
    test::CliEnd stopped = test::RunCliWith(slow, home, start);
    // Either exit 1 after handling the signal or an end by SIGTERM. The earlier run-1.csv must
    // stay unchanged, and a partial file is required only when the command exited with 1.
    EXPECT_TRUE(stopped.exitCode == 1 || stopped.endSignal == SIGTERM) << stopped.err;
    EXPECT_EQ(Slurp(runs / "run-1.csv"), first);
    EXPECT_TRUE(stopped.exitCode != 1 || fs::exists(runs / "run-1.partial.csv")) << stopped.err;
    // The runs the stopped scan never reached leave neither a result nor a partial file.
    for (const char* name : {"run-2.csv", "run-2.partial.csv", "run-3.csv", "run-3.partial.csv"})
        EXPECT_FALSE(fs::exists(runs / name)) << name;
    EXPECT_EQ(LeftOvers(home), std::vector<std::string>{});
}

// A stopped PEtab estimation leaves its output file alone and puts the parameter table of the
// best finished start beside it; a stopped part writes nothing, so that no part file is ever
// short of starts.
TEST(PetabEstimateStopTest, KeepsTheBestFinishedStartBesideTheOutput) {
    CliHome home;
    fs::create_directories(home / "petab");
    for (const auto& entry : fs::directory_iterator(fs::path(KR_TEST_DATA) / "petab" / "decay"))
        fs::copy_file(entry.path(), home / "petab" / entry.path().filename());
    const std::string yaml = (home / "petab" / "decay.yaml").string();
    for (const bool part : {false, true}) {
        SCOPED_TRACE(part ? "part" : "whole");
        // A part file ends in .csv and a whole result in .tsv; each starts out holding Before.
        const fs::path out = home / (part ? "part.csv" : "table.tsv");
        std::ofstream(out) << Before;
        Arguments args = {"petab",    yaml,           "estimate", "--method", "powell",
                          "--starts", "10000",        "--seed",   "3",        "--jobs",
                          "1",        "--iterations", "3",        "-o",       out.string()};
        // Half of the starts go to this part, which is stopped in the same way.
        if (part) args.insert(args.end(), {"--part", "1/2"});
        test::CliStart start;
        // SIGINT here, not the SIGTERM the other stop tests expect to see.
        start.signal = SIGINT;
        // Stopped once the second start has begun (one worker): the first is over.
        start.signalWhen = [&home] {
            // Looks for a stderr- file in the home whose text already reports "Start 2 / ".
            for (const auto& entry : fs::directory_iterator(home / "."))
                if (entry.path().filename().string().rfind("stderr-", 0) == 0 &&
                    Slurp(entry.path()).find("Start 2 / ") != std::string::npos)
                    return true;
            return false;
        };
        test::CliEnd stopped = test::RunCliWith(args, home, start);
        // Stopped by SIGINT, the estimation must end with exit 1 and its abort text, not by the
        // signal itself.
        EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
        EXPECT_NE(stopped.err.find("Estimation has been aborted !!"), std::string::npos)
            << stopped.err;
        EXPECT_EQ(Slurp(out), Before);
        // PartialPath names the file beside the output. A whole estimation leaves a parameter
        // table there, headed by the parameterId column; a part leaves none.
        const fs::path partial = PartialPath(out);
        if (part) {
            EXPECT_FALSE(fs::exists(partial));
        } else {
            ASSERT_TRUE(fs::exists(partial)) << stopped.err;
            EXPECT_EQ(Slurp(partial).rfind("parameterId\t", 0), 0u) << Slurp(partial);
            EXPECT_NE(stopped.err.find("Best negative log-likelihood so far: "), std::string::npos)
                << stopped.err;
        }
    }
    EXPECT_EQ(LeftOvers(home), std::vector<std::string>{});
}

// What a command must never say when its result did not go out.
const char* const SuccessClaims[] = {"has completed", "have completed", "Results written",
                                     "written to", "aborted"};

// A file that cannot be written (a full disk) ends every command that writes one with the
// reason alone: no success or abort text, no file in place, nothing left behind.
TEST(FullDiskTest, EveryWriterEndsWithTheReasonAlone) {
    CliHome home;
    const Inputs in = MakeInputs(home);
    for (const Writer& w : Writers()) {
        const fs::path out = home / (std::string("full") + w.extension);
        Arguments arguments = w.arguments(in, out.string());
        // Enough rows that the table outgrows the cap while the run goes on.
        if (arguments[0] == "run") arguments[5] = "2000";
        test::CliStart start;
        // Each command is started with fileSizeLimit 48, and every writer must then fail with the
        // text "File too large".
        start.fileSizeLimit = 48;
        test::CliEnd end = test::RunCliWith(arguments, home, start);
        const std::string what = std::string(w.name) + ": " + end.err;
        EXPECT_EQ(end.exitCode, 2) << what;
        EXPECT_NE(end.err.find("File too large"), std::string::npos) << what;
        // No success or abort text may appear, since the result never went out.
        for (const char* claim : SuccessClaims)
            EXPECT_EQ(end.err.find(claim), std::string::npos) << claim << " / " << what;
        // Neither the output file nor any leftover may remain.
        EXPECT_FALSE(fs::exists(out)) << what;
        EXPECT_EQ(LeftOvers(home), std::vector<std::string>{}) << what;
    }
    // The files of scan --per-run alike.
    const fs::path runs = home / "runs";
    fs::create_directories(runs);
    test::CliStart start;
    start.fileSizeLimit = 48;
    test::CliEnd end =
        test::RunCliWith({"scan", in.model, "--target", "S", "--scan-points", "3", "--end", "2",
                          "--points", "40", "--interpret", "--quiet", "--per-run", runs.string()},
                         home, start);
    EXPECT_EQ(end.exitCode, 2) << end.err;
    EXPECT_NE(end.err.find("File too large"), std::string::npos) << end.err;
    // The per-run folder must stay empty, so no run's file is kept once a write has failed.
    EXPECT_TRUE(fs::is_empty(runs)) << end.err;
    EXPECT_EQ(LeftOvers(home), std::vector<std::string>{}) << end.err;
}

// Every command that prints its result: a full disk or a closed pipe is exit 2 with the
// reason, never after a success or abort text.
TEST(StandardOutputTest, FailedWritesEndEveryCommandWithExit2) {
    CliHome home;
    const Inputs in = MakeInputs(home);
    // The commands cover every way of printing a result: short and long runs (the long one without
    // --quiet), a scan, merge, estimation, each PEtab task, both imports, info, equations, eval,
    // the version and the help texts.
    const std::vector<Arguments> commands = {
        {"run", in.model, "--end", "2", "--points", "4", "--interpret", "--quiet"},
        {"run", in.model, "--end", "2", "--points", "100000", "--interpret"},
        {"scan", in.model, "--target", "S", "--scan-points", "3", "--end", "2", "--points", "4",
         "--interpret", "--quiet"},
        {"merge", in.part},
        {"estimate", in.model, "--data", in.data, "--bounds", "Binding.k=0.1:10", "--method", "ga",
         "--generations", "2", "--population", "8", "--seed", "1", "--interpret", "--quiet"},
        {"petab", in.petab, "simulate"},
        {"petab", in.petab, "objective"},
        {"petab", in.petab, "estimate", "--method", "ga", "--starts", "1", "--generations", "1",
         "--population", "8", "--seed", "1", "--part", "1/1"},
        {"import-sbml", in.sbml},
        {"import-v1", in.version1},
        {"info", in.model},
        {"equations", in.model},
        {"eval", "1+2"},
        {"--version"},
        {"--help"},
        {"run", "--help"},
    };
    for (const Arguments& arguments : commands) {
        for (bool pipe : {false, true}) {
            test::CliStart start;
            // Standard output goes to /dev/full, where every write fails with no space left; with
            // closedPipe the test expects the broken-pipe text instead.
            start.stdoutPath = "/dev/full";
            start.closedPipe = pipe;
            test::CliEnd end = test::RunCliWith(arguments, home, start);
            const std::string what = arguments[0] + (pipe ? " | closed pipe" : " > /dev/full");
            EXPECT_EQ(end.exitCode, 2) << what << ": " << end.err;
            EXPECT_NE(end.err.find(pipe ? "Cannot write the standard output: Broken pipe"
                                        : "Cannot write the standard output: No space left"),
                      std::string::npos)
                << what << ": " << end.err;
            // None of the success or abort texts may appear on standard error after a failed
            // write.
            for (const char* claim : SuccessClaims)
                EXPECT_EQ(end.err.find(claim), std::string::npos) << what << ": " << end.err;
        }
    }
}

} // namespace
} // namespace kr
