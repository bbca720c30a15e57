/*
 * Drives the command-line tool through RunCli and checks exit codes, stdout and stderr: 0 for
 * success, 1 when a run fails, 2 for refused options or inputs. Each test gets its own temporary
 * folder for the files the tool writes. Scan supplies a baseline scan command that most tests
 * extend. The tests cover option checks, splitting scans and estimations into --part slices and
 * merging them back, partial files after a failed run, per-run files, stepping settings, and
 * estimation from CSV files and workbooks, including malformed data.
 */
#include "CliRunner.h"

#include "platform/NumberFormat.h"
#include "results/Workbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace kr {
namespace {

using test::Example;
using test::RunCli;
namespace fs = std::filesystem;

class AnalysisCommandTest : public testing::Test {
protected:
    // Created fresh by SetUp for every test and removed with its contents by TearDown, so tests
    // never see each other's files.
    fs::path folder;
    const std::string model = Example("EnzymeReaction.krm");

    // mkdtemp replaces the XXXXXX in the buffer in place, so after the call pattern holds the name
    // of the directory it created. A null return stops the test before anything is written.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kr-analysis-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    // Baseline scan: Binding.k over values 0.5 to 2 in 7 scan points, each run to time 10 with 10
    // output intervals. Extra options are appended after these. Test MergeRefuses... relies on a
    // later --max 3 being accepted beside the baseline --max 2.
    std::vector<std::string> Scan(std::vector<std::string> extra) const {
        std::vector<std::string> a = {
            "scan",  model, "--target", "Binding.k", "--range-type",  "value",
            "--min", "0.5", "--max",    "2",         "--scan-points", "7",
            "--end", "10",  "--points", "10",        "--interpret",   "--quiet"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
};

// Each case lacks a required option or gives one out of range. Examples: part 0/2 and 3/2 (k must
// lie in 1..n), one scan point, a specify range without --values, min above max, reversed or
// unknown bounds, allowance 0, population 2, --trials without a value, and merge with no files or
// an unknown option.
TEST_F(AnalysisCommandTest, BadOptionsExitWithUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"scan", model},
        {"scan", model, "--target", "Nothing"},
        {"scan", model, "--target", "S", "--range-type", "sideways"},
        {"scan", model, "--target", "S", "--part", "0/2"},
        {"scan", model, "--target", "S", "--part", "3/2"},
        {"scan", model, "--target", "S", "--jobs", "-1"},
        {"scan", model, "--target", "S", "--scan-points", "1"},
        {"scan", model, "--target", "S", "--range-type", "specify"},
        {"scan", model, "--target", "S", "--range-type", "value", "--min", "2", "--max", "1"},
        {"estimate", model},
        {"estimate", model, "--data", "x.csv", "--method", "simplex"},
        {"estimate", model, "--data", "x.csv", "--bounds", "Binding.k"},
        {"estimate", model, "--data", "x.csv", "--bounds", "Nobody.k=1:2"},
        {"estimate", model, "--data", "x.csv", "--bounds", "Binding.k=2:1"},
        {"estimate", model, "--data", "x.csv", "--allowance", "0"},
        {"estimate", model, "--data", "x.csv", "--population", "2"},
        {"estimate", model, "--data", "x.csv", "--trials"},
        {"merge"},
        {"merge", "--sideways"},
    };
    for (const auto& args : cases) {
        test::RunResult r = RunCli(args);
        // args.back() identifies the failing case in the message, and every refusal must carry the
        // tool's name prefix on stderr.
        EXPECT_EQ(r.exitCode, 2) << args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find("kinorax-cli: "), std::string::npos) << args.back();
    }
}

