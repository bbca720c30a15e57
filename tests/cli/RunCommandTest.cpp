/*
 * Drives the command-line tool's run and equations commands through RunCli and checks three
 * things: exit codes, standard output and standard error. A successful run gives exit 0 with a CSV
 * time course. Bad input gives exit 2 with one message. A calculation that fails gives exit 1 with
 * the outcome text. FaultyDocument builds a one-step scheme in code and writes it to the system
 * temporary folder so that the calculation error can be reached; its caller removes the file once
 * the run is over.
 */
#include "CliRunner.h"

#include <algorithm>

#include "../engine/SchemeBuilder.h"
#include "document/Document.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using test::Example;
using test::RunCli;
namespace fs = std::filesystem;

// A scheme whose only step divides by zero at the start.
std::string FaultyDocument() {
    RecordingInteraction ui;
    TReactionScheme scheme;
    test::SchemeBuilder build(scheme);
    TReactant& a = build.Reactant("A", "1");
    // A starts at "1", and the rate 1/(SA - 1) is expected to divide by zero at the first
    // evaluation; the error text checked later names the step by its symbol F1.
    build.Equation("Faulty", "F1", EquationKind::ReactionStep, "1/(SA - 1)", {}, {&a}, {}, {});
    build.Encode();
    std::string path =
        (fs::temp_directory_path() / ("kr-faulty-" + std::to_string(::getpid()) + ".krm")).string();
    EXPECT_TRUE(WriteDocument(scheme, TNumericalSettings{}, path, ui));
    return path;
}

TEST(RunCommandTest, WritesTheTimeCourseAsCsv) {
    test::RunResult r =
        RunCli({"run", Example("EnzymeReaction.krm"), "--end", "2", "--points", "4", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The header lists Time first and then the variables in the order shown, E, ES, P, S.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Time,E,ES,P,S");
    // Four points give six lines: the header and five rows of values, the start time included.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6);
    EXPECT_NE(r.err.find("Calculation has completed."), std::string::npos);
    EXPECT_NE(r.err.find("Calculation time: "), std::string::npos);

    test::RunResult table =
        RunCli({"run", Example("EnzymeReaction.krm"), "--points", "2", "--table-format"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("\n0.000,1.0000000E-1,"), std::string::npos) << table.out;
}

TEST(RunCommandTest, FixedSeedAndMethodsGiveReproducibleRuns) {
    std::vector<std::string> args = {"run",        Example("EnzymeReaction.krm"),
                                     "--method",   "Runge-Kutta",
                                     "--max-step", "0.01",
                                     "--seed",     "3",
                                     "--points",   "3"};
    // Two separate processes with the same arguments must print identical bytes, so nothing but
    // the options and the seed may change the numbers.
    test::RunResult first = RunCli(args), second = RunCli(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
}

TEST(RunCommandTest, BadInputExitsTwoWithOneMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::string example = Example("EnzymeReaction.krm");
    // Each case covers one kind of bad input. An unreadable path, a file that is not a document,
    // an out-of-range number, an unknown method, an unknown option and a missing input file must
    // all end with exit 2 and their message on standard error.
    const std::vector<Case> cases = {
        {{"run", "/nonexistent/model.krm"}, "cannot open"},
        {{"run", std::string(KR_SOURCE_DIR) + "/README.md"},
         "This document is not a WinKINO-RAX document."},
        {{"run", example, "--points", "0"}, "invalid value '0' for --points"},
        {{"run", example, "--end", "-1"}, "invalid value '-1' for --end"},
        {{"run", example, "--method", "Simpson"}, "unknown method"},
        {{"run", example, "--bogus"}, "unknown option --bogus"},
        {{"run"}, "no input file"},
    };
    for (const Case& c : cases) {
        test::RunResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(RunCommandTest, CalculationErrorExitsOneWithTheOutcome) {
    std::string path = FaultyDocument();
    test::RunResult r = RunCli({"run", path});
    fs::remove(path);
    // Exit 1, not 2, tells a calculation that failed apart from bad input.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Calculation error !!  Floating-point divide-by-zero errors in [F1]."),
              std::string::npos)
        << r.err;
}

TEST(EquationsCommandTest, PrintsMassBalanceEquations) {
    test::RunResult byStep = RunCli({"equations", Example("EnzymeReaction.krm")});
    ASSERT_EQ(byStep.exitCode, 0) << byStep.err;
    EXPECT_NE(byStep.out.find("d[P]/dt = "), std::string::npos) << byStep.out;
    // With --expanded the output must hold a product with [S], which the per-step form is not
    // checked for.
    test::RunResult expanded = RunCli({"equations", Example("EnzymeReaction.krm"), "--expanded"});
    ASSERT_EQ(expanded.exitCode, 0);
    EXPECT_NE(expanded.out.find(" * [S]"), std::string::npos) << expanded.out;
}

} // namespace
} // namespace kr
