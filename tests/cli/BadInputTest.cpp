// Documents and SBML files that must not load: each gives exit 2 and a message naming
// the file, the element and the attribute.
#include "CliRunner.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using test::CliHome;
using test::Example;
using test::RunCli;
using test::Slurp;

// Returns `text` with only the first occurrence of `from` replaced by `to`. If `from` is missing,
// the test fails with `from` in the message, and the unchanged text is still returned, so the case
// goes on with the good file.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One row of the table: a case name, the file to write in the home, which good file to start from,
// the single text substitution that spoils it, and a piece of the expected error output.
struct BadInput {
    const char* what;
    const char* file;     // a name in the home folder
    // Only the exact value "sbml" selects the SBML file; any other value selects the example
    // document.
    const char* source;   // "example" or "sbml"
    std::string from, to; // the one change made to the good file
    const char* message;  // part of the message after the file name
};

// Google Test prints a parameter with this when it names a failing case. Printing only `what`
// keeps that output to the case name instead of a dump of the struct.
void PrintTo(const BadInput& c, std::ostream* out) {
    *out << c.what;
}

class BadInputTest : public testing::TestWithParam<BadInput> {};

// Each spoiled file is given to both `run` and `info`, so loading must fail the same way whether
// or not a calculation would follow.
TEST_P(BadInputTest, FailsTheLoadWithExitTwo) {
    CliHome home;
    const BadInput& c = GetParam();
    std::string good = std::string(c.source) == "sbml"
                           ? Slurp(std::string(KR_TEST_DATA) + "/sbml/Decay.xml")
                           : Slurp(Example("EnzymeReaction.krm"));
    // The file is written inside the test's own home, so the check below can look for this exact
    // path in the message.
    const std::string path = (home / c.file).string();
    // The temporary stream is flushed and closed at the end of this statement, before either
    // command reads the file. Binary mode writes the bytes exactly as given.
    std::ofstream(path, std::ios::binary) << Replaced(good, c.from, c.to);
    // Each command line is copied into `args`, so `command` below refers to that copy's first
    // word.
    for (std::vector<std::string> args : {std::vector<std::string>{"run", path, "--quiet"},
                                          std::vector<std::string>{"info", path}}) {
        const std::string& command = args[0];
        test::RunResult r = RunCli(args, &home);
        EXPECT_EQ(r.exitCode, 2) << command << "\n" << r.err;
        // A refused load must print no partial results on standard output.
        EXPECT_EQ(r.out, "") << command;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << command << "\n" << r.err;
        // The path is checked only for documents; the SBML message names the attribute and species
        // instead.
        if (std::string(c.source) != "sbml") {
            EXPECT_NE(r.err.find(path), std::string::npos) << command << "\n" << r.err;
        }
    }
}

