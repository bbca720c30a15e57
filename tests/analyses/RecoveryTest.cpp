/*
 * Checks that parameter estimation recovers the two rate constants of a test chain from synthetic
 * measurements. Measurements runs a time course at the true constants and turns it into an
 * experiment sheet, optionally with multiplicative Gaussian noise. EstimateChain rebuilds the
 * chain with both constants unknown, loads the sheet, search box and initial guesses, and then
 * runs the estimator. The parameterized tests repeat this for each estimation method. A last test
 * stops a genetic-algorithm run early through an abort flag that a report callback sets.
 */
#include "AnalysisTestSupport.h"

#include "analyses/Estimation.h"
#include "analyses/ExperimentSheets.h"
#include "analyses/TimeCourse.h"
#include "results/CalculationCsv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kr {
namespace {

// The true values, given to BuildChain as the texts "1" and "0.5" in Measurements; the estimates
// are compared against them.
constexpr double TrueR1 = 1.0, TrueR2 = 0.5;

// The chain's time course at the true rate constants as a sheet, each measurement times
// (1 + noise z) with z standard normal from a fixed seed.
TExperimentSheet Measurements(double noise) {
    RecordingInteraction ui;
    TConfigurationDataset truth(ui);
    test::BuildChain(truth, "1", "0.5");
    // End time 4.0 and 8 points, in the {end, points} form used by the time-course tests; the
    // sheet gets one row per CalcData row.
    RunTimeCourse(truth, {4.0, 8});
    TExperimentSheet sheet;
    sheet.Name = "Sheet1";
    sheet.Header = truth.CalcData.ColumnNames;
    // The header is cut or padded to ColumnCount so that it lines up with the cells written below.
    sheet.Header.resize(truth.CalcData.ColumnCount);
    // A fixed seed gives the same noisy sheet on every call, so the serial and parallel estimates
    // see identical data.
    TRandomGenerator random(99);
    for (int row = 0; row < truth.CalcData.RowCount; ++row) {
        std::vector<std::string> cells;
        for (int c = 0; c < truth.CalcData.ColumnCount; ++c) {
            double v = truth.CalcData.GetCalcValue(0, c, row);
            // Column 0 (time) and row 0 (the initial values) stay exact, and only later
            // measurements get noise: with noise 0.05 and z = -1, a value of 0.8 becomes 0.76.
            if (c > 0 && row > 0) v *= 1.0 + noise * random.NextGaussian();
            // Noise can push a value below zero, so values are clipped to 0 before they are
            // formatted.
            cells.push_back(ShortestText(std::max(v, 0.0)));
        }
        sheet.Rows.push_back(cells);
    }
    return sheet;
}

// What RunEstimation leaves in the conditions, copied out so the local dataset can go out of
// scope.
struct Estimate {
    std::vector<double> Values;
    double Fitness;
    int Outcome;
};

// Estimates R1 and R2 of the chain from the sheet.
Estimate EstimateChain(EstimationMethodKind method, const TExperimentSheet& sheet, double allowance,
                       int jobs, std::atomic<bool>* abort = nullptr,
                       TEstimationReport* report = nullptr) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    test::BuildChain(dataset, "unknown", "unknown");
    // The model is derived first; BuildUnknowns then reads it, and exactly the two "unknown"
    // constants are expected.
    EXPECT_TRUE(test::Derive(dataset));
    dataset.CalcData.SetPlotPoints(40);
    TOptConditions c;
    c.Unknowns = BuildUnknowns(dataset);
    EXPECT_EQ(c.UnknownCount(), 2);
    std::vector<TExperimentSheet> sheets = {sheet};
    EXPECT_TRUE(AcceptExperimentSheets(sheets, sheet.Header, c).Accepted());
    // The search box 0.01 to 100 and the guesses 0.2 and 2 are given per unknown, in the unknowns'
    // order; the guesses start well away from the true 1 and 0.5.
    EXPECT_TRUE(AcceptSearchSpace({{"0.01", "100"}, {"0.01", "100"}}, c.Unknowns).Accepted());
    EXPECT_TRUE(AcceptInitialGuesses({"0.2", "2"}, c.Unknowns).Accepted());
    c.EstimationMethod = method;
    c.Allowance = allowance;
    c.MaxGeneration = 300;
    auto workers = test::Workers(dataset, jobs);
    TEstimationRunOptions options;
    // A fixed seed keeps the stochastic methods repeatable, and the serial-versus-parallel
    // equality check relies on that.
    options.Seed = 2024;
    options.Abort = abort;
    options.Report = report;
    RunEstimation(dataset, c, workers, options);
    // The values, fitness and outcome are read from c after RunEstimation has filled them in.
    return {c.EstimatedValues, c.FinalFitness, c.EstimationOutcome};
}

