// The cost of one objective evaluation of a PEtab problem: the negative log-likelihood at
// the nominal parameters and at the start points of `petab estimate` (seed 1), with the
// integrator runs and the processor time each takes, interpreted or compiled. Prints every
// point's objective with 12 digits, so that two builds can be compared point by point.
//   petab_evaluation PROBLEM.yaml [--starts N] [--repeat N] [--compile]
#include "ScratchFolders.h"

#include "analyses/CompilerModelSource.h"
#include "analyses/GeneticAlgorithm.h"
#include "analyses/ModelRun.h"
#include "exchange/petab/PetabModel.h"
#include "expression/RandomGenerator.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

using namespace kr;
namespace fs = std::filesystem;

// Processor time of the whole process in seconds; for example, 2 s and 500000000 ns give 2.5.
double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace

int main(int argc, char** argv) {
    // Only the problem file is required.
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: petab_evaluation PROBLEM.yaml [--starts N] [--repeat N] [--compile]\n");
        return 2;
    }
    int starts = 10, repeat = 3;
    bool compile = false;
    // Unknown arguments are ignored, as is a flag missing its value. Repeat is held at least 1
    // because it divides the timings below. A starts value of 0 or less leaves only the nominal
    // point.
    for (int a = 2; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--starts") && a + 1 < argc)
            starts = std::atoi(argv[++a]);
        else if (!std::strcmp(argv[a], "--repeat") && a + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++a]));
        else if (!std::strcmp(argv[a], "--compile"))
            compile = true;
    }
    RecordingInteraction ui;
    TConfigurationDataset dataset(ui);
    petab::TPetabModel model(petab::ReadProblem(argv[1]), dataset);
    const petab::TProblem& problem = model.Problem();

    // The start points as `petab estimate --seed 1` draws them (its first draw per start).
    const std::vector<double> nominal = model.NominalValues();
    // Point 0 is the nominal one, and the start points follow it in order.
    std::vector<std::vector<double>> points{nominal};
    for (int start = 1; start <= starts; ++start) {
        // Each start has its own generator, seeded from seed 1 and the start number, so the points
        // do not depend on how many starts come before.
        TRandomGenerator draw(TrialSeed(1, start));
        std::vector<double> values = nominal;
        for (size_t p = 0; p < problem.Parameters.size(); ++p) {
            const petab::TParameter& parameter = problem.Parameters[p];
            // Parameters that are not estimated keep their nominal value.
            if (!parameter.Estimate) continue;
            auto [low, high] = parameter.SearchBounds();
            // The draw is uniform on the parameter's scale and then mapped back; for example, on a
            // log10 scale, bounds 0.001 to 1000 give a = -3 and b = 3, and a draw of 0.5 gives 1.
            // The clamp keeps rounding in the round trip from leaving the bounds.
            const double a = petab::ToScale(parameter.Scale, low);
            const double b = petab::ToScale(parameter.Scale, high);
            values[p] = std::clamp(
                petab::FromScale(parameter.Scale, a + (b - a) * draw.NextUniform()), low, high);
        }
        points.push_back(values);
    }

    const bench::TScratchFolders scratch("kinorax-petab-evaluation");
    const Folders& folders = scratch.folders;
    std::unique_ptr<TOptions> options;
    std::unique_ptr<TCompilerModelSource> source;
    int code = 0;
    try {
        if (compile) {
            // Options come from the environment's compiler. ForBuild makes every run wait for the
            // build, so the timings cover the compiled functions only.
            options = std::make_unique<TOptions>(folders, ui, TCompilerSearch::FromEnvironment());
            TCompileSetup setup;
            setup.Wait = TCompileWait::ForBuild;
            setup.FinishAfterRun = false;
            source = std::make_unique<TCompilerModelSource>(*options, folders.temporary, setup);
        }
        // Without compiling the source is null, and the worker runs interpreted.
        TModelRun worker(dataset, source.get());
        // A failed build sets exit code 1, but the points are still evaluated and printed.
        if (compile && source->LastCompile().Failed()) {
            std::fprintf(stderr, "the model could not be compiled\n");
            code = 1;
        }
        std::printf("%s (%s)\n", problem.YamlFile.stem().string().c_str(),
                    compile ? "compiled" : "interpreted");
        double total = 0.0;
        int runs = 0;
        // A snapshot of the work counters, from which the overall means are taken.
        const TModelRun::TWork start = worker.Work();
        for (size_t k = 0; k < points.size(); ++k) {
            petab::TSimulation s;
            const TModelRun::TWork work = worker.Work();
            const double before = ProcessorSeconds();
            // s holds the result of the last repeat.
            for (int r = 0; r < repeat; ++r)
                s = model.Simulate(points[k], worker);
            const double seconds = (ProcessorSeconds() - before) / repeat;
            total += seconds;
            runs += s.Runs;
            // Steps and evaluations are averaged over the repeats by integer division, which
            // truncates.
            const long long steps = (worker.Work().Steps - work.Steps) / repeat;
            const long long evaluations = (worker.Work().Evaluations - work.Evaluations) / repeat;
            const std::string objective =
                s.Ok ? FormatGeneral(petab::NegativeLogLikelihood(problem, s.Values, s.Sigmas), 12)
                     : "failed: " + s.Failure;
            std::printf("  %-8s runs %3d  steps %6lld  evaluations %7lld  %9.3f ms  %s\n",
                        k == 0 ? "nominal" : ("start " + std::to_string(k)).c_str(), s.Runs, steps,
                        evaluations, 1e3 * seconds, objective.c_str());
        }
        // Steps, evaluations and time are means per single evaluation, while runs are averaged per
        // point, since s.Runs is already for one evaluation.
        const double count = static_cast<double>(points.size()) * repeat;
        std::printf("  mean     runs %5.1f  steps %8.1f  evaluations %9.1f  %9.3f ms\n",
                    static_cast<double>(runs) / static_cast<double>(points.size()),
                    static_cast<double>(worker.Work().Steps - start.Steps) / count,
                    static_cast<double>(worker.Work().Evaluations - start.Evaluations) / count,
                    1e3 * total / static_cast<double>(points.size()));
    } catch (const Error& e) {
        // Writes the error's message to stderr and sets exit code 1.
        std::fprintf(stderr, "%s\n", e.what());
        code = 1;
    }
    return code;
}
