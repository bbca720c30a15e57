#include "CliRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kr {
namespace {

using test::CliHome;
using test::Example;
using test::RunCli;
namespace fs = std::filesystem;

// The files of the home's cache folder: whole libraries and temporary files.
struct CacheFiles {
    int libraries = 0, temporaries = 0, locks = 0;
};
// Settings that compile with cc delayed by a second, so a short run always ends before its
// build; `cacheMiB` is the cache's size limit. Each compile adds a line to the file "compiles".
void UseSlowCompiler(const CliHome& home, int cacheMiB = 256) {
    const fs::path compiler = home / "slow-cc";
    std::ofstream(compiler) << "#!/bin/sh\ncase \"$1\" in --version) exec cc --version ;; esac\n"
                            << "echo \"$@\" >> " << (home / "compiles").string()
                            << "\nsleep 1\nexec cc \"$@\"\n";
    fs::permissions(compiler, fs::perms::owner_all);
    std::ofstream(home / "config/kinorax/KINORAX2.ini", std::ios::trunc)
        << "[Compiler]\nUseCompiler=1\nBCCBinFile=" << compiler.string()
        << "\nBCCIncPath=/usr/include\nBCCLibPath=/usr/lib\nCacheSize=" << cacheMiB << "\n";
}

CacheFiles Files(const CliHome& home) {
    CacheFiles files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home / "cache/kinorax", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".tmp-", 0) == 0)
            ++files.temporaries;
        else if (name.rfind(".lock-", 0) == 0)
            ++files.locks;
        else if (entry.path().extension() == ".so")
            ++files.libraries;
    }
    return files;
}

// Two runs that wait for the compiler build the model once: the second waits for the first
// one's build and takes its libraries from the cache.
TEST(CompiledCacheTest, TwoProcessesBuildOneUncachedModelAtOnce) {
    CliHome home;
    UseSlowCompiler(home);
    const std::string model = Example("AlgebraicEvent.krm"); // SDE, ARE and EVE
    test::RunResult results[2];
    {
        std::thread first([&] {
            results[0] = RunCli({"run", model, "--end", "20", "--points", "50", "--compile", "-o",
                                 (home / "first.csv").string()},
                                &home);
        });
        results[1] = RunCli({"run", model, "--end", "20", "--points", "50", "--compile", "-o",
                             (home / "second.csv").string()},
                            &home);
        first.join();
    }
    for (const test::RunResult& result : results) {
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find("Compile time:"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("could not be compiled"), std::string::npos) << result.err;
    }
    EXPECT_EQ(test::Slurp(home / "first.csv"), test::Slurp(home / "second.csv"));
    CacheFiles files = Files(home);
    EXPECT_EQ(files.libraries, 3);
    EXPECT_EQ(files.temporaries, 0);
    EXPECT_EQ(files.locks, 0);
    std::istringstream compiles(test::Slurp(home / "compiles"));
    int compilerRuns = 0;
    for (std::string line; std::getline(compiles, line);)
        ++compilerRuns;
    EXPECT_EQ(compilerRuns, 3);

    // A third run takes all three from the cache.
    test::RunResult third = RunCli({"run", model, "--end", "20", "--points", "50", "--compile",
                                    "-o", (home / "third.csv").string()},
                                   &home);
    ASSERT_EQ(third.exitCode, 0) << third.err;
    EXPECT_NE(third.err.find("(from the cache)"), std::string::npos) << third.err;
    EXPECT_EQ(test::Slurp(home / "third.csv"), test::Slurp(home / "first.csv"));
}

// The default run (compiler on, nothing cached: interpreted, switched when the build is ready
// or interpreted to the end, its build stopped), the run that waits for the compiler and fills
// the cache, the default run taking the model from the cache, and the interpreted run all
// write the same bytes.
TEST(CompiledCacheTest, DefaultRunsGiveTheInterpretedRunsBytes) {
    CliHome home;
    // No compiler settings yet: the first start takes cc from PATH and switches compiling on.
    std::ofstream(home / "config/kinorax/KINORAX2.ini", std::ios::trunc) << "";
    for (const char* example : {"EnzymeReaction.krm", "AlgebraicEvent.krm"}) {
        const std::vector<std::string> run = {"run", Example(example), "--end", "200", "--points",
                                              "400", "--convergence",  "1e-8"};
        const char* modes[4] = {"", "--compile", "", "--interpret"};
        std::string bytes[4];
        for (int m = 0; m < 4; ++m) {
            std::vector<std::string> arguments = run;
            if (*modes[m]) arguments.push_back(modes[m]);
            test::RunResult result = RunCli(arguments, &home);
            ASSERT_EQ(result.exitCode, 0) << example << " " << m << ": " << result.err;
            if (m == 2) {
                EXPECT_NE(result.err.find("(from the cache)"), std::string::npos) << result.err;
            }
            bytes[m] = result.out;
        }
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(bytes[m], bytes[3]) << example << " " << m;
    }
}