class Recovery : public testing::TestWithParam<EstimationMethodKind> {};

TEST_P(Recovery, NoiseFreeDataGiveTheTrueValuesAndWorkersDoNotChangeThem) {
    const TExperimentSheet sheet = Measurements(0.0);
    // One worker and an allowance of 1.0. Outcome 0, a fitness within the allowance and each
    // constant within 5% are expected, so R2 must fall in [0.475, 0.525].
    Estimate serial = EstimateChain(GetParam(), sheet, 1.0, 1);
    EXPECT_EQ(serial.Outcome, 0);
    EXPECT_LE(serial.Fitness, 1.0);
    ASSERT_EQ(serial.Values.size(), 2u);
    EXPECT_NEAR(serial.Values[0], TrueR1, 0.05 * TrueR1);
    EXPECT_NEAR(serial.Values[1], TrueR2, 0.05 * TrueR2);
    // The same seed with two workers must give bit-identical values and fitness, not just close
    // ones.
    Estimate parallel = EstimateChain(GetParam(), sheet, 1.0, 2);
    EXPECT_EQ(parallel.Values, serial.Values);
    EXPECT_EQ(parallel.Fitness, serial.Fitness);
}

TEST_P(Recovery, FivePercentNoiseStillReachesTheAllowance) {
    const TExperimentSheet sheet = Measurements(0.05);
    // Noise needs a wider allowance (6.0) and a 15% tolerance, so R1 may land anywhere in [0.85,
    // 1.15].
    Estimate e = EstimateChain(GetParam(), sheet, 6.0, 2);
    EXPECT_EQ(e.Outcome, 0);
    EXPECT_NEAR(e.Values[0], TrueR1, 0.15 * TrueR1);
    EXPECT_NEAR(e.Values[1], TrueR2, 0.15 * TrueR2);
}

// Each test runs once per method, and the lambda gives each instance a readable suffix.
INSTANTIATE_TEST_SUITE_P(Methods, Recovery,
                         testing::Values(EstimationMethodKind::ModifiedPowell,
                                         EstimationMethodKind::GeneticAlgorithm,
                                         EstimationMethodKind::Hybrid),
                         [](const auto& info) {
                             return std::string(
                                 info.param == EstimationMethodKind::ModifiedPowell     ? "Powell"
                                 : info.param == EstimationMethodKind::GeneticAlgorithm ? "GA"
                                                                                        : "Hybrid");
                         });

// Aborts after the given generation.
class AbortAt : public TEstimationReport {
public:
    // Holds a reference to the flag, so the flag must outlive the report.
    AbortAt(std::atomic<bool>& flag, int generation) : flag_(flag), generation_(generation) {}
    // Called once per generation. It records the latest fitness and raises the flag once g reaches
    // the threshold, so a threshold of 2 asks the run to stop at generation 2.
    void Generation(int g, const std::vector<double>&, double f) override {
        last = f;
        if (g >= generation_) flag_ = true;
    }
    double last = 0;

private:
    std::atomic<bool>& flag_;
    int generation_;
};

TEST(EstimationAbort, KeepsTheBestPointFound) {
    std::atomic<bool> abort{false};
    AbortAt report(abort, 2);
    // An allowance of 1e-9 is not expected to be reached, so the abort ends the run; outcome 3 is
    // the value expected for that ending.
    Estimate e = EstimateChain(EstimationMethodKind::GeneticAlgorithm, Measurements(0.0), 1e-9, 2,
                               &abort, &report);
    EXPECT_EQ(e.Outcome, 3);
    ASSERT_EQ(e.Values.size(), 2u);
    EXPECT_NE(e.Values[0], MissingValue);
    // The kept point is at least as fit as the last reported generation, and its first value stays
    // above the lower search bound of 0.01.
    EXPECT_LE(e.Fitness, report.last);
    EXPECT_GT(e.Values[0], 0.01);
}

} // namespace
} // namespace kr
