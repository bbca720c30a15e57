#include "../settings/TempFolder.h"

#include "analyses/CompilerModelSource.h"
#include "document/Document.h"
#include "engine/CompiledModelCache.h"
#include "engine/ModelBuild.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Settings in a folder of their own, with the compiler found on PATH.
class CompiledRunTest : public testing::Test {
protected:
    testing_support::TempFolder folder;
    RecordingInteraction ui;
    Folders folders;
    std::unique_ptr<TOptions> options;

    void SetUp() override {
        folders.temporary = folder / "work";
        folders.documents = folder / "documents";
        folders.configuration = folder / "config";
        folders.program = KR_BIN_DIR;
        fs::create_directories(folders.temporary);
        fs::create_directories(folders.documents);
        options = std::make_unique<TOptions>(folders, ui, TCompilerSearch::FromEnvironment());
    }

    // Runs an example document; returns the calculation data's values of run 0.
    std::vector<double> Run(const std::string& example, TCompiledModelSource* source,
                            TConfigurationDataset& dataset) {
        TDocumentReadResult read =
            ReadDocument(dataset.Scheme, std::string(KR_SOURCE_DIR) + "/examples/" + example, {ui});
        EXPECT_TRUE(read.Ok);
        dataset.Numerical = read.Numerical;
        dataset.Numerical.UseRandSeed = true;
        TTimeCourseOutcome outcome = RunTimeCourse(dataset, {20.0, 50}, source);
        EXPECT_EQ(outcome.Status, CalcStatusKind::Completed) << example << ": " << outcome.Text;
        std::vector<double> values;
        const TCalculationData& data = dataset.CalcData;
        for (int c = 0; c < data.ColumnCount; ++c)
            for (int row = 0; row < data.RowCount; ++row)
                values.push_back(data.GetCalcValue(0, c, row));
        return values;
    }
};

TEST_F(CompiledRunTest, CompiledAndInterpretedRunsAgree) {
    ASSERT_TRUE(options->UseCompiler) << "no C compiler on PATH";
    for (const char* example :
         {"EnzymeReaction.krm", "TwoLayerCompartment.krm", "AlgebraicEvent.krm"}) {
        TConfigurationDataset interpreted(ui), compiled(ui);
        std::vector<double> expected = Run(example, nullptr, interpreted);
        // Compiled from the start: the run waits for the build.
        TCompilerModelSource source(*options, folders.temporary,
                                    TCompileSetup{{}, TCompileWait::ForBuild});
        std::vector<double> got = Run(example, &source, compiled);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i])))
                << example << " value " << i;
        EXPECT_TRUE(source.LastCompile().Built) << source.LastCompile().Reason;
        // The run's own folder went with the run.
        EXPECT_TRUE(fs::is_empty(folders.temporary)) << example;
    }
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(CompiledRunTest, FailingCompilerFallsBackAndLeavesTheSettingsAlone) {
    options->UseCompiler = true;
    options->BCCBinFile = (folder / "no-such-compiler").string();
    TConfigurationDataset interpreted(ui), fallback(ui);
    std::vector<double> expected = Run("EnzymeReaction.krm", nullptr, interpreted);
    TCompilerModelSource source(*options, folders.temporary,
                                TCompileSetup{{}, TCompileWait::ForBuild});
    EXPECT_EQ(Run("EnzymeReaction.krm", &source, fallback), expected);
    EXPECT_TRUE(options->UseCompiler);
    EXPECT_TRUE(ui.errors.empty());
    TCompileReport report = source.LastCompile();
    EXPECT_TRUE(report.Attempted && !report.Built);
    EXPECT_NE(report.Reason.find("cannot be started"), std::string::npos) << report.Reason;

    // The desktop program's answer: the message, and the option off for good.
    ApplyDesktopCompileFailure(report, *options, ui);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nCompile error.\t\r\nPlease check your compiler settings.\t\r\n"
                            "Change to interpreter mode.\t");
    TOptions reread(folders, ui, TCompilerSearch{});
    EXPECT_FALSE(reread.UseCompiler);
}

// A run that starts interpreted and takes the compiled functions midway, and one that
// takes them from the cache at its first evaluation, give the interpreted run's numbers to
// the last bit: when the compiler finishes cannot change a run's result.
TEST_F(CompiledRunTest, SwitchedCachedAndInterpretedRunsGiveTheSameNumbers) {
    ASSERT_TRUE(options->UseCompiler) << "no C compiler on PATH";
    const TCompileSetup setup{folder / "cache", TCompileWait::Never};
    for (const char* example : {"EnzymeReaction.krm", "AlgebraicEvent.krm"}) {
        TConfigurationDataset interpreted(ui), switched(ui), cached(ui);
        const std::vector<double> expected = Run(example, nullptr, interpreted);

        TCompilerModelSource building(*options, folders.temporary, setup);
        building.SwitchAt(40);
        EXPECT_EQ(Run(example, &building, switched), expected) << example;
        TCompileReport report = building.LastCompile();
        EXPECT_TRUE(report.Built) << report.Reason;
        EXPECT_GE(report.CompilerRuns, 1) << example;

        TCompilerModelSource fromCache(*options, folders.temporary, setup);
        fromCache.SwitchAt(0);
        EXPECT_EQ(Run(example, &fromCache, cached), expected) << example;
        report = fromCache.LastCompile();
        EXPECT_EQ(report.CompilerRuns, 0) << example;
        EXPECT_GE(report.CacheHits, 1) << example;
#if defined(__x86_64__)
        // Without fused multiply-add the compiled functions pass the check and take over.
        EXPECT_EQ(building.Build()->FirstSwitch(), 41) << example;
        EXPECT_EQ(fromCache.Build()->FirstSwitch(), 1) << example;
#endif
    }
    EXPECT_TRUE(ui.errors.empty());
}

