// kinorax-cli import-sbml and run with SBML files, through the built program.
#include "../cli/CliRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kr::test::RunCli;
using kr::test::RunResult;
using kr::test::Slurp;

namespace fs = std::filesystem;

// Fixtures live in the sbml subfolder of the test data folder given at build time.
std::string Fixture(const std::string& name) {
    return std::string(KR_TEST_DATA) + "/sbml/" + name;
}

fs::path TemporaryPath(const std::string& name) {
    // The process id in the name keeps test processes running at the same time from sharing a
    // file.
    return fs::temp_directory_path() / ("kr-sbml-" + std::to_string(::getpid()) + "-" + name);
}

TEST(SBMLCommandTest, ImportWritesTheDocumentAndPrefixedLines) {
    fs::path out = TemporaryPath("decay.krm");
    // Import reports go to stderr, each line prefixed by its kind, such as "note:" or
    // "conversion:".
    RunResult run = RunCli({"import-sbml", Fixture("Decay.xml"), "-o", out.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("note: The size of the compartment [cell] is 2. Unit: volume\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("conversion: For the reaction [decay]"), std::string::npos);
    std::string document = Slurp(out);
    EXPECT_NE(document.find("<WinKINO-RAX_Document>"), std::string::npos);
    EXPECT_NE(document.find("SymbolName=\"cell\""), std::string::npos);
    fs::remove(out);
}

TEST(SBMLCommandTest, RunImportsAndCalculates) {
    // "--sbml-parameters all" makes the compartment cell and the parameter k variables, so they
    // appear as columns. End 1 with 2 points gives rows at 0, 0.5 and 1. The first row, at t = 0,
    // reads S 0.5, cell 2, k 0.7.
    RunResult run = RunCli({"run", Fixture("Decay.xml"), "--sbml-parameters", "all", "--end", "1",
                            "--points", "2", "--exact-times", "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Time,S,cell,k");
    EXPECT_NE(run.out.find("\n0,0.5,2,0.7\n"), std::string::npos) << run.out;
}

// The conversion factors of an imported model stay in force in the exported Level 2
// document (as stoichiometries): both calculate the same time course.
TEST(SBMLCommandTest, ExportKeepsTheConversionFactorsOfTheImport) {
    fs::path exported = TemporaryPath("converted.xml");
    RunResult exportRun =
        RunCli({"export-sbml", Fixture("ConversionFactor.xml"), "-o", exported.string()});
    ASSERT_EQ(exportRun.exitCode, 0) << exportRun.err;
    // The written document carries no conversionFactor attribute. The factors survive only inside
    // the stoichiometries, which the identical rows below confirm.
    EXPECT_EQ(Slurp(exported).find("conversionFactor"), std::string::npos);
    const std::vector<std::string> options = {"--end",         "5",      "--points", "5",
                                              "--exact-times", "--quiet"};
    auto run = [&](const std::string& model) {
        std::vector<std::string> arguments = {"run", model};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCli(arguments);
    };
    RunResult original = run(Fixture("ConversionFactor.xml"));
    RunResult again = run(exported.string());
    // The file is removed before the assertions, so a failing ASSERT cannot leave it behind.
    fs::remove(exported);
    ASSERT_EQ(original.exitCode, 0) << original.err;
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // A falls at twice the rate, B rises at 3 x 0.5 of it: at t = 5, A = exp(-3).
    std::istringstream lines(original.out), linesAgain(again.out);
    std::string header, headerAgain, row, rowAgain;
    std::getline(lines, header);
    std::getline(linesAgain, headerAgain);
    EXPECT_EQ(header, "Time,A,B");
    // The export names species by generated ids, so the headers differ and only the data rows are
    // compared.
    EXPECT_EQ(headerAgain, "Time,s1,s2");
    std::string last;
    // Rows are compared as text, and the loop stops at the end of the shorter output.
    while (std::getline(lines, row) && std::getline(linesAgain, rowAgain)) {
        EXPECT_EQ(row, rowAgain);
        last = row;
    }
    // The last row must be at t = 5. stod then reads from after "5," up to the next comma, which
    // is A's value alone.
    ASSERT_EQ(last.rfind("5,", 0), 0u) << original.out;
    EXPECT_NEAR(std::stod(last.substr(2)), std::exp(-3.0), 1e-4) << last;
}

TEST(SBMLCommandTest, RefusedImportExitsWithTwo) {
    RunResult run =
        RunCli({"import-sbml", Fixture("LevelOne.xml"), "-o", TemporaryPath("never.krm").string()});
    // A refused import exits with 2, prints both the reader's error and the CLI's summary line,
    // and writes no document.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("Error: WinKINO-RAX supports SBML level 2 or higher.\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("kinorax-cli: SBML import failed: Unsupported Version. Error: "
                           "WinKINO-RAX supports SBML level 2 or higher.\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(TemporaryPath("never.krm")));

    // Running a refused file writes nothing to stdout.
    RunResult runRefused = RunCli({"run", Fixture("LevelOne.xml"), "--quiet"});
    EXPECT_EQ(runRefused.exitCode, 2);
    EXPECT_EQ(runRefused.out, "");
}

TEST(SBMLCommandTest, BadModeIsAUsageError) {
    // An unknown parameter mode is a usage error with the same exit code 2.
    RunResult run = RunCli({"import-sbml", Fixture("Decay.xml"), "--sbml-parameters", "some"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("unknown SBML parameter mode 'some'"), std::string::npos);
}

// A 50 MB document is refused before it is parsed.
TEST(SBMLCommandTest, HugeDocumentIsRefusedQuickly) {
    fs::path huge = TemporaryPath("huge.xml");
    {
        // The inner scope closes the stream so the file is complete before the CLI reads it.
        // Species lines are written until at least 50 MiB have gone out, well over the 16 MB limit
        // named in the message.
        std::ofstream out(huge, std::ios::binary);
        out << "<?xml version=\"1.0\"?><sbml xmlns=\"http://www.sbml.org/sbml/level2/version4\" "
               "level=\"2\" version=\"4\"><model><listOfSpecies>";
        const std::string species = "<species id=\"S\" compartment=\"c\" initialAmount=\"1\"/>\n";
        for (size_t written = 0; written < 50u * 1024u * 1024u; written += species.size())
            out << species;
        out << "</listOfSpecies></model></sbml>";
    }
    RunResult run = RunCli({"import-sbml", huge.string()});
    // Removed before the checks so a failure leaves no 50 MB file behind.
    fs::remove(huge);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("Error: The file [" + huge.filename().string() +
                           "] is larger than 16 MB and is not read as an SBML document.\n"),
              std::string::npos)
        << run.err;
}

} // namespace