constexpr const char* FinishedAfterRun = "it goes on in the background for the next run";

// Short runs end before their build; the build goes on after them and keeps the libraries, so
// the next run takes them from the cache. Two such runs at once both finish, build the model
// once (whichever comes second finds the first one's build under way, or its libraries kept)
// and leave one whole entry per library and nothing else.
TEST(CompiledCacheTest, ShortRunsLeaveTheirBuildToFinishForTheNextRun) {
    for (int processes : {1, 2}) {
        CliHome home;
        UseSlowCompiler(home);
        const std::string model = Example("AlgebraicEvent.krm"); // SDE, ARE and EVE
        auto run = [&](const std::string& name) {
            return RunCli({"run", model, "--end", "1", "--points", "50", "--quiet", "-o",
                           (home / name).string()},
                          &home);
        };
        test::RunResult results[2];
        {
            std::thread second;
            if (processes == 2) second = std::thread([&] { results[1] = run("second.csv"); });
            results[0] = run("first.csv");
            if (second.joinable()) second.join();
        }
        for (int p = 0; p < processes; ++p) {
            ASSERT_EQ(results[p].exitCode, 0) << results[p].err;
            EXPECT_NE(results[p].err.find(FinishedAfterRun), std::string::npos) << results[p].err;
        }
        ASSERT_TRUE(home.WaitForDetachedBuilds());
        CacheFiles files = Files(home);
        EXPECT_EQ(files.libraries, 3) << processes;
        EXPECT_EQ(files.temporaries, 0) << processes;
        EXPECT_EQ(files.locks, 0) << processes;
        std::istringstream compiles(test::Slurp(home / "compiles"));
        int lines = 0;
        for (std::string line; std::getline(compiles, line);)
            ++lines;
        EXPECT_EQ(lines, 3) << processes << " runs compile SDE, ARE and EVE once";

        test::RunResult next = run("next.csv");
        ASSERT_EQ(next.exitCode, 0) << next.err;
        EXPECT_NE(next.err.find("(from the cache)"), std::string::npos) << next.err;
        EXPECT_EQ(test::Slurp(home / "next.csv"), test::Slurp(home / "first.csv"));
    }
}

// The build after the run holds nothing of the program: whoever reads its output (a pipe here,
// a terminal for a user) sees the end as soon as the program ends, while the build goes on.
TEST(CompiledCacheTest, BuildAfterTheRunKeepsNoOutputOpen) {
    CliHome home;
    UseSlowCompiler(home);
    test::CliCommandLine line({"run", Example("EnzymeReaction.krm"), "--end", "1"}, home);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, line.program.c_str(), &actions, nullptr,
                                    line.argv.data(), line.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ASSERT_EQ(spawned, 0);
    std::string output;
    char buffer[4096];
    for (;;) {
        pollfd readable{ends[0], POLLIN, 0};
        if (::poll(&readable, 1, 30000) <= 0) break;
        ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find(FinishedAfterRun), std::string::npos) << output;
    // The end of the output came while the build (a second at least) still went on.
    EXPECT_EQ(home.DetachedBuilds(), 1);
    ASSERT_TRUE(home.WaitForDetachedBuilds());
    EXPECT_EQ(Files(home).libraries, 1);
}

// Without a cache to keep them in (size 0), nothing is built after the run.
TEST(CompiledCacheTest, NoBuildAfterTheRunWithoutACache) {
    CliHome home;
    UseSlowCompiler(home, 0);
    test::RunResult result = RunCli(
        {"run", Example("EnzymeReaction.krm"), "--end", "1", "-o", (home / "x.csv").string()},
        &home);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find(FinishedAfterRun), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("not ready before the run ended"), std::string::npos) << result.err;
    EXPECT_EQ(home.DetachedBuilds(), 0);
    EXPECT_EQ(Files(home).libraries, 0);
}

} // namespace
} // namespace kr
