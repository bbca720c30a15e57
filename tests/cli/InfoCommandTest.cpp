/*
 * Runs the program's info command as a separate process and checks its exit code and output text.
 * The summaries of two examples must contain given fragments, each searched for anywhere in
 * stdout. A truncated XML file, a missing file and a non-model file must each exit with 2, print
 * nothing on stdout, and start stderr with a fixed message.
 */
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using kr::test::Example;
using kr::test::RunCli;
using kr::test::RunResult;
using kr::test::Slurp;

namespace fs = std::filesystem;

TEST(InfoCommandTest, SummarisesAnExample) {
    RunResult run = RunCli({"info", Example("EnzymeReaction.krm")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* line :
         {"Layers: 1, symbols: 7\n", "  Reactant \"S\" at (40, 200)\n",
          "      Concentration = 10, Coefficient = 1\n", "  Mass Action \"Binding\" at (150, 60)\n",
          "      substrates: E, S\n      products: ES\n",
          "Numerical calculation: Method Gear, MaxStepSize 0.01, Convergence 1E-5"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;

    run = RunCli({"info", Example("AlgebraicEvent.krm")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* line : {"  Sum Rule \"Sum1\" at (170, 240), algebraic equation\n",
                             "      modifiers: MA = X, MB = Y\n      products: Total\n",
                             "Global parameters in use:\n  GA = 10\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST(InfoCommandTest, UnreadableInputExitsWithTwoAndTheMessage) {
    // The file name carries the process id, so test processes running at the same time do not
    // share it. Keeping only the first third of the example cuts the document off partway.
    const fs::path broken =
        fs::temp_directory_path() / ("kr-cli-broken-" + std::to_string(::getpid()) + ".krm");
    std::string text = Slurp(Example("EnzymeReaction.krm"));
    std::ofstream(broken, std::ios::binary) << text.substr(0, text.size() / 3);

    struct Case {
        std::string path;
        std::string message;
    };
    for (const Case& c :
         {Case{broken.string(),
               "kinorax-cli: " + broken.string() + ": Not a well-formed XML document: "},
          Case{Example("Missing.krm"), "kinorax-cli: cannot open '" + Example("Missing.krm") +
                                           "': No such file or directory\n"},
          Case{std::string(KR_SOURCE_DIR) + "/README.md",
               "error: This document is not a WinKINO-RAX document.\n"}}) {
        SCOPED_TRACE(c.path);
        RunResult run = RunCli({"info", c.path});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        // rfind with position 0 matches only at the very start, so this checks that stderr begins
        // with the message.
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    }
    fs::remove(broken);
    // info without a path also exits with 2.
    EXPECT_EQ(RunCli({"info"}).exitCode, 2);
}

} // namespace
