/*
 * Runs the estimate subcommand. It turns the command line into estimation conditions, loads the
 * model and the measured sheets, and hands them to RunEstimationJob. It then writes a CSV table of
 * the estimated values or, for a --part run, the elites of its slice of trials for merge. Estimate
 * takes options off the arguments in stages: TakeJobsOption, then TakeOption for each repeated
 * option, then ParseRunOptions for the options every analysis shares. The checks that need the
 * loaded model's unknowns live in FillConditions, which runs as a callback inside
 * RunEstimationJob. JoinedEstimate goes the same path with the merged parts' elites instead of
 * running trials.
 */
#include "analyses/EstimationJob.h"
#include "analyses/ExperimentSheets.h"
#include "cli/AnalysisSupport.h"
#include "cli/CommandOutput.h"
#include "cli/EstimateParts.h"
#include "cli/Help.h"
#include "cli/ModelLoading.h"
#include "cli/PetabSupport.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace kr::cli {

namespace {

const char* EstimateUsage =
    "usage: kinorax-cli estimate FILE.krm|FILE.xml --data SHEET.csv|BOOK.xlsx|BOOK.xls [--data "
    "...]\n"
    "           [--method powell|ga|hybrid] [--allowance PERCENT] [--trials N]\n"
    "           [--generations N] [--population N] [--offspring N] [--seed N]\n"
    "           [--bounds NAME=MIN:MAX ...] [--guess NAME=VALUE ...] [--jobs N]\n"
    "           [--points N] [--integrator Gear|Runge-Kutta|Euler] [--max-step H]\n"
    "           [--convergence E] [--stepping located|literal] [--compile|--interpret]\n"
    "           [--part K/N] [--quiet] [-o FILE.csv]\n"
    "  NAME: a global parameter GA..GZ or STEP.PARAMETER (for example R1.k)";

const char* EstimateHelpHead =
    "\n"
    "Estimates the parameters written 'unknown' in the document, and those named in --bounds,\n"
    "so that the calculated time courses match the measured ones; writes a CSV table with\n"
    "each parameter's value, standard deviation and the average relative error.\n"
    "\n"
    "options:\n"
    "  --data FILE              measured time courses: a CSV sheet (header \"Time\" and\n"
    "                           variable names) or a workbook (.xlsx, .xls) with one sheet\n"
    "                           per experiment;\n"
    "                           repeat for several files (required)\n"
    "  --method M               powell (modified Powell method, from the guesses), ga (genetic\n"
    "                           algorithm within the bounds) or hybrid (the genetic algorithm\n"
    "                           with local Powell searches) (default powell)\n"
    "  --bounds NAME=MIN:MAX    the search range of a parameter, which is then estimated\n"
    "                           (needed for ga and hybrid; once for each parameter)\n"
    "  --guess NAME=VALUE       the starting value of a parameter for powell (default: its\n"
    "                           value in the document)\n"
    "  --allowance PERCENT      ga, hybrid: a trial stops when its best average relative\n"
    "                           error is at most this, already at generation 0 when the first\n"
    "                           population is within it (default 10)\n"
    "  --trials N               ga, hybrid: independent trials, 1 to 10000 (default 1)\n"
    "  --generations N          ga, hybrid: most generations of a trial (default 1000)\n"
    "  --population N           ga, hybrid: individuals, at least 4 (default 50 per estimated\n"
    "                           parameter)\n"
    "  --offspring N            ga, hybrid: offspring per generation (default 10 per estimated\n"
    "                           parameter)\n"
    "  --seed N                 fixed random seed (default: the document's)\n"
    "  --jobs N                 workers that run models side by side (default: all cores;\n"
    "                           results do not depend on it)\n"
    "  --part K/N               ga, hybrid: only the K-th of N slices of the trials (needs\n"
    "                           --seed); merge joins the parts\n"
    "  --points N               output intervals of each run (default 100)\n"
    "  --integrator M           Gear, Runge-Kutta or Euler (default: the document's)\n";
// After the options every analysis shares (AnalysisRunOptionsHelp).
const char* EstimateHelpTail =
    "  -o FILE.csv              the CSV table (default: standard output); replaced only by a\n"
    "                           finished estimation\n"
    "  --quiet                  no progress on standard error\n"
    "  -h, --help               this help\n"
    "\n"
    "exit status: 0 completed, 1 calculation error or stopped, 2 bad usage, unreadable input\n"
    "or output that cannot be written\n";

// The parameter a command-line name refers to, and the name the estimation gives it.
TKineticVariable* FindParameter(TReactionScheme& scheme, const std::string& name,
                                std::string& unknownName) {
    // Global names are tried first. Otherwise the text before the first dot names a reaction
    // symbol, and reactions without local parameters are skipped. A bare symbol means the first
    // local parameter, and only for a mass-action reaction; its estimation name is the symbol
    // alone. After a dot, the rest names a local parameter: a mass-action reaction still uses the
    // symbol, and any other uses SYMBOL:NAME, so "R1.k" on a non-mass-action R1 gives "R1:k". No
    // match gives nullptr.
    for (TKineticVariable& global : scheme.GlobalParameters)
        if (global.Name == name) {
            unknownName = name;
            return &global;
        }
    size_t dot = name.find('.');
    std::string symbol = name.substr(0, dot);
    for (TReaction* reaction : scheme.ReactionSymbols()) {
        if (reaction->SymbolName != symbol || reaction->LocalParameters.empty()) continue;
        const bool massAction = reaction->symbolClass() == SymbolClass::MassAction;
        if (dot == std::string::npos) {
            if (!massAction) return nullptr;
            unknownName = symbol;
            return &reaction->LocalParameters[0];
        }
        for (TKineticVariable& local : reaction->LocalParameters)
            if (local.Name == name.substr(dot + 1)) {
                unknownName = massAction ? symbol : symbol + ":" + local.Name;
                return &local;
            }
    }
    return nullptr;
}

// "NAME=REST" split at the first "=".
bool SplitAssignment(const std::string& text, std::string& name, std::string& rest) {
    // A missing "=" or an empty name is refused. Only the first "=" splits, so "k=1=2" gives the
    // name "k" and the rest "1=2".
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    name = text.substr(0, eq);
    rest = text.substr(eq + 1);
    return true;
}

// Progress on stderr: the generation and the elite fitness.
class TConsoleReport : public TEstimationReport {
public:
    explicit TConsoleReport(bool quiet) : quiet_(quiet) {}
    // Trial headings appear only when there is more than one trial.
    void Trial(int trial, int total) override {
        if (!quiet_ && total > 1) std::cerr << "Trial " << trial << " / " << total << "\n";
    }
    void Generation(int generation, const std::vector<double>&, double fitness) override {
        if (quiet_) return;
        auto now = std::chrono::steady_clock::now();
        // Generation 0 always prints; later generations print at most once every 500 ms, so a fast
        // search does not flood stderr.
        if (generation != 0 && now - last_ < std::chrono::milliseconds(500)) return;
        last_ = now;
        std::cerr << "Generation " << generation << "  elite fitness " << FitnessText(fitness, 4)
                  << " %\n";
    }

private:
    bool quiet_;
    std::chrono::steady_clock::time_point last_{};
};

// The command as the parts of one estimation share it: without the options that choose the
// part, its output, the workers and the progress shown, and with the document and the data
// files as absolute paths, so that parts started from other folders or with other spellings
// of the same files belong together and merge can read the files from any folder.
Arguments SharedCommand(const Arguments& arguments, const std::string& input) {
    // Each skipped option drops its value too, through ++i. Run in /w, "m.krm --data ./d.csv
    // --part 2/4 -o p2.csv --quiet" keeps "/w/m.krm --data /w/d.csv". Any word spelled exactly
    // like the input is made absolute as well.
    Arguments kept;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--part" || a == "-o" || a == "--jobs")
            ++i;
        else if (a == "--data" && i + 1 < arguments.size()) {
            kept.push_back(a);
            kept.push_back(std::filesystem::absolute(arguments[++i]).lexically_normal().string());
        } else if (a == input)
            kept.push_back(std::filesystem::absolute(a).lexically_normal().string());
        else if (a != "--quiet")
            kept.push_back(a);
    }
    return kept;
}

