// The scan and the estimation as the core jobs both front ends call: where they stop before
// calculating, the one check of numerical values, slices, and the outcome they return.
#include "AnalysisTestSupport.h"

#include "analyses/EstimationJob.h"
#include "analyses/ScanJob.h"
#include "analyses/TimeCourse.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

// Each test gets a fresh recording interaction and a dataset built on it.
class AnalysisJobsTest : public testing::Test {
protected:
    RecordingInteraction ui;
    TConfigurationDataset dataset{ui};

    // R1 scanned over 1..4 in four points, runs to 2 in 10 rows.
    std::function<bool(TScanConditions&)> ScanOfR1() {
        // The callback is the job's conditions step. It sets end time 2 and 10 plot points on the
        // dataset, then reports whether AcceptScanConditions accepted a scan of R1 from 1 to 4 in
        // 4 points, which gives scan values 1, 2, 3 and 4.
        return [this](TScanConditions& conditions) {
            dataset.CalcData.SetEndTime(2);
            dataset.CalcData.SetPlotPoints(10);
            TScanRequest request;
            request.Kind = ScanTarget::KineticParameter;
            request.Target = "R1";
            request.RangeType = ScanRange::Value;
            request.MinText = "1";
            request.MaxText = "4";
            request.PointCount = 4;
            return AcceptScanConditions(request, dataset.Model, conditions).Accepted();
        };
    }
    // Collects every row of one column of one run, so a whole scan and a sliced one can be
    // compared value by value.
    std::vector<double> Column(int run, int column) const {
        std::vector<double> values;
        for (int row = 0; row < dataset.CalcData.RowCount; ++row)
            values.push_back(dataset.CalcData.GetCalcValue(run, column, row));
        return values;
    }
};

TEST_F(AnalysisJobsTest, ScanJobRunsTheSliceAndReturnsItsOutcome) {
    test::BuildChain(dataset, "1", "1");
    TScanConditions whole;
    TScanJob job;
    job.Workers = 2;
    TScanJobOutcome all = RunScanJob(dataset, whole, ScanOfR1(), job);
    ASSERT_EQ(all.Stopped, TJobStop::None);
    EXPECT_EQ(all.Text, "Calculation has completed.");
    EXPECT_EQ(whole.ScanValues, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(dataset.CalcData.CalcMode, CalcModeKind::ParameterScan);
    EXPECT_EQ(dataset.CalcData.CalcStatus, CalcStatusKind::Completed);
    // Column 1 of runs 2 and 3, the runs for scan values 3 and 4, are kept to compare with the
    // slice.
    const std::vector<double> third = Column(2, 1), fourth = Column(3, 1);

    // The second half: runs 3 and 4 alone, with the numbers of the whole scan.
    TScanConditions half;
    // Part 2 of 2 over four runs covers run indexes 2 and 3, giving FirstRun 2 and an exclusive
    // EndRun of 4.
    job.Part = 2;
    job.Parts = 2;
    TScanJobOutcome part = RunScanJob(dataset, half, ScanOfR1(), job);
    ASSERT_EQ(part.Stopped, TJobStop::None);
    EXPECT_EQ(part.FirstRun, 2);
    EXPECT_EQ(part.EndRun, 4);
    // -1 marks the two runs outside the slice and 0 the two it ran.
    EXPECT_EQ(part.Runs.RunStatus, (std::vector<int>{-1, -1, 0, 0}));
    EXPECT_EQ(Column(2, 1), third);
    EXPECT_EQ(Column(3, 1), fourth);
}

TEST_F(AnalysisJobsTest, JobsStopBeforeCalculatingWhenTheyCannotOrShouldNot) {
    test::BuildChain(dataset, "1", "1");
    TScanConditions scan;
    TScanJob scanJob;
    bool started = false;
    // The assignment yields true, so this Starting lets the job start while recording that it got
    // that far.
    scanJob.Starting = [&](int, int, bool) { return started = true; };
    // Cancelled conditions.
    EXPECT_EQ(RunScanJob(
                  dataset, scan, [](TScanConditions&) { return false; }, scanJob)
                  .Stopped,
              TJobStop::Conditions);
    EXPECT_FALSE(started);
    EXPECT_EQ(dataset.CalcData.CalcStatus, CalcStatusKind::NoResult);
    // A front end that refuses to start (say, an output it cannot write).
    scanJob.Starting = [](int, int, bool) { return false; };
    EXPECT_EQ(RunScanJob(dataset, scan, ScanOfR1(), scanJob).Stopped, TJobStop::Conditions);
    EXPECT_EQ(dataset.CalcData.CalcStatus, CalcStatusKind::NoResult);
    // Nothing to estimate in a model without unknowns.
    TOptConditions opt;
    TEstimationJob estimationJob;
    bool asked = false;
    auto ask = [&](TOptConditions&) { return asked = true; };
    // Unsuitable is returned before the conditions callback is ever called.
    EXPECT_EQ(RunEstimationJob(dataset, opt, ask, estimationJob).Stopped, TJobStop::Unsuitable);
    EXPECT_FALSE(asked);

    // A model with an unknown is not scanned.
    RecordingInteraction otherUi;
    // A separate dataset with its own interaction, so R1 as "unknown" leaves the fixture's model
    // alone.
    TConfigurationDataset unknown(otherUi);
    test::BuildChain(unknown, "unknown", "1");
    EXPECT_EQ(RunScanJob(unknown, scan, ScanOfR1(), scanJob).Stopped, TJobStop::Unsuitable);
}

TEST_F(AnalysisJobsTest, UnusableNumericalValuesAreRefusedWithTheOneMessage) {
    test::BuildChain(dataset, "1", "1");
    // Convergence must lie from 1E-15 to 1, so 2 is refused before any calculation, with the exact
    // message checked below.
    dataset.Numerical.Convergence = 2;
    TScanConditions scan;
    try {
        RunScanJob(dataset, scan, ScanOfR1(), {});
        ADD_FAILURE() << "scan accepted Convergence 2";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Convergence is 2; it must be a number from 1E-15 to 1.");
    }
    // Convergence is set back to a valid value so that only MaxStepSize fails for the estimation.
    dataset.Numerical.Convergence = 1e-6;
    dataset.Numerical.MaxStepSize = -1;
    TOptConditions opt;
    TEstimationJob job;
    try {
        RunEstimationJob(
            dataset, opt, [](TOptConditions&) { return true; }, job);
        ADD_FAILURE() << "estimation accepted MaxStepSize -1";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "MaxStepSize is -1; it must be a number of at least 1E-12.");
    }
}