TEST_F(AnalysisCommandTest, SlicesMergeIntoTheWholeScan) {
    test::RunResult whole = RunCli(Scan({"--jobs", "2"}));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.out.substr(0, whole.out.find('\n')), "Run,Status,Scan value,Time,E,ES,P,S");
    // One header line plus 7 runs × 11 rows: 10 output intervals from time 0 to 10 give 11 rows
    // per run, so 1 + 77 = 78 newlines.
    EXPECT_EQ(std::count(whole.out.begin(), whole.out.end(), '\n'), 1 + 7 * 11);
    std::vector<std::string> merge = {"merge"};
    // The slices listed out of order still merge by run.
    for (int k : {3, 1, 2}) {
        std::string part = Path("part" + std::to_string(k) + ".csv");
        // Parts use one worker while the whole scan used two, so this also checks that the worker
        // count leaves the rows unchanged.
        test::RunResult r =
            RunCli(Scan({"--part", std::to_string(k) + "/3", "--jobs", "1", "-o", part}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        merge.push_back(part);
    }
    test::RunResult merged = RunCli(merge);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    // The merged stdout must match the undivided scan byte for byte, header included.
    EXPECT_EQ(merged.out, whole.out);

    // A part given twice, or one left out, is refused.
    test::RunResult twice = RunCli({"merge", merge[1], merge[1], merge[2], merge[3]});
    EXPECT_EQ(twice.exitCode, 2);
    // Only parts 3 and 1 are given here, so part 2 is missing.
    test::RunResult missing = RunCli({"merge", merge[1], merge[2]});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("is missing"), std::string::npos) << missing.err;
}