// The estimate command; with `joined`, on the trials of its parts instead of its own.
int Estimate(const Arguments& arguments, const TEstimatePart* joined,
             const std::string& joinedOutput) {
    // A copy is changed, because SharedCommand later needs the untouched `arguments`.
    Arguments args = arguments;
    auto jobs = TakeJobsOption(args, EstimateUsage);
    if (!jobs) return 2;
    std::vector<std::string> data, method, allowance, trials, generations, population, offspring,
        bounds, guesses, integrator, part;
    // TakeOption has already printed the reason when it fails, so only the exit code is left to
    // return.
    for (auto [name, list] : {std::pair{"--data", &data},
                              {"--method", &method},
                              {"--allowance", &allowance},
                              {"--trials", &trials},
                              {"--generations", &generations},
                              {"--population", &population},
                              {"--offspring", &offspring},
                              {"--bounds", &bounds},
                              {"--guess", &guesses},
                              {"--part", &part},
                              {"--integrator", &integrator}})
        if (!TakeOption(args, name, *list, EstimateUsage)) return 2;
    // The estimation's --method was already taken out, so the only --method ParseRunOptions sees
    // carries the --integrator value.
    if (!integrator.empty()) {
        args.push_back("--method");
        args.push_back(integrator.back());
    }
    auto options = ParseRunOptions(args, EstimateUsage);
    if (!options) return 2;
    // A merge shows no progress and writes to the merge's output instead of any -o among the
    // parts' options.
    if (joined) {
        options->Quiet = true;
        options->Output = joinedOutput;
    }
    // Each run ends at the last time of its data sheet and prints no table of values.
    if (options->EndTime)
        return UsageError("--end does not apply: each run ends at its data's last time",
                          EstimateUsage);
    if (options->TableFormat)
        return UsageError("--table-format does not apply: estimate writes one table of "
                          "estimated values",
                          EstimateUsage);

    if (data.empty()) return UsageError("no --data given", EstimateUsage);
    // The output is checked before anything is loaded or calculated; neither the
    // document nor a data file is ever replaced by it.
    std::vector<std::string> inputs = data;
    // The document joins the data files as inputs, so -o cannot name any file the estimation
    // reads.
    inputs.push_back(options->Input);
    std::unique_ptr<TCommandOutput> output =
        TCommandOutput::Open(options->Output, inputs, "estimation", OutputFormat::Csv);
    if (!output) return 2;

    // Holds the defaults until the options below replace them; the job later fills in the unknowns
    // and the results.
    TOptConditions c;
    if (!method.empty()) {
        // The method name is matched without regard to case, and the last --method wins.
        std::string m = ToLowerAscii(method.back());
        if (m == "powell")
            c.EstimationMethod = EstimationMethodKind::ModifiedPowell;
        else if (m == "ga")
            c.EstimationMethod = EstimationMethodKind::GeneticAlgorithm;
        else if (m == "hybrid")
            c.EstimationMethod = EstimationMethodKind::Hybrid;
        else
            return UsageError("unknown method '" + method.back() + "' (powell, ga or hybrid)",
                              EstimateUsage);
    }
    // Parses the last value as a number, checks it against [low, high], refuses a fraction for an
    // integer option, and then converts it to the target's own type. "--trials 2.5" fails the
    // floor test, and "--allowance 0" lies below 1e-12.
    auto number = [&](const std::vector<std::string>& list, const char* name, double low,
                      double high, bool integer, auto& target) {
        if (list.empty()) return true;
        auto v = ParseNumber(list.back());
        if (!v || *v < low || *v > high || (integer && *v != std::floor(*v))) {
            UsageError(std::string("invalid value '") + list.back() + "' for " + name,
                       EstimateUsage);
            return false;
        }
        target = static_cast<std::remove_reference_t<decltype(target)>>(*v);
        return true;
    };
    // The || stops at the first bad option, so only that one is reported.
    if (!number(allowance, "--allowance", 1e-12, 100, false, c.Allowance) ||
        !number(trials, "--trials", 1, 10000, true, c.TrialCount) ||
        !number(generations, "--generations", 1, 10000000, true, c.MaxGeneration) ||
        !number(population, "--population", 4, 1000000, true, c.PopulationSize) ||
        !number(offspring, "--offspring", 1, 1000000, true, c.OffspringCount))
        return 2;
    // A part makes a slice of the trials, each drawn from the shared seed.
    int partK = 1, partN = 1;
    if (!TakePartOption(part, EstimateUsage, partK, partN)) return 2;
    // TakePartOption leaves 1/1 when no --part is given, so part.empty() is what tells a part run
    // apart.
    if (!part.empty()) {
        if (c.EstimationMethod == EstimationMethodKind::ModifiedPowell)
            return UsageError("--part splits the trials of --method ga or hybrid", EstimateUsage);
        if (!options->Seed)
            return UsageError("--part needs --seed N, so that every part draws from one seed",
                              EstimateUsage);
        // This needs c.TrialCount already set from --trials. With 10 trials and --part 2/3,
        // FirstTrial is 3 and EndTrial is 6.
        c.FirstTrial = SliceStart(partK, partN, c.TrialCount);
        c.EndTrial = SliceStart(partK + 1, partN, c.TrialCount);
    }

    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    // May be empty, in which case defaults apply; the same settings feed both the SBML parameter
    // mode and the numerical options.
    std::optional<TCliSettings> settings = LoadCliSettings(ui);
    if (!LoadModel(dataset, options->Input, ui,
                   SBMLParameterModeFor(options->SBMLParameters, settings)))
        return 2;
    if (!RefuseNonFiniteValues(dataset.Scheme, options->Input)) return 2;
    if (!ApplyNumericalOptions(*options, settings, dataset, std::nullopt)) return 2;

    // Parameters named in --bounds are estimated; a value the document gives them is the
    // first guess.
    std::map<std::string, std::string> boundTexts, guessTexts, displayNames;
    // Each --bounds marks its parameter "unknown" in the loaded scheme so that the job estimates
    // it, and a value the document gave it is kept as the guess. The guesses are read afterwards,
    // so a --guess overrides that value.
    for (const std::string& b : bounds) {
        std::string name, rest, unknown;
        size_t colon;
        // colon is assigned only when the split succeeds. The rest is split at its first colon, so
        // "R1.k=0.1:10" gives 0.1 and 10.
        if (!SplitAssignment(b, name, rest) || (colon = rest.find(':')) == std::string::npos)
            return UsageError("invalid value '" + b + "' for --bounds (NAME=MIN:MAX)",
                              EstimateUsage);
        auto low = ParseNumber(rest.substr(0, colon));
        auto high = ParseNumber(rest.substr(colon + 1));
        if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high))
            return UsageError("invalid value '" + b + "' for --bounds (NAME=MIN:MAX, numbers)",
                              EstimateUsage);
        // Equal ends pass; only a minimum above the maximum is refused.
        if (*low > *high)
            return UsageError("the minimum of '" + b + "' is above its maximum", EstimateUsage);
        TKineticVariable* p = FindParameter(dataset.Scheme, name, unknown);
        if (!p) return UsageError("unknown parameter '" + name + "'", EstimateUsage);
        // A second range for one parameter would replace the first unseen.
        if (boundTexts.count(unknown))
            return UsageError("--bounds given twice for '" + name + "'", EstimateUsage);
        if (p->Value != "unknown") guessTexts[unknown] = p->Value;
        p->Value = "unknown";
        boundTexts[unknown] = rest;
        // The spelling the user wrote is kept for the messages and for the table's name column.
        displayNames[unknown] = name;
    }
    std::set<std::string> guessed;
    // A separate set detects a repeated --guess, because guessTexts may already hold values taken
    // from the document by the bounds loop.
    for (const std::string& g : guesses) {
        std::string name, rest, unknown;
        if (!SplitAssignment(g, name, rest))
            return UsageError("invalid value '" + g + "' for --guess (NAME=VALUE)", EstimateUsage);
        // A guess changes nothing in the scheme; it is only recorded for the conditions check.
        if (!FindParameter(dataset.Scheme, name, unknown))
            return UsageError("unknown parameter '" + name + "'", EstimateUsage);
        if (guessed.count(unknown))
            return UsageError("--guess given twice for '" + name + "'", EstimateUsage);
        guessed.insert(unknown);
        guessTexts[unknown] = rest;
        displayNames[unknown] = name;
    }

    // The command line fills in the conditions the windows would; the estimation itself is
    // the core's job.
    std::vector<std::string> names;
    // names and identity are filled by FillConditions and read again after the job, for the table
    // and the part file.
    std::string identity;
    TEstimationJob job;
    // Everything the windows would ask, from the options: 0 when accepted, else the exit code.
    auto FillConditions = [&]() -> int {
        auto estimated = [&c](const std::string& name) {
            return std::any_of(c.Unknowns.begin(), c.Unknowns.end(),
                               [&name](const auto& u) { return u.Name == name; });
        };
        // A global parameter no equation reads would be estimated to any value at all.
        dataset.Scheme.RecomputeUsedGlobals();
        auto unusedGlobal = [&dataset](const std::string& name) {
            // Only a two-letter name from GA to GZ counts as a global, and its index is the
            // letter's offset from 'A', so GC reads GlobalUsed[2].
            return name.size() == 2 && name[0] == 'G' && name[1] >= 'A' && name[1] <= 'Z' &&
                   !dataset.Scheme.GlobalUsed[static_cast<size_t>(name[1] - 'A')];
        };
        // A bounded parameter must be among the job's unknowns and must not be an unused global.
        for (const auto& [name, text] : boundTexts)
            if (!estimated(name) || unusedGlobal(name))
                return UsageError("'" + displayNames[name] + "' is not used by the model",
                                  EstimateUsage);
        // A guess is refused for a parameter that is neither bounded nor written "unknown" in the
        // document.
        for (const auto& [name, text] : guessTexts)
            if (!boundTexts.count(name) && !estimated(name))
                return UsageError("'" + displayNames[name] +
                                      "' is not estimated: name it in --bounds or give it the "
                                      "value 'unknown'",
                                  EstimateUsage);
        if (options->PlotPoints) dataset.CalcData.SetPlotPoints(*options->PlotPoints);

        // The calculation-data columns: time and the model's variables, not the check model.
        std::vector<std::string> columns(dataset.Model.VariableNames.begin(),
                                         dataset.Model.VariableNames.begin() +
                                             dataset.Model.ReactantCount + 1);
        // All sheets of all files are collected in the order the --data options were given, each
        // read against the model's column names.
        std::vector<TExperimentSheet> sheets;
        for (const std::string& path : data) {
            try {
                for (TExperimentSheet& sheet : ReadExperimentFile(path, columns))
                    sheets.push_back(std::move(sheet));
            } catch (const Error& e) {
                std::cerr << "kinorax-cli: " << path << ": "
                          << TConsoleInteraction::PlainText(e.what()) << "\n";
                return 2;
            }
        }
        // Workbooks skip their empty sheets, so files can give no sheet at all: with nothing
        // to compare an estimation has no objective.
        if (sheets.empty()) {
            std::cerr << "kinorax-cli: No measured value was found in the time course datasets "
                         "(every sheet of the data is empty).\n";
            return 2;
        }
        // Every sheet's header is set to the model's columns before the sheets are checked.
        for (auto& sheet : sheets)
            sheet.Header = columns;
        TSheetCheck sheetCheck = AcceptExperimentSheets(sheets, columns, c);
        if (!sheetCheck.Accepted()) {
            // The location is added only when every index lies within the sheets and the columns;
            // Row 0, the first data row, is shown as row 2.
            std::cerr << "kinorax-cli: " << TConsoleInteraction::PlainText(sheetCheck.Message);
            // The cell as the file numbers it: the header is row 1.
            if (sheetCheck.Sheet >= 0 && sheetCheck.Sheet < static_cast<int>(sheets.size()) &&
                sheetCheck.Row >= 0 && sheetCheck.Column >= 0 &&
                sheetCheck.Column < static_cast<int>(columns.size()))
                std::cerr << " (" << sheets[sheetCheck.Sheet].Name << ", row " << sheetCheck.Row + 2
                          << ", column " << columns[sheetCheck.Column] << ")";
            std::cerr << "\n";
            return 2;
        }

        // One bound row and one guess row for each unknown, in c.Unknowns order; a parameter
        // written "unknown" in the document without --bounds or --guess gets empty texts.
        std::vector<TBoundsTexts> boundRows;
        std::vector<std::string> guessRows;
        for (const auto& u : c.Unknowns) {
            std::string b = boundTexts.count(u.Name) ? boundTexts[u.Name] : "";
            size_t colon = b.find(':');
            boundRows.push_back(
                {b.substr(0, colon), colon == std::string::npos ? "" : b.substr(colon + 1)});
            guessRows.push_back(guessTexts.count(u.Name) ? guessTexts[u.Name] : "");
        }
        // Powell checks only the guesses, and ga and hybrid check only the bounds; the other list
        // is not looked at.
        TConditionCheck check = c.EstimationMethod == EstimationMethodKind::ModifiedPowell
                                    ? AcceptInitialGuesses(guessRows, c.Unknowns)
                                    : AcceptSearchSpace(boundRows, c.Unknowns);
        if (!check.Accepted()) {
            std::cerr << "kinorax-cli: " << TConsoleInteraction::PlainText(check.Message) << "\n";
            return 2;
        }

        // The user's spelling when one was given; otherwise the estimation name with its first ":"
        // turned back into ".", so "R1:k" shows as "R1.k".
        auto shownName = [&](int k) {
            const std::string& name = c.Unknowns[k].Name;
            std::string shown = displayNames.count(name) ? displayNames[name] : name;
            if (!displayNames.count(name) && name.find(':') != std::string::npos)
                shown[name.find(':')] = '.';
            return shown;
        };
        for (int k = 0; k < c.UnknownCount(); ++k)
            names.push_back(shownName(k));
        // job.Compiled is assigned before RunEstimationJob starts, so whether a compiled factory
        // exists is already known when this callback runs.
        identity = EstimateIdentity(options->Input, data,
                                    NumbersMode(dataset, static_cast<bool>(job.Compiled)),
                                    SharedCommand(arguments, options->Input));

        // The identity keys and the parameter names must match those of the parts; then the job
        // joins their elites instead of running trials.
        if (joined) {
            if (EstimateIdentityKey(identity, false) !=
                    EstimateIdentityKey(joined->Identity, false) ||
                names != joined->Names) {
                std::cerr << "kinorax-cli: the document or the data files changed since the parts "
                             "were made\n";
                return 2;
            }
            c.TrialElites = joined->Elites;
            c.TrialSuccess = joined->Success;
            job.Run.JoinTrials = true;
        }
        return 0;
    };
    // Holds FillConditions' exit code, so that a Conditions stop returns the code whose reason was
    // printed; 0 means the conditions were accepted.
    int refusal = 0;
    auto fillConditions = [&](TOptConditions&) {
        refusal = FillConditions();
        return refusal == 0;
    };
    job.Workers = *jobs;
    // The job's abort points at the same flag the signal handlers raise.
    job.Run.Abort = &InstallAbortOnInterrupt();
    TConsoleReport report(options->Quiet);
    job.Run.Report = &report;
    TEstimationJobOutcome outcome;
    try {
        // The sources live only inside this block; RunEstimationJob returns within it, so the
        // factory's captured this is still valid while the job uses it.
        TWorkerSources sources(*options, ui);
        job.Compiled = sources.Factory();
        outcome = RunEstimationJob(dataset, c, fillConditions, job);
    } catch (const Error& e) {
        std::cerr << "kinorax-cli: " << TConsoleInteraction::PlainText(e.what()) << "\n";
        return 1;
    }
    if (outcome.Stopped == TJobStop::Unsuitable)
        return UsageError("nothing to estimate: write 'unknown' or name parameters in --bounds",
                          EstimateUsage);
    if (outcome.Stopped == TJobStop::Model) return 2;
    if (outcome.Stopped == TJobStop::Conditions) return refusal ? refusal : 2;

    // A part succeeds only with an outcome of 0 or 1 and exactly one elite for each trial of its
    // slice; then the slice, with its run count, failures and seconds, is written for merge.
    if (!part.empty()) {
        // A part writes the elites of its trials for merge.
        if (c.EstimationOutcome > 1 ||
            static_cast<int>(c.TrialElites.size()) != c.EndTrial - c.FirstTrial) {
            std::cerr << EstimationOutcomeText(c) << "\n";
            return 1;
        }
        TEstimatePart slice{partK,    partN, c.FirstTrial, c.EndTrial,    c.TrialCount,
                            identity, {},    names,        c.TrialElites, c.TrialSuccess};
        slice.Runs = c.Log.Evaluations;
        slice.Failures = c.Log.Failures;
        // CalcTime is taken as milliseconds and written in seconds.
        slice.Seconds = dataset.CalcData.CalcTime / 1000.0;
        output->Write(EstimatePartText(slice));
        if (!output->Finish(true)) return 2;
        // Trials are shown counting from 1, so the slice 3 to 6 of 10 reads "Trials 4 to 6 of 10".
        if (!options->Quiet)
            std::cerr << "Trials " << c.FirstTrial + 1 << " to " << c.EndTrial << " of "
                      << c.TrialCount << " have completed.\n";
        return 0;
    }

    // A MissingValue leaves its cell empty; any other value is written as ShortestText gives it.
    auto text = [](double v) { return v == MissingValue ? std::string() : ShortestText(v); };
    std::ostringstream table;
    table << "name,value,standard deviation,average relative error\n";
    // Each row repeats the same final average relative error next to its parameter's value and
    // standard deviation.
    for (int k = 0; k < c.UnknownCount(); ++k)
        table << names[k] << "," << text(c.EstimatedValues[k]) << ","
              << text(c.StandardDeviations[k]) << "," << text(c.FinalFitness) << "\n";
    output->Write(table.str());
    // A stopped estimation leaves an earlier result alone: its table goes beside it.
    const bool finished = c.EstimationOutcome == 0 || c.EstimationOutcome == 1;
    if (!output->Finish(finished)) return 2;
    std::cerr << EstimationOutcomeText(c) << "\n"
              << "Calculation time: "
              << FormatFixed(dataset.CalcData.CalcTime / 1000.0 + (joined ? joined->Seconds : 0.0),
                             3)
              << " sec\n";
    // Outcomes 0 and 1 count as success; any other outcome exits with 1 after its table has gone
    // beside the earlier result.
    return c.EstimationOutcome == 0 || c.EstimationOutcome == 1 ? 0 : 1;
}

} // namespace

// The help text is the usage, the estimate head, the options every analysis shares, and the
// estimate tail, in that order.
int EstimateCommand(const Arguments& arguments) {
    if (WantsHelp(arguments))
        return ShowHelp((std::string(EstimateUsage) + "\n" + EstimateHelpHead +
                         AnalysisRunOptionsHelp + EstimateHelpTail)
                            .c_str());
    return Estimate(arguments, nullptr, "");
}

int JoinedEstimate(const TEstimatePart& joined, const std::string& output) {
    // The parts of a PEtab problem's estimation join there.
    if (!joined.Command.empty() && joined.Command.front() == "petab")
        return PetabJoinedEstimate(joined, output);
    // Runs Estimate again on the command stored with the parts, with their elites joined and the
    // output sent to the merge's file.
    return Estimate(joined.Command, &joined, output);
}

} // namespace kr::cli
