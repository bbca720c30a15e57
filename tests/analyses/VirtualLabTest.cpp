#include "AnalysisTestSupport.h"

#include "analyses/VirtualLab.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace kr {
namespace {

class VirtualLabTest : public ::testing::Test {
protected:
    VirtualLabTest() : dataset(ui), folder(std::filesystem::temp_directory_path(), "vl-test-") {
        test::BuildChain(dataset, "1.0", "0.5");
    }

    int LineCount() const {
        std::ifstream in(folder.path() / "VL.CSV");
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            ++n;
        return n;
    }

    RecordingInteraction ui;
    TConfigurationDataset dataset;
    TPrivateFolder folder;
    TVLConditions conditions;
};

TEST(VirtualLabBreakPoints, NextBreakPointIsTheSmallestLaterOne) {
    TVLConditions c;
    c.BreakPoints = {5.0, 0.0, 2.0, 8.0, 0.0};
    EXPECT_EQ(NextBreakPoint(c, 0.0), 2.0);
    EXPECT_EQ(NextBreakPoint(c, 2.0), 5.0);
    EXPECT_EQ(NextBreakPoint(c, 7.9), 8.0);
    EXPECT_FALSE(NextBreakPoint(c, 8.0).has_value());
    EXPECT_FALSE(NextBreakPoint(TVLConditions{}, 0.0).has_value());
    EXPECT_EQ(NextBreakPointText(12.345678), "Next break point: 12.346");
}

// Break points 5 and 0: full speed (values hidden) to time 5, a pause there, a perturbation
// of B only, then the run goes on from the changed state; "Ok" turns VL.CSV into the data.
TEST_F(VirtualLabTest, BreakPointPausesAndAPerturbationChangesOnlyThatVariable) {
    conditions.BreakPoints = {5.0, 0.0, 0.0, 0.0, 0.0};
    TVirtualLab lab(dataset, conditions, folder.path());
    ASSERT_TRUE(lab.Prepare()) << (ui.errors.empty() ? "" : ui.errors.front());
    EXPECT_TRUE(lab.BreakPointMode());
    EXPECT_EQ(dataset.CalcData.CalcMode, CalcModeKind::VirtualLab);
    EXPECT_DOUBLE_EQ(lab.InitialRow()[1], 2.0);

    std::vector<TVLOutput> outputs;
    std::promise<TVLOutput> paused;
    lab.OnOutput = [&](const TVLOutput& out) {
        outputs.push_back(out);
        if (out.Paused) paused.set_value(out);
        if (outputs.size() == 40) lab.Abort();
    };
    std::thread run([&] { lab.Run(); });
    auto future = paused.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    TVLOutput atPause = future.get();
    EXPECT_NEAR(atPause.Time, 5.0, 1e-9);
    EXPECT_EQ(lab.CurrentPhase(), TVirtualLab::Phase::Paused);
    // Every output before the break point was hidden.
    for (size_t i = 0; i + 1 < outputs.size(); ++i)
        EXPECT_TRUE(outputs[i].Hidden) << outputs[i].Time;
    lab.SecondsPerTimeUnit = 0.0; // no real-time wait after the pause
    lab.Restart({{2, 1.5}});
    run.join();

    EXPECT_EQ(dataset.CalcData.CalcStatus, CalcStatusKind::Aborted);
    EXPECT_EQ(lab.ErrorText(), "Calculation has been aborted !!");
    // Outputs after the pause are shown again (no further break point).
    EXPECT_FALSE(outputs.back().Hidden);
    const int lines = LineCount();
    EXPECT_EQ(lines, 40);
    EXPECT_EQ(lab.LinesWritten(), 40);

    lab.Finish();
    const TCalculationData& data = dataset.CalcData;
    ASSERT_EQ(data.RowCount, 41);
    EXPECT_NEAR(data.DataEndTime, 8.0, 1e-9);
    EXPECT_DOUBLE_EQ(data.GetCalcValue(0, 1, 0), 2.0);
    EXPECT_NEAR(data.GetCalcValue(0, 0, 1), 0.2, 1e-12);
    // Row 25 is time 5: B holds the perturbed value, A the value computed there.
    EXPECT_NEAR(data.GetCalcValue(0, 0, 25), 5.0, 1e-9);
    EXPECT_DOUBLE_EQ(data.GetCalcValue(0, 2, 25), 1.5);
    EXPECT_NEAR(data.GetCalcValue(0, 1, 25), atPause.Values[1], 1e-12);
    EXPECT_NEAR(data.GetCalcValue(0, 1, 25), 2.0 * std::exp(-5.0), 1e-4);
    // The run went on from B = 1.5: B decays from there at rate 0.5 (plus what A feeds in).
    const double b26 = data.GetCalcValue(0, 2, 26);
    EXPECT_LT(std::abs(b26 - 1.5), 0.2);
    EXPECT_GT(std::abs(b26 - atPause.Values[2]), 0.5);
    // The mass of A + B + C stays 2 apart from the added perturbation.
    const double before = atPause.Values[1] + atPause.Values[2] + atPause.Values[3];
    const double after =
        data.GetCalcValue(0, 1, 30) + data.GetCalcValue(0, 2, 30) + data.GetCalcValue(0, 3, 30);
    EXPECT_NEAR(after - before, 1.5 - atPause.Values[2], 1e-5);
}

// Reaching time 30 doubles the time axis; the run without break points is paced, here at
// full speed.
TEST_F(VirtualLabTest, ReachingTheAxisEndDoublesIt) {
    TVirtualLab lab(dataset, conditions, folder.path());
    ASSERT_TRUE(lab.Prepare());
    EXPECT_FALSE(lab.BreakPointMode());
    lab.SecondsPerTimeUnit = 0.0;
    double axisAt29 = 0, axisAt30 = 0;
    lab.OnOutput = [&](const TVLOutput& out) {
        if (std::abs(out.Time - 29.8) < 1e-6) axisAt29 = out.AxisEnd;
        if (std::abs(out.Time - 30.0) < 1e-6) {
            axisAt30 = out.AxisEnd;
            lab.Abort();
        }
    };
    EXPECT_EQ(lab.Run(), 2);
    EXPECT_EQ(axisAt29, 30.0);
    EXPECT_EQ(axisAt30, 60.0);
    EXPECT_EQ(LineCount(), 150);
}

// Pause by request: the run waits at the next output point and goes on after Restart
// without a change when nothing was edited.
TEST_F(VirtualLabTest, PauseAndRestartWithoutChangesKeepsTheState) {
    TVirtualLab lab(dataset, conditions, folder.path());
    ASSERT_TRUE(lab.Prepare());
    lab.SecondsPerTimeUnit = 0.0;
    std::promise<double> paused;
    int count = 0;
    lab.OnOutput = [&](const TVLOutput& out) {
        ++count;
        if (count == 3) lab.Pause();
        if (out.Paused) paused.set_value(out.Time);
        if (count == 10) lab.Abort();
    };
    std::thread run([&] { lab.Run(); });
    auto future = paused.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NEAR(future.get(), 0.8, 1e-9);
    lab.Restart();
    run.join();
    lab.Finish();
    // A decays exactly as without the pause.
    EXPECT_NEAR(dataset.CalcData.GetCalcValue(0, 1, 10), 2.0 * std::exp(-2.0), 1e-4);
}

TEST_F(VirtualLabTest, PerturbationTextsAreExpressionsAndReactantsAreNotNegative) {
    TVirtualLab lab(dataset, conditions, folder.path());
    ASSERT_TRUE(lab.Prepare());
    struct Case {
        std::string text;
        bool accepted;
        double value;
    } cases[] = {{"1.5", true, 1.5}, {"2*(1+1)", true, 4.0}, {"1E-3", true, 1e-3},
                 {"0", true, 0.0},   {"-1", false, 0},       {"(1", false, 0},
                 {"", false, 0},     {"1/0", false, 0}};
    for (const Case& c : cases) {
        TPerturbationCheck check = lab.CheckPerturbation(2, c.text);
        EXPECT_EQ(check.Value.has_value(), c.accepted) << c.text;
        if (c.accepted)
            EXPECT_DOUBLE_EQ(*check.Value, c.value) << c.text;
        else
            EXPECT_EQ(check.Message, "\r\nPerturbation to [B] is an invalid value.\t") << c.text;
    }
}

TEST_F(VirtualLabTest, AnUnwritableFolderAbortsWithTheFileMessage) {
    TVirtualLab lab(dataset, conditions, folder.path() / "missing" / "VL.CSV" / "x");
    ASSERT_TRUE(lab.Prepare());
    // A file in place of the folder: VL.CSV cannot be created.
    std::ofstream(folder.path() / "missing") << "x";
    EXPECT_EQ(lab.Run(), 2);
    EXPECT_TRUE(lab.FileFailed());
    EXPECT_EQ(lab.ErrorText(), "\r\nFile I/O error.\t");
}

} // namespace
} // namespace kr
