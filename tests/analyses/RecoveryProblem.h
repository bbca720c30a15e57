/*
 * Shared setup for tests that recover known rate constants. Measurements simulates the chain at
 * the true constants and writes its time course as a text sheet with optional multiplicative
 * noise. EstimateChain builds the same chain with both constants unknown. It accepts that sheet,
 * the bounds and the guesses, then runs the estimation with a fixed seed and returns the estimated
 * values, fitness and outcome.
 */
#pragma once

#include "AnalysisTestSupport.h"

#include "analyses/Estimation.h"
#include "analyses/ExperimentSheets.h"
#include "analyses/TimeCourse.h"
#include "results/CalculationCsv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace kr::test {

// The rate constants behind the measurements, which estimations should recover.
inline constexpr double TrueR1 = 1.0, TrueR2 = 0.5;

// The chain's time course at the true rate constants as a sheet, each measurement times
// (1 + noise z) with z standard normal from a fixed seed.
inline TExperimentSheet Measurements(double noise) {
    RecordingInteraction ui;
    TConfigurationDataset truth(ui);
    BuildChain(truth, "1", "0.5");
    RunTimeCourse(truth, {4.0, 8});
    TExperimentSheet sheet;
    sheet.Name = "Sheet1";
    sheet.Header = truth.CalcData.ColumnNames;
    sheet.Header.resize(truth.CalcData.ColumnCount);
    TRandomGenerator random(99);
    for (int row = 0; row < truth.CalcData.RowCount; ++row) {
        std::vector<std::string> cells;
        for (int c = 0; c < truth.CalcData.ColumnCount; ++c) {
            double v = truth.CalcData.GetCalcValue(0, c, row);
            // The time column and the initial values in row 0 stay exact; only later measurements
            // get noise.
            if (c > 0 && row > 0) v *= 1.0 + noise * random.NextGaussian();
            // Noisy values below 0 are clamped to 0, because the sheet check refuses negative
            // measurements.
            cells.push_back(ShortestText(std::max(v, 0.0)));
        }
        sheet.Rows.push_back(cells);
    }
    return sheet;
}

struct Estimate {
    std::vector<double> Values;
    double Fitness;
    int Outcome;
};

// Estimates R1 and R2 of the chain from the sheet.
inline Estimate EstimateChain(EstimationMethodKind method, const TExperimentSheet& sheet,
                              double allowance, int jobs, std::atomic<bool>* abort = nullptr,
                              TEstimationReport* report = nullptr) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    BuildChain(dataset, "unknown", "unknown");
    EXPECT_TRUE(Derive(dataset));
    dataset.CalcData.SetPlotPoints(40);
    TOptConditions c;
    c.Unknowns = BuildUnknowns(dataset);
    EXPECT_EQ(c.UnknownCount(), 2);
    std::vector<TExperimentSheet> sheets = {sheet};
    EXPECT_TRUE(AcceptExperimentSheets(sheets, sheet.Header, c).Accepted());
    // Both constants are searched between 0.01 and 100, starting from 0.2 and 2, away from the
    // true 1 and 0.5.
    EXPECT_TRUE(AcceptSearchSpace({{"0.01", "100"}, {"0.01", "100"}}, c.Unknowns).Accepted());
    EXPECT_TRUE(AcceptInitialGuesses({"0.2", "2"}, c.Unknowns).Accepted());
    c.EstimationMethod = method;
    c.Allowance = allowance;
    c.MaxGeneration = 300;
    auto workers = Workers(dataset, jobs);
    TEstimationRunOptions options;
    // A fixed seed makes each estimation repeat exactly.
    options.Seed = 2024;
    options.Abort = abort;
    options.Report = report;
    RunEstimation(dataset, c, workers, options);
    return {c.EstimatedValues, c.FinalFitness, c.EstimationOutcome};
}

} // namespace kr::test