// A failed run stops a scan: the scan and the merge of its parts keep the previous file and
// leave the same rows in NAME.partial.csv, while each part stays whole for the merge.
TEST_F(AnalysisCommandTest, AScanStoppedByAFailedRunKeepsThePreviousFile) {
    // These settings make a run of the 4-point scan fail. The per-run check below shows it is run
    // 2, after run 1 has finished.
    auto failing = [&](std::vector<std::string> extra) {
        std::vector<std::string> a = {
            "scan",     model,   "--target",    "Binding.k", "--range-type",  "value",
            "--min",    "1",     "--max",       "1e6",       "--scan-points", "4",
            "--method", "Euler", "--max-step",  "0.1",       "--end",         "10",
            "--points", "10",    "--interpret", "--quiet"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    };
    // Pre-fills an output file with "keep\n" so the test can see whether a failed command
    // overwrote it.
    auto keep = [&](const std::string& name) {
        std::ofstream(Path(name)) << "keep\n";
        return Path(name);
    };
    test::RunResult whole = RunCli(failing({"-o", keep("whole.csv")}));
    // Exit 1 marks a failed run, as opposed to 2 for a refused command line.
    ASSERT_EQ(whole.exitCode, 1) << whole.err;
    EXPECT_EQ(test::Slurp(Path("whole.csv")), "keep\n");
    // The rows produced before the failure go to the output name with .partial inserted before
    // .csv, and they start with the usual header.
    const std::string rows = test::Slurp(Path("whole.partial.csv"));
    EXPECT_NE(rows.find("Run,Status"), std::string::npos);

    std::vector<std::string> merge = {"merge"};
    // A part that contains the failed run may exit 0 or 1, but its file must exist so that the
    // merge can see the failure.
    for (int k : {1, 2}) {
        std::string part = Path("part" + std::to_string(k) + ".csv");
        test::RunResult r = RunCli(failing({"--part", std::to_string(k) + "/2", "-o", part}));
        EXPECT_NE(r.exitCode, 2) << r.err;
        ASSERT_TRUE(fs::exists(part)) << r.err;
        merge.push_back(part);
    }
    merge.insert(merge.end(), {"-o", keep("merged.csv")});
    test::RunResult merged = RunCli(merge);
    EXPECT_EQ(merged.exitCode, 1) << merged.err;
    EXPECT_EQ(test::Slurp(Path("merged.csv")), "keep\n");
    // Merging the parts must report the same failure as the whole scan: exit 1, the pre-filled
    // file untouched, and identical partial rows.
    EXPECT_EQ(test::Slurp(Path("merged.partial.csv")), rows);

    // One file per run: the failed run's rows go to its partial file, later runs get none.
    const fs::path runs = folder / "runs";
    // With --per-run, run 1 completes into run-1.csv, run 2 fails into run-2.partial.csv, and runs
    // 3 and 4 leave no file at all.
    test::RunResult perRun = RunCli(failing({"--per-run", runs.string()}));
    EXPECT_EQ(perRun.exitCode, 1) << perRun.err;
    EXPECT_TRUE(fs::exists(runs / "run-1.csv"));
    EXPECT_TRUE(fs::exists(runs / "run-2.partial.csv"));
    for (const char* name : {"run-2.csv", "run-3.csv", "run-3.partial.csv", "run-4.csv"})
        EXPECT_FALSE(fs::exists(runs / name)) << name;
}

// Parts that do not make one whole scan: each refused with exit 2 and a message naming
// the part.
TEST_F(AnalysisCommandTest, MergeRefusesAnythingButOneWholeScan) {
    // Three well-formed parts of the baseline scan. The cases below break this set in one way
    // each.
    std::vector<std::string> parts;
    for (int k = 1; k <= 3; ++k) {
        parts.push_back(Path("part" + std::to_string(k) + ".csv"));
        ASSERT_EQ(RunCli(Scan({"--part", std::to_string(k) + "/3", "-o", parts.back()})).exitCode,
                  0);
    }
    const std::string other = Path("other.csv"), whole = Path("whole.csv");
    // Same part number but --max 3 instead of 2, so its settings belong to another scan.
    ASSERT_EQ(RunCli(Scan({"--max", "3", "--part", "3/3", "-o", other})).exitCode, 0);
    ASSERT_EQ(RunCli(Scan({"-o", whole})).exitCode, 0);
    const std::string text = test::Slurp(parts[1]);
    const std::string cut = Path("cut.csv"), holey = Path("holey.csv");
    // The first half of part 2's text: a file cut off mid-way, without its end line.
    std::ofstream(cut) << text.substr(0, text.size() / 2);
    // One row of a run taken out, the count of the end line still right.
    {
        std::istringstream in(text);
        std::string line, kept;
        int dataLines = 0, dropped = 0;
        while (std::getline(in, line)) {
            if (line.rfind("#", 0) == 0 || line.rfind("Run", 0) == 0) continue;
            if (++dataLines == 5 && !dropped++) continue;
            kept += line + "\n";
        }
        std::ofstream(holey) << text.substr(0, text.find("Run,"))
                             << "Run,Status,Scan value,Time,E,ES,P,S\n"
                             << kept << "# end of scan part 2/3, " << dataLines - 1
                             << " data lines\n";
    }
    struct Case {
        std::vector<std::string> Parts;
        std::string Message;
    };
    // Each case pairs the file list with the fragment of the refusal message expected on stderr.
    for (const Case& c : std::vector<Case>{
             {{parts[0], parts[1]}, "part 3/3 of the scan is missing"},
             {{parts[0], parts[1], parts[1], parts[2]},
              "'" + parts[1] + "' repeats part 2/3 of '" + parts[1] + "'"},
             {{parts[0], parts[1], other},
              "'" + other + "' is a part of another scan than '" + parts[0] + "'"},
             {{parts[0], cut, parts[2]}, "'" + cut + "' is cut off"},
             {{parts[0], holey, parts[2]}, "'" + holey + "' lacks rows of run"},
             {{whole}, "'" + whole + "' is not a part of a scan"},
             {{parts[0], Path("none.csv"), parts[2]}, "'" + Path("none.csv") + "' does not exist"},
         }) {
        std::vector<std::string> args = {"merge"};
        args.insert(args.end(), c.Parts.begin(), c.Parts.end());
        test::RunResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << c.Message;
        // A refused merge prints nothing to stdout, so no half-merged table can be taken for a
        // result.
        EXPECT_EQ(r.out, "") << c.Message;
        EXPECT_NE(r.err.find(c.Message), std::string::npos) << r.err;
    }
}

// Parts are of one scan or estimation when what gives their numbers agrees: the contents of
// the document and data files and the options that change results. Parts made in other
// folders, from copies of the files, with the options in another order or interpreted beside
// compiled merge; a part with another setting is refused.
TEST_F(AnalysisCommandTest, PartsMadeApartMergeByWhatGivesTheirNumbers) {
    // Reference output of the undivided scan, interpreted.
    test::RunResult whole = RunCli(Scan({}));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    std::vector<std::string> parts = {Path("scan1.csv"), Path("scan2.csv")};
    ASSERT_EQ(RunCli(Scan({"--part", "1/2", "-o", parts[0]})).exitCode, 0);
    // Part 2 swaps --interpret for --compile. The mode changes how equations are evaluated, not
    // the numbers, so the parts still merge.
    std::vector<std::string> compiled = Scan({"--part", "2/2", "-o", parts[1]});
    std::replace(compiled.begin(), compiled.end(), std::string("--interpret"),
                 std::string("--compile"));
    ASSERT_EQ(RunCli(compiled).exitCode, 0);
    test::RunResult scan = RunCli({"merge", parts[0], parts[1]});
    EXPECT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_EQ(scan.out, whole.out);

    fs::create_directories(folder / "elsewhere");
    const std::string data = Path("data.csv"), copy = Path("elsewhere/data.csv"),
                      modelCopy = Path("elsewhere/model.krm");
    // A plain run's CSV serves as the measured data for the estimations below.
    ASSERT_EQ(RunCli({"run", model, "--end", "10", "--points", "10", "--interpret", "--quiet", "-o",
                      data})
                  .exitCode,
              0);
    // Copies of the data and model in another folder, under other paths, with the same contents.
    fs::copy_file(data, copy);
    fs::copy_file(model, modelCopy);
    auto estimate = [&](std::vector<std::string> options) {
        test::RunResult r = RunCli(options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    // The genetic algorithm with 3 trials, tiny generations and population, and seed 7, so every
    // part reproduces the same numbers as the serial estimate.
    const std::vector<std::string> settings = {"--bounds",      "Binding.k=0.1:10",
                                               "--bounds",      "Catalysis.k=0.1:10",
                                               "--method",      "ga",
                                               "--trials",      "3",
                                               "--generations", "2",
                                               "--population",  "8",
                                               "--seed",        "7",
                                               "--quiet"};
    // head, then the shared settings, then tail. A tail option such as --population 10 comes after
    // the shared --population 8.
    auto command = [&](std::vector<std::string> head, std::vector<std::string> tail = {}) {
        head.insert(head.end(), settings.begin(), settings.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The unsplit estimation, which the merged parts must reproduce exactly.
    const std::string serial = estimate(command({"estimate", model, "--data", data}));
    std::vector<std::string> trials = {Path("trials1.csv"), Path("trials2.csv"),
                                       Path("trials3.csv"), Path("other.csv")};
    estimate(command({"estimate", model, "--data", data}, {"--part", "1/3", "-o", trials[0]}));
    // The options in another order (--bounds too), a copy of the data in another folder,
    // interpreted.
    std::vector<std::string> reordered = {"estimate",
                                          "--interpret",
                                          "--part",
                                          "2/3",
                                          "--data",
                                          copy,
                                          "-o",
                                          trials[1],
                                          model,
                                          "--seed",
                                          "7",
                                          "--method",
                                          "ga",
                                          "--trials",
                                          "3",
                                          "--population",
                                          "8",
                                          "--generations",
                                          "2",
                                          "--bounds",
                                          "Catalysis.k=0.1:10",
                                          "--bounds",
                                          "Binding.k=0.1:10"};
    // Part 2/3 with every option in a different order, including the two --bounds, uses the copied
    // data and the interpreter.
    estimate(reordered);
    // Part 3/3 is made from the copies of both the model and the data.
    estimate(command({"estimate", modelCopy, "--data", copy}, {"--part", "3/3", "-o", trials[2]}));
    // The extra --population 10 changes a setting that affects results, so this part belongs to
    // another estimation.
    estimate(command({"estimate", model, "--data", data},
                     {"--population", "10", "--part", "3/3", "-o", trials[3]}));
    // Parts are given in reverse order and were made from different paths, yet the result equals
    // the serial estimate.
    test::RunResult joined = RunCli({"merge", trials[2], trials[1], trials[0]});
    EXPECT_EQ(joined.exitCode, 0) << joined.err;
    EXPECT_EQ(joined.out, serial);
    test::RunResult other = RunCli({"merge", trials[0], trials[1], trials[3]});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_NE(other.err.find("'" + trials[3] + "' is a part of another estimation than '" +
                             trials[0] + "'"),
              std::string::npos)
        << other.err;
    // Parts written before the mode was recorded still merge.
    estimate(command({"estimate", model, "--data", data}, {"--part", "2/3", "-o", Path("t2.csv")}));
    // Writes a fresh part 2/3 and makes .old copies of three parts with " | mode=any" (11
    // characters) cut out of each, as in files that do not record the mode.
    std::vector<std::string> older = {"merge"};
    for (const std::string& part : {trials[0], Path("t2.csv"), trials[2]}) {
        std::string text = test::Slurp(part);
        const size_t mode = text.find(" | mode=any");
        ASSERT_NE(mode, std::string::npos) << text;
        older.push_back(part + ".old");
        std::ofstream(older.back()) << text.erase(mode, 11);
    }
    test::RunResult old = RunCli(older);
    EXPECT_EQ(old.exitCode, 0) << old.err;
    EXPECT_EQ(old.out, serial);
    // The files of a part made elsewhere are gone (a cluster node's scratch folder): the
    // merge evaluates on those of another part.
    fs::remove_all(folder / "elsewhere");
    // trials[2] was made from the copies just deleted, yet the merge still succeeds and gives the
    // serial result.
    test::RunResult gone = RunCli({"merge", trials[2], trials[1], trials[0]});
    EXPECT_EQ(gone.exitCode, 0) << gone.err;
    EXPECT_EQ(gone.out, serial);
}

// Options that cannot do what they say: each refused with exit 2 and its message.
TEST_F(AnalysisCommandTest, OptionsThatCannotWorkAreRefused) {
    // Measurement data for the estimate cases below.
    ASSERT_EQ(RunCli({"run", model, "--end", "20", "--points", "20", "--interpret", "--quiet", "-o",
                      Path("data.csv")})
                  .exitCode,
              0);
    // Estimate options without --bounds. Each case adds what makes it invalid.
    const std::vector<std::string> estimate = {"estimate",       model,         "--data",
                                               Path("data.csv"), "--interpret", "--quiet"};
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    auto with = [](std::vector<std::string> args, std::vector<std::string> extra) {
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // Every case must exit 2, name its problem on stderr and print nothing. Examples: a guess for
    // a parameter without bounds, bounds on a name the model lacks, a NaN bound, run-only options
    // such as --end and --table-format, convergence 0 or 2, and a negative step.
    for (const Case& c : std::vector<Case>{
             {with(estimate, {"--bounds", "Binding.k=0.1:10", "--guess", "Catalysis.k=1"}),
              "'Catalysis.k' is not estimated"},
             {with(estimate, {"--bounds", "GA=0.1:10"}), "'GA' is not used by the model"},
             {with(estimate, {"--bounds", "Binding.k=nan:1"}),
              "invalid value 'Binding.k=nan:1' for --bounds"},
             {with(estimate, {"--bounds", "Binding.k=0.1:10", "--end", "5"}),
              "--end does not apply"},
             {with(estimate, {"--bounds", "Binding.k=0.1:10", "--table-format"}),
              "--table-format does not apply"},
             {with(estimate, {"--bounds", "Binding.k=0.1:10", "--convergence", "0"}),
              "Convergence is 0"},
             {with(estimate, {"--bounds", "Binding.k=0.1:10", "--max-step", "-1"}),
              "MaxStepSize is -1"},
             {{"scan", model, "--target", "Binding.zz", "--interpret", "--quiet"},
              "'Binding.zz' is not a scan target"},
             {Scan({"--max-step", "-1"}), "MaxStepSize is -1"},
             {Scan({"--convergence", "0"}), "Convergence is 0"},
             {Scan({"--convergence", "2"}), "Convergence is 2"},
             {Scan({"--table-format"}), "--table-format does not apply"},
             // Options that would be dropped unseen: a second target or list of values, values
             // of another range type, an empty value, -o beside the files of --per-run, a
             // second range or guess for one parameter, two forms of the equations.
             {Scan({"--target", "S"}), "a scan has one --target"},
             {Scan({"--values", "1,2"}),
              "--values makes a scan of --range-type specify, not value"},
             {Scan({"--range-type", "specify", "--values", "1,2", "--values", "3,4"}),
              "give --values once"},
             {Scan({"--range-type", "specify", "--values", "1,2,,3"}),
              "--values '1,2,,3' has an empty item"},
             {Scan({"--range-type", "specify", "--values", "1,2,"}), "has an empty item"},
             {Scan({"--per-run", Path("runs"), "-o", Path("scan.csv")}),
              "--per-run writes one file per run and takes no -o"},
             {with(estimate, {"--bounds", "Binding.k=0.1:10", "--bounds", "Binding.k=1:2"}),
              "--bounds given twice for 'Binding.k'"},
             {with(estimate,
                   {"--bounds", "GA=0.1:10", "--guess", "Binding.k=1", "--guess", "Binding.k=2"}),
              "--guess given twice for 'Binding.k'"},
             {{"equations", model, "--by-step", "--expanded"},
              "--by-step and --expanded exclude each other"},
         }) {
        test::RunResult r = RunCli(c.Args);
        EXPECT_EQ(r.exitCode, 2) << c.Message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.Message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.Message;
    }
    // The refused --per-run and -o cases created neither the folder nor the file, so refusal
    // happens before anything is written.
    EXPECT_FALSE(fs::exists(Path("runs")));
    EXPECT_FALSE(fs::exists(Path("scan.csv")));
    // --values alone scans those values.
    test::RunResult values = RunCli({"scan", model, "--target", "S", "--values", "0.5, 2", "--end",
                                     "1", "--points", "1", "--interpret", "--quiet"});
    // "0.5, 2" with a space after the comma is accepted, and --values alone implies a specify
    // range. With --end 1 and --points 1, each run has 2 rows.
    ASSERT_EQ(values.exitCode, 0) << values.err;
    // The first data row is run 1, status 0, scan value 0.5. Run 2 must have a row at time 0 with
    // scan value 2.
    EXPECT_EQ(values.out.substr(values.out.find('\n') + 1).substr(0, 8), "1,0,0.5,");
    EXPECT_NE(values.out.find("\n2,0,2,0,"), std::string::npos) << values.out;
    // -o writes the table of estimated values to the file.
    test::RunResult written =
        RunCli(with(estimate, {"--bounds", "Binding.k=0.1:10", "--method", "ga", "--generations",
                               "1", "--population", "8", "--seed", "3", "-o", Path("est.csv")}));
    // With -o the estimate table goes only to the file, whose first line begins with the header
    // "name,value,".
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(test::Slurp(Path("est.csv")).rfind("name,value,", 0), 0u);
}

// Literal stepping, asked for on the command line or in the settings file, is what the
// scan's runs use: the scan's run at the document's value equals the plain run.
TEST_F(AnalysisCommandTest, ScansUseTheSteppingAskedFor) {
    // A separate home whose settings file the tool reads. Passing &home to RunCli keeps the user's
    // real settings out of the test.
    test::CliHome home;
    // A per-run scan of values 1 and 2 to time 3. It returns run 1's file, which each call
    // overwrites.
    auto scanRun = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = Scan({"--range-type", "specify", "--values", "1 2",
                                              "--per-run", Path("runs"), "--end", "3"});
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(RunCli(args, &home).exitCode, 0);
        return test::Slurp(Path("runs/run-1.csv"));
    };
    // The same model run without a scan, printed to stdout.
    auto plainRun = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"run",      model, "--end",       "3",
                                         "--points", "10",  "--interpret", "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(args, &home).out;
    };
    const std::string literal = plainRun({"--stepping", "literal"});
    // Literal stepping must differ from the default, or the equalities below would prove nothing.
    ASSERT_NE(literal, plainRun({}));
    EXPECT_EQ(scanRun({"--stepping", "literal"}), literal);
    // The settings file asks for literal stepping under [Gear], so a scan without --stepping must
    // pick it up from there.
    std::ofstream(home / "config/kinorax/KINORAX2.ini")
        << "[Compiler]\nUseCompiler=0\n[Gear]\nStepping=literal\n";
    EXPECT_EQ(scanRun({}), literal);
}

// Run 1's file must equal the run command's stdout byte for byte, and run 2 must get its own file.
TEST_F(AnalysisCommandTest, PerRunFilesMatchTheRunCommand) {
    test::RunResult scan =
        RunCli(Scan({"--range-type", "specify", "--values", "1 2", "--per-run", Path("runs")}));
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    test::RunResult run =
        RunCli({"run", model, "--end", "10", "--points", "10", "--interpret", "--quiet"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(test::Slurp(Path("runs/run-1.csv")), run.out);
    EXPECT_TRUE(fs::exists(Path("runs/run-2.csv")));
}

// Data from a 20-interval run to time 20. Powell starts from guesses 0.4 and 1 and must recover
// Binding.k ≈ 1.0 (±0.05) and Catalysis.k ≈ 0.3 (±0.015).
TEST_F(AnalysisCommandTest, EstimateRecoversRateConstantsFromARunCsv) {
    test::RunResult data = RunCli({"run", model, "--end", "20", "--points", "20", "--interpret",
                                   "--quiet", "-o", Path("data.csv")});
    ASSERT_EQ(data.exitCode, 0) << data.err;
    std::vector<std::string> base = {"estimate",    model,
                                     "--data",      Path("data.csv"),
                                     "--bounds",    "Binding.k=0.01:100",
                                     "--bounds",    "Catalysis.k=0.01:100",
                                     "--allowance", "1",
                                     "--interpret", "--quiet",
                                     "--seed",      "11"};
    std::vector<std::string> powell = base;
    powell.insert(powell.end(), {"--method", "powell", "--guess", "Binding.k=0.4", "--guess",
                                 "Catalysis.k=1", "--jobs", "2"});
    test::RunResult r = RunCli(powell);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "name,value,standard deviation,average relative error");
    std::map<std::string, double> values;
    while (std::getline(lines, line)) {
        // The name is the text before the first comma and the value the field up to the second. An
        // unparsable value becomes 0 and fails the checks.
        auto comma = line.find(',');
        values[line.substr(0, comma)] =
            ParseNumber(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1)).value_or(0);
    }
    EXPECT_NEAR(values["Binding.k"], 1.0, 0.05);
    EXPECT_NEAR(values["Catalysis.k"], 0.3, 0.015);
    // The completion message goes to stderr, keeping stdout a pure table.
    EXPECT_NE(r.err.find("Estimation has completed."), std::string::npos);

    // A few generations of the genetic algorithm: the same seed gives the same table
    // with one worker and with two.
    std::vector<std::string> ga = base;
    ga.insert(ga.end(),
              {"--method", "ga", "--generations", "3", "--population", "20", "--jobs", "2"});
    test::RunResult parallel = RunCli(ga);
    ASSERT_EQ(parallel.exitCode, 0) << parallel.err;
    // ga.back() is the "2" after --jobs, so this reruns the same seed with one worker.
    ga.back() = "1";
    test::RunResult serial = RunCli(ga);
    EXPECT_EQ(serial.out, parallel.out);
    // The header plus one line for each of the two estimated parameters.
    EXPECT_EQ(std::count(serial.out.begin(), serial.out.end(), '\n'), 3);
}

// Workbooks the run writes are ordinary experiment workbooks: time and the variables.
TEST_F(AnalysisCommandTest, EstimateReadsWorkbooksTheRunWrites) {
    // Both workbook formats the run can write must load back as experiment data.
    for (const char* book : {"data.xlsx", "data.xls"}) {
        test::RunResult data = RunCli({"run", model, "--end", "20", "--points", "20", "--interpret",
                                       "--quiet", "-o", Path(book)});
        ASSERT_EQ(data.exitCode, 0) << data.err;
        test::RunResult r =
            RunCli({"estimate", model, "--data", Path(book), "--bounds", "Binding.k=0.01:100",
                    "--bounds", "Catalysis.k=0.01:100", "--method", "ga", "--generations", "2",
                    "--population", "10", "--interpret", "--quiet", "--seed", "3"});
        EXPECT_EQ(r.exitCode, 0) << book << ": " << r.err;
        EXPECT_NE(r.out.find("Binding.k,"), std::string::npos) << r.out;
    }
}

// Workbooks skip empty sheets: one of only empty or header-only sheets leaves nothing to fit.
TEST_F(AnalysisCommandTest, AWorkbookWithoutATimeCourseIsRefused) {
    // Writes a workbook with an empty sheet and a sheet holding only a header row in row 0. The
    // writer is scoped so the book is closed before the tool reads it.
    for (const char* book : {"empty.xlsx", "empty.xls"}) {
        {
            std::unique_ptr<TWorkbookWriter> writer = CreateWorkbook(Path(book));
            writer->AddSheet("blank");
            writer->AddSheet("header");
            for (int c = 0; c < 5; ++c)
                writer->PutString(0, c, c == 0 ? "Time" : "E", {});
            writer->CloseBook();
        }
        const std::string out = Path(std::string(book) + ".csv");
        test::RunResult r = RunCli({"estimate", model, "--data", Path(book), "--bounds",
                                    "Binding.k=0.1:10", "--interpret", "--quiet", "-o", out});
        EXPECT_EQ(r.exitCode, 2) << book << ": " << r.err;
        EXPECT_NE(r.err.find("No measured value was found"), std::string::npos) << r.err;
        // A refused estimation leaves no output file behind.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(AnalysisCommandTest, BadExperimentDataIsReported) {
    struct Case {
        std::string Text, Message;
    };
    for (const Case& c : std::vector<Case>{
             {"Time,E,Q\n0,1,1\n", "Reactant name Q does not exist in the reaction scheme !!"},
             {"Time,E,ES,P,S,E\n0,1,0,0,10,1\n1,1,0,0,9,2\n",
              "data.csv: The column E is given twice (columns 2 and 6)."},
             {"Time,E,ES,P,S\n0.5,1,0,0,10\n1,1,0,0,9\n", "The start time must be 0."},
             {"Time,E,ES,P,S\n0,1,0,0,\n1,1,0,0,9\n",
              "Please input the initial concentration of S."},
             {"Time,E,ES,P,S\n0,1,0,0,10\n1,x,0,0,9\n",
              "An incorrect data was found in data ! (data, row 3, column E)"},
             {"Time,E,ES,P,S\n0,1,0,0,10\n1,1,0,0,9\n,1,0,0,8\n2,1,0,0,7\n",
              "The time of line 4 is empty."},
             {"Time,E,ES,P,S\n0,1,0,0,10\n1,1,0,0,9\n\n2,1,0,0,7\n\n",
              "The time of line 4 is empty."},
         }) {
        std::ofstream(Path("data.csv")) << c.Text;
        test::RunResult r = RunCli({"estimate", model, "--data", Path("data.csv"), "--bounds",
                                    "Binding.k=0.1:10", "--method", "ga", "--interpret"});
        EXPECT_EQ(r.exitCode, 2) << c.Text;
        EXPECT_NE(r.err.find(c.Message), std::string::npos) << r.err;
    }
    // A data file that does not exist is reported with its full path and exit 2.
    test::RunResult missing = RunCli({"estimate", model, "--data", Path("none.csv"), "--bounds",
                                      "Binding.k=0.1:10", "--method", "ga", "--interpret"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("The file " + Path("none.csv") + " does not exist."),
              std::string::npos)
        << missing.err;
}

} // namespace
} // namespace kr
