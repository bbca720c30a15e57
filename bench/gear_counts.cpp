// The Gear integrator's work on SBML models (t = 0..100 and 1000 output intervals unless --end
// and --points say otherwise, interpreted, an imported model's settings): steps, right-hand-side
// evaluations, Jacobians, factorisations (with the entries of the last one's factors), failures,
// restarts of the method (and reviews that found the state at rest) at a convergence criterion,
// the run's processor time, and its largest error against the program's own run at convergence
// 1e-10, relative to each column's largest magnitude. With --repeat N, the median over N runs of
// the program's own calculation time (the interval "Calculation time" reports, in milliseconds,
// unrounded), without and with the rows formatted as CSV text as the command line streams them.
// A model named synthetic-SxR is the synthetic network of S species and R reactions that the
// desktop tests run (a new scheme's settings).
//   gear_counts [--convergence E] [--max-step H] [--end T] [--points N] [--repeat N] MODEL...
#include "SyntheticModel.h"

#include "analyses/TimeCourse.h"
#include "document/Document.h"
#include "engine/GearIntegrator.h"
#include "exchange/SBMLImport.h"
#include "expression/RandomGenerator.h"
#include "platform/Interaction.h"
#include "results/CalculationCsv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kr;

struct Outcome {
    bool completed = false;
    double seconds = 0.0;
    double calculationSeconds = 0.0;
    TGearIntegrator::Counts counts;
    std::vector<std::vector<double>> columns; // the model's variables, without the check model
};

// With `csv`, the rows are formatted as the command line streams them (the text is dropped).
Outcome Run(const std::filesystem::path& model, double convergence, std::optional<double> maxStep,
            double end, int points, bool csv = false) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    TSBMLInformation information;
    TRandomGenerator random(1);
    Outcome outcome;
    int species = 0, reactions = 0;
    if (std::sscanf(model.c_str(), "synthetic-%dx%d", &species, &reactions) == 2)
        bench::BuildSyntheticScheme(dataset.Scheme, species, reactions);
    else if (!ImportSBML(model, SBMLParameterMode::AllParameters, dataset.Scheme, information,
                         random)
                  .Ok)
        return outcome;
    // The settings an imported model runs with (a new scheme's).
    dataset.Numerical = TNumericalSettings{};
    dataset.Numerical.Convergence = convergence;
    if (maxStep) dataset.Numerical.MaxStepSize = *maxStep;
    // Processor time, which a busy machine disturbs less than the wall clock.
    std::size_t characters = 0;
    TCsvRowStream rows(dataset.CalcData, 0,
                       [&](const std::string& text) { characters += text.size(); });
    if (csv) dataset.CalcData.SetRowSink(&rows);
    std::clock_t start = std::clock();
    TTimeCourseOutcome result = RunTimeCourse(dataset, {end, points});
    outcome.seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    outcome.calculationSeconds = result.CalcSeconds;
    if (csv) {
        dataset.CalcData.SetRowSink(nullptr);
        return outcome;
    }
    outcome.completed = result.Status == CalcStatusKind::Completed;
    if (auto* gear = dynamic_cast<const TGearIntegrator*>(dataset.Gear.Method()))
        outcome.counts = gear->Work();
    const TCalculationData& data = dataset.CalcData;
    for (int c = 1; c < data.ColumnCount; ++c) {
        std::vector<double> column;
        for (int row = 0; row < data.RowCount; ++row)
            column.push_back(data.GetCalcValue(0, c, row));
        outcome.columns.push_back(std::move(column));
    }
    return outcome;
}

double LargestError(const Outcome& reference, const Outcome& run) {
    double worst = 0.0;
    for (size_t c = 0; c < reference.columns.size() && c < run.columns.size(); ++c) {
        const std::vector<double>& ref = reference.columns[c];
        double scale = 0.0;
        for (double v : ref)
            scale = std::max(scale, std::fabs(v));
        if (scale == 0.0) continue;
        for (size_t row = 0; row < ref.size() && row < run.columns[c].size(); ++row)
            worst = std::max(worst, std::fabs(run.columns[c][row] - ref[row]) / scale);
    }
    return worst;
}

} // namespace

int main(int argc, char** argv) {
    double convergence = 1e-6;
    std::optional<double> maxStep;
    int repeat = 0;
    int points = 1000;
    double end = 100.0;
    std::vector<std::filesystem::path> models;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--convergence" && i + 1 < argc)
            convergence = std::atof(argv[++i]);
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::atoi(argv[++i]);
        else if (a == "--end" && i + 1 < argc)
            end = std::atof(argv[++i]);
        else if (a == "--points" && i + 1 < argc)
            points = std::atoi(argv[++i]);
        else if (a == "--max-step" && i + 1 < argc)
            maxStep = std::atof(argv[++i]);
        else
            models.emplace_back(a);
    }
    std::printf("| model | steps | evaluations | Jacobians | factorisations | factor entries | "
                "corrector failures | error test failures | restarts (at rest) | processor s | "
                "error |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& model : models) {
        Outcome reference = Run(model, 1e-10, maxStep, end, points);
        Outcome run = Run(model, convergence, maxStep, end, points);
        const auto& k = run.counts;
        char error[32] = "failed";
        if (reference.completed && run.completed)
            std::snprintf(error, sizeof error, "%.1e", LargestError(reference, run));
        std::printf(
            "| %s | %lld | %lld | %lld | %lld | %lld%s | %lld | %lld | %lld (%lld) | %.3f | %s |\n",
            model.stem().string().c_str(), k.steps, k.evaluations, k.jacobians, k.factorisations,
            k.factorEntries, k.reordered ? " (reordered)" : "", k.correctorFailures,
            k.errorTestFailures, k.restarts, k.steadyStates, run.seconds, error);
    }
    if (repeat <= 0) return 0;
    std::printf("\n| model | calculation ms | with CSV rows ms |\n|---|---|---|\n");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2] * 1000.0;
    };
    for (const auto& model : models) {
        std::vector<double> plain, csv;
        for (int r = 0; r < repeat; ++r) {
            plain.push_back(Run(model, convergence, maxStep, end, points).calculationSeconds);
            csv.push_back(Run(model, convergence, maxStep, end, points, true).calculationSeconds);
        }
        std::printf("| %s | %.2f | %.2f |\n", model.stem().string().c_str(), median(plain),
                    median(csv));
    }
    return 0;
}