// Case names come from `what` through the lambda, so each must be unique and usable as a Google
// Test name.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInputTest,
    testing::Values(
        BadInput{"UnreadableLayer", "size.krm", "example", "SymbolName=\"S\" SymbolSize=\"50\"",
                 "SymbolName=\"S\" SymbolSize=\"big\"",
                 ": layer 1 'Layer 1': SymbolData 'S' (SymbolID 2): The attribute SymbolSize of "
                 "SymbolData is not an integer: \"big\""},
        BadInput{"DuplicateSymbolID", "twice.krm", "example", "SymbolID=\"2\" SymbolName=\"S\"",
                 "SymbolID=\"1\" SymbolName=\"S\"",
                 "SymbolData 'S' (SymbolID 1): the attribute SymbolID 1 is also the SymbolID of "
                 "'E'."},
        BadInput{"NonFiniteNumber", "huge.krm", "example", "\"Concentration\" Value=\"10\"",
                 "\"Concentration\" Value=\"1e999\"",
                 "SymbolData 'S' (SymbolID 2): LocalKineticParameter 'Concentration': the "
                 "attribute Value \"1e999\" is not a finite number."},
        BadInput{"TextValue", "abc.krm", "example", "\"Concentration\" Value=\"10\"",
                 "\"Concentration\" Value=\"Infinity\"",
                 "SymbolData 'S' (SymbolID 2): LocalKineticParameter 'Concentration': the "
                 "attribute Value \"Infinity\" is not a number."},
        BadInput{"NegativeWithoutMinus", "minus.krm", "example", "\"Concentration\" Value=\"10\"",
                 "\"Concentration\" Value=\"-10\"",
                 "LocalKineticParameter 'Concentration': the attribute Value \"-10\" is negative, "
                 "and AllowMinusQuantity is False."},
        BadInput{"ZeroMaxStep", "zero.krm", "example", "MaxStepSize=\"0.01\"", "MaxStepSize=\"0\"",
                 "MaxStepSize is 0; it must be a number of at least 1E-12."},
        BadInput{"TinyMaxStep", "tiny.krm", "example", "MaxStepSize=\"0.01\"",
                 "MaxStepSize=\"1e-300\"", "MaxStepSize is 1E-300"},
        BadInput{"TextMaxStep", "text.krm", "example", "MaxStepSize=\"0.01\"",
                 "MaxStepSize=\"small\"", "MaxStepSize is \"small\", not a finite number."},
        BadInput{"ConvergenceAboveOne", "loose.krm", "example", "Convergence=\"1E-5\"",
                 "Convergence=\"2\"", "Convergence is 2; it must be a number from 1E-15 to 1."},
        BadInput{"UnknownMethod", "method.krm", "example", "Method=\"Gear\"", "Method=\"Simpson\"",
                 "Method is \"Simpson\"; it must be Gear, Runge-Kutta or "
                 "Euler."},
        BadInput{"SBMLValueNotANumber", "text.xml", "sbml", "initialAmount=\"1\"",
                 "initialAmount=\"one\"",
                 "The attribute [initialAmount] of the species [S] is \"one\", which is not a "
                 "number."}),
    [](const auto& info) { return std::string(info.param.what); });

// A document may hold "NAN", "INF" or "-INF" (an SBML import writes them), but a calculation
// from the command line would start such a value at 0 and report success.
TEST(CommandLineValuesTest, NonFiniteInitialValuesAreRefusedBeforeCalculating) {
    CliHome home;
    const std::string good = Slurp(Example("EnzymeReaction.krm"));
    // Varied spellings and a negative infinity. The expected message echoes each value exactly as
    // written in the file.
    for (const char* value : {"nan", "NaN", "inf", "-INF"}) {
        // Every pass overwrites the same file, so each value is tested on its own.
        const std::string path = (home / "values.krm").string();
        // The expected message names the changed value as "[E] Concentration".
        std::ofstream(path, std::ios::binary)
            << Replaced(good, "\"Concentration\" Value=\"0.1\"",
                        std::string("\"Concentration\" Value=\"") + value + "\"");
        test::RunResult run = RunCli({"run", path, "--quiet"}, &home);
        EXPECT_EQ(run.exitCode, 2) << value << "\n" << run.err;
        EXPECT_EQ(run.out, "") << value;
        EXPECT_NE(
            run.err.find(path + ": [E] Concentration is \"" + value + "\", not a finite number"),
            std::string::npos)
            << run.err;
        // A scan must refuse the document before calculating too; only the general phrase is
        // checked here.
        test::RunResult scan = RunCli({"scan", path, "--target", "S", "--range-type", "value",
                                       "--min", "1", "--max", "2", "--scan-points", "2", "--quiet"},
                                      &home);
        EXPECT_EQ(scan.exitCode, 2) << value << "\n" << scan.err;
        EXPECT_NE(scan.err.find("not a finite number"), std::string::npos) << scan.err;
        // `info` still succeeds, because the document itself loads. The refusal applies only to
        // commands that would calculate from it.
        EXPECT_EQ(RunCli({"info", path}, &home).exitCode, 0) << value;
    }
}

