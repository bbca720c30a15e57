#include "CliRunner.h"

#include "../engine/SchemeBuilder.h"
#include "document/Document.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

#include <thread>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Model `n`: a chain S0 -> S1 -> ... -> Sn of mass-action steps, so that every model
// has its own number of variables and its own generated code.
std::string ChainDocument(const test::CliHome& home, int n) {
    RecordingInteraction ui;
    TReactionScheme scheme;
    test::SchemeBuilder build(scheme);
    std::vector<TReactant*> species;
    for (int i = 0; i <= n; ++i)
        species.push_back(&build.Reactant("S" + std::to_string(i), i == 0 ? "10" : "0"));
    for (int i = 0; i < n; ++i)
        build.MassAction("R" + std::to_string(i), std::to_string(0.5 + 0.25 * i), {species[i]},
                         {species[i + 1]});
    std::string path = (home / ("chain" + std::to_string(n) + ".krm")).string();
    EXPECT_TRUE(WriteDocument(scheme, TNumericalSettings{}, path, ui));
    return path;
}

// Compiled runs of different models started together by one user (one settings file,
// one temporary folder) give exactly the results of the same runs made one at a time.
TEST(ParallelRunsTest, EightCompiledRunsAtOnceMatchTheRunsMadeOneAtATime) {
    test::CliHome home;
    constexpr int Models = 8;
    std::vector<std::vector<std::string>> commands;
    for (int n = 1; n <= Models; ++n)
        commands.push_back({"run", ChainDocument(home, n), "--compile", "--end", "5", "--points",
                            "50", "--seed", "1", "--quiet"});

    std::vector<test::RunResult> alone;
    for (const auto& command : commands) {
        alone.push_back(test::RunCli(command, &home));
        ASSERT_EQ(alone.back().exitCode, 0) << alone.back().err;
        ASSERT_EQ(alone.back().err.find("could not be compiled"), std::string::npos)
            << alone.back().err;
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<test::RunResult> together(Models);
        std::vector<std::thread> runs;
        for (int m = 0; m < Models; ++m)
            runs.emplace_back([&, m] { together[m] = test::RunCli(commands[m], &home); });
        for (std::thread& run : runs)
            run.join();
        for (int m = 0; m < Models; ++m) {
            EXPECT_EQ(together[m].exitCode, 0) << "round " << round << " model " << m + 1 << "\n"
                                               << together[m].err;
            EXPECT_EQ(together[m].out, alone[m].out) << "round " << round << " model " << m + 1;
        }
    }
    // Nothing of the runs is left in the temporary folder.
    for (const auto& entry : fs::recursive_directory_iterator(home / "tmp"))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
}

} // namespace
} // namespace kr