TEST_F(AnalysisJobsTest, EstimationJobRecoversARateConstantAndSaysSo) {
    // Measurements of the chain with R1 = 0.5.
    test::BuildChain(dataset, "0.5", "1");
    // The true model is run to time 2 in 20 rows; a copy of its calculation data serves as the
    // measurements.
    TTimeCourseOutcome measured = RunTimeCourse(dataset, {2.0, 20});
    ASSERT_EQ(measured.Text, "Calculation has completed.");
    const TCalculationData truth = dataset.CalcData;

    RecordingInteraction estimationUi;
    TConfigurationDataset estimation(estimationUi);
    test::BuildChain(estimation, "unknown", "1");
    // A fixed seed, which the outcome must report back as the seed used.
    estimation.Numerical.RandSeed = 7;
    TOptConditions opt;
    TEstimationJob job;
    job.Workers = 2;
    auto fill = [&](TOptConditions& c) {
        EXPECT_EQ(c.UnknownCount(), 1);
        // One vector per calculation column, holding every row of run 0, forms the single measured
        // sheet.
        std::vector<std::vector<double>> columns(truth.ColumnCount);
        for (int col = 0; col < truth.ColumnCount; ++col)
            for (int row = 0; row < truth.RowCount; ++row)
                columns[col].push_back(truth.GetCalcValue(0, col, row));
        c.ExpValues = {columns};
        c.ExpRowCounts = {truth.RowCount};
        c.ExpEndTimes = {2.0};
        c.ExpSheetNames = {"Sheet1"};
        c.EstimationMethod = EstimationMethodKind::ModifiedPowell;
        // An initial guess of 1 for the one unknown; the callback's result is whether that guess
        // was accepted.
        return AcceptInitialGuesses({"1"}, c.Unknowns).Accepted();
    };
    TEstimationJobOutcome outcome = RunEstimationJob(estimation, opt, fill, job);
    ASSERT_EQ(outcome.Stopped, TJobStop::None);
    EXPECT_EQ(outcome.Text, "Estimation has completed.");
    EXPECT_EQ(outcome.Seed, 7u);
    ASSERT_EQ(opt.EstimatedValues.size(), 1u);
    // Starting from 1, the estimate must land within 0.005 of the true 0.5.
    EXPECT_NEAR(opt.EstimatedValues[0], 0.5, 5e-3);
    EXPECT_EQ(estimation.CalcData.CalcMode, CalcModeKind::Estimation);
}

} // namespace
} // namespace kr
