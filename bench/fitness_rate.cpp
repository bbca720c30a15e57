// Fitness evaluations per second of parameter estimation: interpreted and compiled, on one
// worker and on every core, for an example document and an SBML model of a published
// estimation problem. The measurements are the model's own time course at its nominal
// values; two rate constants are estimated.
#include "ScratchFolders.h"

#include "analyses/CompilerModelSource.h"
#include "analyses/Estimation.h"
#include "analyses/ExperimentSheets.h"
#include "analyses/ParallelRuns.h"
#include "document/Document.h"
#include "exchange/SBMLImport.h"
#include "expression/RandomGenerator.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

using namespace kr;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Load fills the dataset's scheme and numerical settings, End is the simulated end time.
struct Problem {
    const char* Name;
    std::function<void(TConfigurationDataset&)> Load;
    double End;
    int Batch; // evaluations per measurement
};

// Marks the first `count` rate constants "unknown" and returns their nominal values.
std::vector<double> MarkUnknown(TReactionScheme& scheme, int count) {
    // Walks reactions in ReactionSymbols order and takes from each the first local parameter that
    // parses as a positive number; a reaction with none adds nothing, and fewer than count values
    // come back when too few are found.
    std::vector<double> nominal;
    for (TReaction* reaction : scheme.ReactionSymbols()) {
        if (static_cast<int>(nominal.size()) == count) break;
        for (TKineticVariable& p : reaction->LocalParameters) {
            auto v = ParseNumber(p.Value);
            if (!v || *v <= 0) continue;
            nominal.push_back(*v);
            p.Value = "unknown";
            break;
        }
    }
    return nominal;
}

void Measure(const Problem& problem, TOptions& options, const fs::path& work) {
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    problem.Load(dataset);
    dataset.Numerical.UseRandSeed = true;
    // The model's own run at nominal values, with 20 output points, becomes the measurement sheet.
    RunTimeCourse(dataset, {problem.End, 20});
    TExperimentSheet sheet;
    sheet.Name = "Sheet1";
    sheet.Header = dataset.CalcData.ColumnNames;
    sheet.Header.resize(dataset.CalcData.ColumnCount);
    for (int row = 0; row < dataset.CalcData.RowCount; ++row) {
        std::vector<std::string> cells;
        for (int c = 0; c < dataset.CalcData.ColumnCount; ++c)
            cells.push_back(ShortestText(std::max(dataset.CalcData.GetCalcValue(0, c, row), 0.0)));
        sheet.Rows.push_back(cells);
    }
    // Done after the reference run, so the sheet holds the nominal time course; the scheme has
    // changed, so the model is derived again.
    std::vector<double> nominal = MarkUnknown(dataset.Scheme, 2);
    dataset.NormalizeCompartments();
    dataset.DeriveModel();
    dataset.PrepareRunConditions();
    dataset.CalcData.SetPlotPoints(100);
    TOptConditions c;
    c.Unknowns = BuildUnknowns(dataset);
    // Every unknown may take negative values.
    for (auto& u : c.Unknowns)
        u.AllowMinusQuantity = true;
    std::vector<TExperimentSheet> sheets = {sheet};
    // A refused sheet prints one line for the problem and no timings.
    if (!AcceptExperimentSheets(sheets, sheet.Header, c).Accepted()) {
        std::printf("%-28s the measurements were refused\n", problem.Name);
        return;
    }
    // Row 0 of the sheet's run, as the estimation command writes it.
    TCalculationData& data = dataset.CalcData;
    data.RunCount = 1;
    data.AllocateCalcData();
    for (int col = 0; col < data.ColumnCount; ++col)
        data.SetCalcValue(0, col, c.ExpValues[0][col][0], 0);
    // Fixed seed, so every run of the bench evaluates the same points; each nominal value is
    // scaled by 0.8 + 0.45 u, e.g. u = 0.5 turns 0.4 into 0.41.
    TRandomGenerator random(7);
    std::vector<std::vector<double>> points(problem.Batch);
    for (auto& p : points)
        for (double v : nominal)
            p.push_back(v * (0.8 + 0.45 * random.NextUniform()));

    const int cores = DefaultWorkerCount();
    std::printf("%-28s", problem.Name);
    // Interpreted pass first with an empty factory, then the compiled pass, each at one worker and
    // at every core.
    for (bool compiled : {false, true}) {
        int folder = 0;
        TCompiledSourceFactory factory;
        if (compiled)
            factory = [&](int) -> std::unique_ptr<TCompiledModelSource> {
                fs::path f = work / ("worker-" + std::to_string(folder++));
                fs::create_directories(f);
                return std::make_unique<TCompilerModelSource>(options, f);
            };
        for (int jobs : {1, cores}) {
            auto workers = MakeModelRuns(dataset, jobs, factory);
            TFitnessEvaluator fitness(dataset, c, workers);
            // One point is evaluated before the clock starts, so that first-call cost stays out of
            // the rate.
            fitness.EvaluateAll({points.front()}); // warm-up
            auto start = Clock::now();
            std::vector<double> f = fitness.EvaluateAll(points);
            double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // Evaluations per second, e.g. 200 evaluations in 0.5 s prints 400.0.
            std::printf(" %12.1f", problem.Batch / seconds);
        }
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    fs::path root = argc > 1 ? argv[1] : ".";
    // The second argument gives the shared models folder; by default it sits beside the root
    // folder.
    fs::path shared = argc > 2 ? argv[2] : root / ".." / "shared";
    const bench::TScratchFolders scratch("kinorax-fitness");
    const Folders& folders = scratch.folders;
    RecordingInteraction ui;
    TOptions options(folders, ui, TCompilerSearch::FromEnvironment());
    if (!options.UseCompiler) {
        std::fprintf(stderr, "no C compiler found on PATH\n");
        return 1;
    }
    std::printf("fitness evaluations per second (%d cores)\n", DefaultWorkerCount());
    std::printf("%-28s %12s %12s %12s %12s\n", "model", "interp 1", "interp all", "compiled 1",
                "compiled all");
    // Enzyme example: end 20, batch 200; the SBML model: end 60, batch 16.
    std::vector<Problem> problems = {
        {"EnzymeReaction.krm",
         [&](TConfigurationDataset& d) {
             RecordingInteraction quiet;
             d.Numerical = ReadDocument(d.Scheme, root / "examples" / "EnzymeReaction.krm", {quiet})
                               .Numerical;
         },
         20.0, 200},
        {"Bachmann_MSB2011 (petab)",
         [&](TConfigurationDataset& d) {
             TSBMLInformation information;
             TRandomGenerator random(1);
             // A fixed random seed of 1 for the import; the numerical settings are then replaced
             // with the document defaults.
             ImportSBML(shared / "models/petab/Bachmann_MSB2011/model_Bachmann_MSB2011.xml",
                        SBMLParameterMode::Incorporate, d.Scheme, information, random);
             d.Numerical = DocumentDefaultNumericalSettings();
         },
         60.0, 16},
    };
    for (const Problem& p : problems)
        Measure(p, options, folders.temporary);
    return 0;
}
