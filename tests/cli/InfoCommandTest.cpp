#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the built kinorax-cli with `arguments` (no shell), capturing both streams.
RunResult RunCli(const std::vector<std::string>& arguments) {
    const fs::path folder = fs::temp_directory_path();
    const std::string stem = "kr-cli-" + std::to_string(::getpid());
    const fs::path outPath = folder / (stem + ".out"), errPath = folder / (stem + ".err");
    const std::string program = std::string(KR_BIN_DIR) + "/kinorax-cli";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    RunResult result;
    pid_t child = ::fork();
    if (child == 0) {
        if (!std::freopen(outPath.c_str(), "w", stdout) ||
            !std::freopen(errPath.c_str(), "w", stderr))
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

std::string Example(const std::string& name) {
    return std::string(KR_SOURCE_DIR) + "/examples/" + name;
}

TEST(InfoCommandTest, SummarisesAnExample) {
    RunResult run = RunCli({"info", Example("EnzymeReaction.krm")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* line :
         {"Layers: 1, symbols: 7\n", "  Reactant \"S\" at (40, 200)\n",
          "      Concentration = 10, Coefficient = 1\n", "  Mass Action \"Binding\" at (150, 60)\n",
          "      substrates: E, S\n      products: ES\n",
          "Numerical calculation: Method Gear, MaxStepSize 0.01, Convergence 0.01"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;

    run = RunCli({"info", Example("AlgebraicEvent.krm")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* line : {"  Sum Rule \"Sum1\" at (170, 240), algebraic equation\n",
                             "      modifiers: MA = X, MB = Y\n      products: Total\n",
                             "Global parameters in use:\n  GA = 10\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST(InfoCommandTest, UnreadableInputExitsWithTwoAndTheMessage) {
    const fs::path broken =
        fs::temp_directory_path() / ("kr-cli-broken-" + std::to_string(::getpid()) + ".krm");
    std::string text = Slurp(Example("EnzymeReaction.krm"));
    std::ofstream(broken, std::ios::binary) << text.substr(0, text.size() / 3);

    struct Case {
        std::string path;
        std::string message;
    };
    for (const Case& c :
         {Case{broken.string(), "error: File I/O Error in LoadReactionSchemeDocument.\n"},
          Case{Example("Missing.krm"), "error: File I/O Error in LoadReactionSchemeDocument.\n"},
          Case{std::string(KR_SOURCE_DIR) + "/README.md",
               "error: This document is not a WinKINO-RAX document.\n"}}) {
        SCOPED_TRACE(c.path);
        RunResult run = RunCli({"info", c.path});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    }
    fs::remove(broken);
    EXPECT_EQ(RunCli({"info"}).exitCode, 2);
}

} // namespace
