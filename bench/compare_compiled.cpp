// Wall time of interpreted and compiled time courses: the large synthetic network
// and the example documents. Prints compile time, run times and the speed-up.
#include "ScratchFolders.h"
#include "SyntheticModel.h"

#include "analyses/CompilerModelSource.h"
#include "document/Document.h"
#include "engine/CodeGenerator.h"
#include "engine/CompiledModel.h"
#include "engine/InterpretedModel.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "settings/CompilerSearch.h"
#include "settings/Options.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

using namespace kr;
using Clock = std::chrono::steady_clock;

// Steady clock, so the elapsed time is not disturbed by changes to the system clock; returns
// fractional seconds, e.g. 1500 ms gives 1.5.
double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Loads nothing new: hands out the already built libraries, so that the compile
// time is measured apart from the run.
class PrebuiltSource : public TCompiledModelSource {
public:
    explicit PrebuiltSource(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // Wraps the given interpreter and loads the library already in folder_ for this dataset's
    // Model and Conditions, so that library must have been built from the same derived model;
    // Compare builds it into the same folder just before.
    std::unique_ptr<TModelFunctions> Load(TConfigurationDataset& dataset,
                                          TModelFunctions& interpreter) override {
        auto functions = std::make_unique<TCompiledModelFunctions>(interpreter);
        functions->Load(folder_, dataset.Model, dataset.Conditions);
        return functions;
    }

private:
    std::filesystem::path folder_;
};

// Loads the same model into two separate datasets, so the interpreted run leaves nothing behind
// that the compiled run could reuse.
void Compare(const char* name,
             const std::function<void(TReactionScheme&, TNumericalSettings&)>& load,
             TOptions& options, const std::filesystem::path& work, double end, int points) {
    RecordingInteraction ui;
    TConfigurationDataset interpreted(ui), compiled(ui);
    load(interpreted.Scheme, interpreted.Numerical);
    load(compiled.Scheme, compiled.Numerical);
    // Set on both datasets, so the two runs start from the same seed setting and their outcome
    // texts can be compared side by side.
    interpreted.Numerical.UseRandSeed = compiled.Numerical.UseRandSeed = true;

    auto start = Clock::now();
    TTimeCourseOutcome a = RunTimeCourse(interpreted, {end, points});
    double interpretedTime = Seconds(start);

    // BuildCompiledModel reads compiled.Model and compiled.Conditions, so these three steps must
    // come first; they are also kept out of the compile and compiled-run times.
    compiled.NormalizeCompartments();
    compiled.DeriveModel();
    compiled.PrepareRunConditions();
    start = Clock::now();
    // Only the Built flag is kept; when it is false the compiled run gets no source, the line
    // prints "not compiled" and the per-evaluation part below is skipped.
    bool built = BuildCompiledModel(compiled.Model, compiled.Conditions, options, work).Built;
    double compileTime = Seconds(start);
    PrebuiltSource prebuilt(work);
    start = Clock::now();
    TTimeCourseOutcome b = RunTimeCourse(compiled, {end, points}, built ? &prebuilt : nullptr);
    double compiledTime = Seconds(start);
    // The speed-up column is interpreted over compiled run time, e.g. 2.0 s against 0.25 s prints
    // 8.0.
    std::printf("%-28s %9.3f %9.3f %9.3f %8.1f   %s / %s\n", name, interpretedTime, compileTime,
                compiledTime, interpretedTime / compiledTime, a.Text.c_str(),
                built ? b.Text.c_str() : "not compiled");
    if (!built) return;

    // The right-hand sides alone: what compiling speeds up.
    TInterpretedModel interpreter(compiled.Model, compiled.Conditions, compiled.Evaluation);
    // A fresh interpreter over the compiled dataset is both the baseline and the argument the
    // loaded library is built around.
    auto library = prebuilt.Load(compiled, interpreter);
    const int n = compiled.Model.StateCount();
    // Every state is 0.5 and the parameters are the model's own; rates starts empty, f has one
    // slot per state.
    std::vector<double> state(n, 0.5), params = compiled.Model.ParameterValues, rates, f(n);
    TEvaluationPlace place;
    const int calls = 2000;
    auto time = [&](TModelFunctions& functions) {
        auto begin = Clock::now();
        for (int i = 0; i < calls; ++i)
            functions.Derivatives(state, params, rates, f, place);
        // Average microseconds per call, e.g. 0.01 s over 2000 calls gives 5.0.
        return Seconds(begin) / calls * 1e6;
    };
    // Both use the same state, params, rates, f and place buffers; the interpreter is timed first.
    double interpretedCall = time(interpreter), compiledCall = time(*library);
    std::printf("%-28s %9.1f %9s %9.1f %8.1f   microseconds per evaluation of all rates and "
                "right-hand sides\n",
                "  right-hand sides", interpretedCall, "", compiledCall,
                interpretedCall / compiledCall);
}

} // namespace

int main(int argc, char** argv) {
    // The first argument is the folder that holds examples/; without it the current folder is
    // used.
    std::filesystem::path root = argc > 1 ? argv[1] : ".";
    // Every compile writes into this scratch folder, which is deleted with its contents when main
    // returns.
    const bench::TScratchFolders scratch("kinorax-bench");
    const Folders& folders = scratch.folders;
    RecordingInteraction ui;
    TOptions options(folders, ui, TCompilerSearch::FromEnvironment());
    if (!options.UseCompiler) {
        std::fprintf(stderr, "no C compiler found on PATH\n");
        return 1;
    }
    std::printf("%-28s %9s %9s %9s %8s\n", "model", "interp s", "compile s", "compiled s",
                "speed-up");
    for (const char* example :
         {"EnzymeReaction.krm", "TwoLayerCompartment.krm", "AlgebraicEvent.krm"}) {
        // Reads the example with a quiet interaction and replaces the dataset's numerical settings
        // with the document's.
        auto load = [&](TReactionScheme& scheme, TNumericalSettings& numerical) {
            RecordingInteraction quiet;
            TDocumentReadResult read = ReadDocument(scheme, root / "examples" / example, {quiet});
            numerical = read.Numerical;
        };
        // Every model is run to t = 100 with 1000 points, and all of them build into the same work
        // folder.
        Compare(example, load, options, folders.temporary, 100.0, 1000);
    }
    for (auto [species, reactions] : {std::pair{50, 100}, std::pair{500, 1000}}) {
        // The numerical settings are left as the new dataset has them; only the scheme is built.
        auto load = [&](TReactionScheme& scheme, TNumericalSettings&) {
            bench::BuildSyntheticScheme(scheme, species, reactions);
        };
        std::string name = "synthetic " + std::to_string(species) + "/" + std::to_string(reactions);
        Compare(name.c_str(), load, options, folders.temporary, 100.0, 1000);
    }
    return 0;
}
