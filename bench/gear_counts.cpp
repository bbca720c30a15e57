// The Gear integrator's work on SBML models (t = 0..100, 1000 output intervals,
// interpreted): steps, right-hand-side evaluations, Jacobians, factorisations (with the
// entries of the last one's factors) and failures at a convergence criterion, the run's processor
// time, and its largest error against the program's own run at convergence 1e-10, relative to each
// column's largest magnitude.
//   gear_counts [--convergence E] [--max-step H] MODEL.xml...
#include "analyses/TimeCourse.h"
#include "document/Document.h"
#include "engine/GearIntegrator.h"
#include "exchange/SBMLImport.h"
#include "expression/RandomGenerator.h"
#include "platform/Interaction.h"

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
    TGearIntegrator::Counts counts;
    std::vector<std::vector<double>> columns; // the model's variables, without the check model
};

Outcome Run(const std::filesystem::path& model, double convergence, std::optional<double> maxStep) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    TSBMLInformation information;
    TRandomGenerator random(1);
    Outcome outcome;
    if (!ImportSBML(model, SBMLParameterMode::AllParameters, dataset.Scheme, information, random)
             .Ok)
        return outcome;
    // The settings an imported model runs with (a new scheme's).
    dataset.Numerical = TNumericalSettings{};
    dataset.Numerical.Convergence = convergence;
    if (maxStep) dataset.Numerical.MaxStepSize = *maxStep;
    // Processor time, which a busy machine disturbs less than the wall clock.
    std::clock_t start = std::clock();
    TTimeCourseOutcome result = RunTimeCourse(dataset, {100.0, 1000});
    outcome.seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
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
    std::vector<std::filesystem::path> models;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--convergence" && i + 1 < argc)
            convergence = std::atof(argv[++i]);
        else if (a == "--max-step" && i + 1 < argc)
            maxStep = std::atof(argv[++i]);
        else
            models.emplace_back(a);
    }
    std::printf(
        "| model | steps | evaluations | Jacobians | factorisations | factor entries | "
        "corrector failures | error test failures | restarts (steady states) | processor s | "
        "error |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& model : models) {
        Outcome reference = Run(model, 1e-10, maxStep);
        Outcome run = Run(model, convergence, maxStep);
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
    return 0;
}