// Every command that writes a file refuses an empty name after -o. Inputs such as data.csv or
// old.krw need not exist, because the expected message is about the option.
TEST(CommandLineValuesTest, EmptyOutputPathIsRefused) {
    const std::string example = Example("EnzymeReaction.krm");
    for (std::vector<std::string> args : {std::vector<std::string>{"run", example, "-o", ""},
                                          {"scan", example, "--target", "S", "-o", ""},
                                          {"estimate", example, "--data", "data.csv", "-o", ""},
                                          {"merge", "part1.csv", "-o", ""},
                                          {"export-sbml", example, "-o", ""},
                                          {"export-octave", example, "-o", ""},
                                          {"import-sbml", "model.xml", "-o", ""},
                                          {"import-v1", "old.krw", "-o", ""},
                                          {"petab", "problem.yaml", "simulate", "-o", ""}}) {
        // No home is passed, so each run gets a fresh private one.
        test::RunResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_NE(r.err.find("option -o needs a file name"), std::string::npos) << r.err;
    }
}

TEST(CommandLineValuesTest, UnusableNumericalOptionsExitTwo) {
    const std::string example = Example("EnzymeReaction.krm");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    for (const Case& c :
         {Case{{"--max-step", "0"}, "MaxStepSize is 0; it must be a number of at least 1E-12."},
          Case{{"--max-step", "1e-300"}, "MaxStepSize is 1E-300"},
          Case{{"--convergence", "-1"}, "Convergence is -1"},
          Case{{"--end", "1000", "--max-step", "1e-7"}, "needs more than 1000000000 steps"}}) {
        std::vector<std::string> args = {"run", example, "--quiet"};
        // Options go after the model and --quiet, as a user would type them.
        args.insert(args.end(), c.args.begin(), c.args.end());
        test::RunResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(HelpTest, ProgramAndEveryCommandHaveHelpOnStandardOutput) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"},
                                          {"-h"},
                                          {"run", "--help"},
                                          {"equations", "--help"},
                                          {"import-sbml", "-h"},
                                          {"info", "--help"},
                                          {"eval", "--help"}}) {
        test::RunResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        EXPECT_EQ(r.err, "");
        // `rfind` from position 0 returns 0 only when the output starts with the usage line, which
        // places the help on standard output.
        EXPECT_EQ(r.out.rfind("usage: kinorax-cli ", 0), 0u) << r.out;
    }
    test::RunResult run = RunCli({"run", "--help"});
    // The help for `run` must name each option with its argument, plus the default of 100.
    for (const char* option :
         {"--end T", "--points N", "--compile-time-limit S", "-o FILE", "--quiet", "(default 100)"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    // The analyses say what each option means and its default, as run does.
    for (const auto& [command, options] :
         {std::pair<const char*, std::vector<const char*>>{
              "estimate", {"--allowance PERCENT", "(default 10)", "--trials N", "--bounds"}},
          {"scan", {"--scan-points N", "(default 11)", "--range-type R", "--per-run DIR"}}}) {
        // `estimate` and `scan` are checked for their own options and defaults, such as 10 and 11.
        test::RunResult help = RunCli({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        for (const char* option : options)
            EXPECT_NE(help.out.find(option), std::string::npos) << command << ": " << option;
    }
    test::RunResult version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Only the prefix and the major version are checked.
    EXPECT_EQ(version.out.rfind("kinorax-cli 2.", 0), 0u) << version.out;
    // With no arguments, the usage goes to standard error with exit 2, whereas --help gives exit 0
    // on standard output.
    test::RunResult none = RunCli({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("usage: kinorax-cli"), std::string::npos);
}

TEST(InfoCommandTest, AcceptsSBMLLikeRun) {
    // The SBML file that `run` accepts must also load in `info`, which lists its species S as a
    // reactant.
    test::RunResult r = RunCli({"info", std::string(KR_TEST_DATA) + "/sbml/Decay.xml"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Reactant \"S\""), std::string::npos) << r.out;
}

} // namespace
} // namespace kr