// A build that has not ended when the run does is stopped with its compiler (here without
// finishing it after the run); the run is interpreted and complete. A compiler that does not even
// say its version never holds the run up (the build asks it, beside the run, for a second at
// most), and nothing of it is kept.
TEST_F(CompiledRunTest, RunNeverWaitsForASlowCompiler) {
    const fs::path compiler = folder / "slow-cc";
    {
        std::ofstream script(compiler);
        script << "#!/bin/sh\ncase \"$1\" in --version) echo slow cc 1.0 ;; *) sleep 60 ;; esac\n";
    }
    fs::permissions(compiler, fs::perms::owner_all);
    options->UseCompiler = true;
    options->BCCBinFile = compiler.string();
    TConfigurationDataset interpreted(ui), beside(ui);
    const std::vector<double> expected = Run("EnzymeReaction.krm", nullptr, interpreted);
    const auto start = std::chrono::steady_clock::now();
    {
        TCompileSetup setup{folder / "cache", TCompileWait::Never};
        setup.FinishAfterRun = false;
        TCompilerModelSource source(*options, folders.temporary, setup);
        EXPECT_EQ(Run("EnzymeReaction.krm", &source, beside), expected);
        EXPECT_TRUE(source.LastCompile().Pending) << source.LastCompile().Reason;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(fs::is_empty(folders.temporary));

    {
        std::ofstream script(compiler, std::ios::trunc);
        script << "#!/bin/sh\nsleep 60\n";
    }
    TConfigurationDataset silent(ui);
    TCompileSetup setup{folder / "cache2", TCompileWait::Never};
    setup.FinishAfterRun = false;
    {
        TCompilerModelSource source(*options, folders.temporary, setup);
        EXPECT_EQ(Run("EnzymeReaction.krm", &source, silent), expected);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    TCompiledModelCache cache(setup.CacheFolder, 1 << 20);
    EXPECT_EQ(cache.Key("source", {compiler.string()}), "");
}

// Waits (a minute at most) until the builds left to finish after their runs have ended: each
// removes its folder ".build-*" of the cache when done.
bool WaitForDetachedBuilds(const fs::path& cache) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        bool building = false;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(cache, ec))
            building = building || entry.path().filename().string().rfind(".build-", 0) == 0;
        if (!building) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A build still running when its run ends goes on after it in a process of its own: built,
// the next run takes the model from the cache; failed, it leaves nothing in the cache.
TEST_F(CompiledRunTest, BuildThatOutlastsItsRunFinishesAfterIt) {
    ASSERT_TRUE(options->UseCompiler) << "no C compiler on PATH";
    TConfigurationDataset interpreted(ui);
    const std::vector<double> expected = Run("AlgebraicEvent.krm", nullptr, interpreted);
    // cc a second late, and a compiler that fails after a second.
    const char* compilers[] = {"sleep 1\nexec cc \"$@\"\n", "sleep 1\nexit 1\n"};
    for (int c = 0; c < 2; ++c) {
        const bool builds = c == 0;
        const fs::path compiler = folder / ("cc-" + std::to_string(c));
        std::ofstream(compiler)
            << "#!/bin/sh\ncase \"$1\" in --version) exec cc --version ;; esac\n"
            << compilers[c];
        fs::permissions(compiler, fs::perms::owner_all);
        options->BCCBinFile = compiler.string();
        const TCompileSetup setup{folder / ("cache-" + std::to_string(c)), TCompileWait::Never};
        {
            TConfigurationDataset dataset(ui);
            TCompilerModelSource source(*options, folders.temporary, setup);
            EXPECT_EQ(Run("AlgebraicEvent.krm", &source, dataset), expected);
            EXPECT_TRUE(source.LastCompile().Pending);
            source.EndBuild();
            EXPECT_TRUE(source.LastCompile().Detached) << c;
        }
        ASSERT_TRUE(WaitForDetachedBuilds(setup.CacheFolder)) << c;
        if (!builds) {
            // No library, and no lock left (the compiler's note stays).
            for (const auto& entry : fs::directory_iterator(setup.CacheFolder))
                EXPECT_EQ(entry.path().filename().string().rfind("compiler-", 0), 0u)
                    << entry.path();
            continue;
        }
        TConfigurationDataset dataset(ui);
        TCompilerModelSource source(*options, folders.temporary, setup);
        EXPECT_EQ(Run("AlgebraicEvent.krm", &source, dataset), expected);
        const TCompileReport report = source.LastCompile();
        EXPECT_TRUE(report.Built) << report.Reason;
        EXPECT_EQ(report.CompilerRuns, 0);
        EXPECT_EQ(report.CacheHits, 3); // SDE, ARE and EVE
    }
    EXPECT_TRUE(fs::is_empty(folders.temporary));
}

} // namespace
} // namespace kr
