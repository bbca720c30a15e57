#include "analyses/ParallelRuns.h"
#include "analyses/ScanJob.h"
#include "cli/AnalysisSupport.h"
#include "cli/CommandOutput.h"
#include "cli/EstimateParts.h"
#include "cli/Help.h"
#include "cli/ModelLoading.h"
#include "cli/ProgressBar.h"
#include "cli/ScanCsv.h"
#include "cli/ScanParts.h"
#include "engine/CodeGenerator.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <sstream>

namespace kr::cli {

namespace {

const char* ScanUsage =
    "usage: kinorax-cli scan FILE.krm|FILE.xml --target NAME\n"
    "           [--range-type sensitivity|value|specify] [--min X] [--max Y] [--scan-points N]\n"
    "           [--values \"V1,V2,...\"] [--part K/N] [--jobs N] [--per-run DIR]\n"
    "           [--end T] [--points N] [--seed N] [--max-step H] [--convergence E]\n"
    "           [--stepping located|literal] [--compile|--interpret] [--quiet] [-o FILE.csv]\n"
    "  NAME: a variable (initial value), GA..GZ, or STEP / STEP.PARAMETER of a reaction step";

const char* ScanHelpHead =
    "\n"
    "Repeats the time course once per value of one initial value or parameter and writes\n"
    "every run's rows as one CSV table.\n"
    "\n"
    "options:\n"
    "  --target NAME            the scanned quantity (required; one per scan)\n"
    "  --range-type R           sensitivity (percentages of the document's value), value\n"
    "                           (values from --min to --max) or specify (the --values list)\n"
    "                           (default sensitivity)\n"
    "  --min X, --max Y         the range: percent for sensitivity (default -10 and 10),\n"
    "                           values for value (default 0 and 1)\n"
    "  --scan-points N          values in the range, 2 to 1000000 (default 11)\n"
    "  --values \"V1,V2,...\"     the values to scan, separated by commas or blanks (implies\n"
    "                           --range-type specify)\n"
    "  --jobs N                 workers that run models side by side (default: all cores;\n"
    "                           results do not depend on it)\n"
    "  --part K/N               only the K-th of N slices of the runs; merge joins the parts\n"
    "  --per-run DIR            each run's time course as DIR/run-N.csv instead of one table\n"
    "                           (no -o)\n"
    "  --end T                  end time (default 1)\n"
    "  --points N               number of output intervals (default 100)\n"
    "  --method M               Gear, Runge-Kutta or Euler (default: the document's)\n"
    "  --seed N                 fixed random seed (default: the document's)\n";
// After the options every analysis shares (AnalysisRunOptionsHelp).
const char* ScanHelpTail =
    "  -o FILE.csv              the CSV file (default: standard output); replaced only by a\n"
    "                           complete scan, else the rows so far go to NAME.partial.csv\n"
    "  --quiet                  no progress on standard error\n"
    "  -h, --help               this help\n"
    "\n"
    "exit status: 0 completed, 1 calculation error, 2 bad usage, unreadable input or output\n"
    "that cannot be written\n";

// The name of the rate constant of a mass-action step; empty for any other.
std::string RateConstantName(const TReactionScheme& scheme, const std::string& step) {
    for (const TReaction* reaction : scheme.ReactionSymbols())
        if (reaction->SymbolName == step && reaction->symbolClass() == SymbolClass::MassAction &&
            !reaction->LocalParameters.empty())
            return reaction->LocalParameters[0].Name;
    return "";
}

// The target of the scan: its kind and the name the target lists use.
bool ResolveTarget(const TScanConditions& c, const TReactionScheme& scheme, const std::string& name,
                   TScanRequest& request) {
    auto in = [](const std::vector<std::string>& list, const std::string& n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    };
    std::string local = name;
    if (size_t dot = local.find('.'); dot != std::string::npos) local[dot] = ':';
    if (in(c.GlobalParameterTargets, name)) {
        request.Kind = ScanTarget::GlobalParameter;
        request.Target = name;
    } else if (in(c.KineticParameterTargets, local)) {
        request.Kind = ScanTarget::KineticParameter;
        request.Target = local;
    } else if (size_t colon = local.find(':');
               colon != std::string::npos &&
               in(c.KineticParameterTargets, local.substr(0, colon)) &&
               RateConstantName(scheme, local.substr(0, colon)) == local.substr(colon + 1)) {
        request.Kind = ScanTarget::KineticParameter; // the rate constant of a mass-action step
        request.Target = local.substr(0, colon);
    } else if (in(c.InitialValueTargets, name)) {
        request.Kind = ScanTarget::InitialValue;
        request.Target = name;
    } else {
        return false;
    }
    return true;
}

// Everything the numbers of a scan depend on, so that parts of other scans are not merged.
TScanIdentity ScanIdentity(const TRunOptions& options, const TConfigurationDataset& dataset,
                           const TScanConditions& conditions, bool compiled) {
    // The digest of the values' texts, taken value by value so that a scan of many points
    // needs no text of all of them.
    std::uint64_t values = 14695981039346656037ull;
    for (double v : conditions.ScanValues)
        for (char c : ShortestText(v) + ";") {
            values ^= static_cast<unsigned char>(c);
            values *= 1099511628211ull;
        }
    std::string document;
    try {
        document = SourceStamp(ReadWholeFile(options.Input));
    } catch (const std::exception&) {
    }
    const TNumericalSettings& n = dataset.Numerical;
    return {{"document", document},
            {"target", conditions.TargetName},
            {"values", std::to_string(conditions.ScanValues.size()) + ":" + std::to_string(values)},
            {"end", ShortestText(dataset.CalcData.DataEndTime)},
            {"points", std::to_string(dataset.CalcData.PlotPoints)},
            {"method", n.Method},
            {"stepping", SteppingName(dataset.Stepping)},
            {"exact-times", dataset.ExactOutputTimes ? "yes" : "no"},
            {"max-step", ShortestText(n.MaxStepSize)},
            {"convergence", ShortestText(n.Convergence)},
            {"seed", n.UseRandSeed ? std::to_string(n.RandSeed) : "clock"},
            {"mode", NumbersMode(dataset, compiled)}};
}

std::filesystem::path PerRunFile(const std::string& folder, int run) {
    return std::filesystem::path(folder) / ("run-" + std::to_string(run + 1) + ".csv");
}

// The folder of --per-run (made when missing) and each file a run of the slice writes are
// checked before the scan.
bool PerRunFilesAccepted(const std::string& folder, const std::string& input, int first, int end) {
    // The reason the folder could not be made (a read-only file system, no permission) is
    // the one told, not that it is missing afterwards.
    std::error_code made, ec;
    std::filesystem::create_directories(folder, made);
    if (!std::filesystem::is_directory(folder, ec)) {
        const bool exists = std::filesystem::exists(folder, ec);
        std::cerr << "kinorax-cli: Cannot write " << folder << ": "
                  << (exists || !made ? "it is not a folder" : made.message()) << "\n";
        return false;
    }
    for (int r = first; r < end; ++r)
        if (!TCommandOutput::Accepts(PerRunFile(folder, r), {input}, OutputFormat::Csv))
            return false;
    return true;
}

// Files run-K.csv of an earlier, longer scan beside the runs of this one are left alone,
// but named, so that they are not taken for runs of this scan.
void NoteEarlierRunFiles(const std::string& folder, int runCount) {
    std::vector<int> earlier;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("run-", 0) != 0 || name.size() <= 8 ||
            name.compare(name.size() - 4, 4, ".csv") != 0)
            continue;
        auto run = ParseInteger(name.substr(4, name.size() - 8));
        if (run && *run > runCount && std::to_string(*run) == name.substr(4, name.size() - 8))
            earlier.push_back(static_cast<int>(*run));
    }
    if (earlier.empty()) return;
    std::sort(earlier.begin(), earlier.end());
    std::cerr << "Note: " << folder << " also holds " << earlier.size()
              << (earlier.size() == 1 ? " file" : " files")
              << " of an earlier scan, left as they are: run-" << earlier.front() << ".csv";
    if (earlier.size() > 1) std::cerr << " to run-" << earlier.back() << ".csv";
    std::cerr << "\n";
}

} // namespace

int ScanCommand(const Arguments& arguments) {
    if (WantsHelp(arguments))
        return ShowHelp(
            (std::string(ScanUsage) + "\n" + ScanHelpHead + AnalysisRunOptionsHelp + ScanHelpTail)
                .c_str());
    Arguments args = arguments;
    auto jobs = TakeJobsOption(args, ScanUsage);
    if (!jobs) return 2;
    std::vector<std::string> target, type, minimum, maximum, points, values, part, perRun;
    for (auto [name, list] : {std::pair{"--target", &target},
                              {"--range-type", &type},
                              {"--min", &minimum},
                              {"--max", &maximum},
                              {"--scan-points", &points},
                              {"--values", &values},
                              {"--part", &part},
                              {"--per-run", &perRun}})
        if (!TakeOption(args, name, *list, ScanUsage)) return 2;
    auto options = ParseRunOptions(args, ScanUsage);
    if (!options) return 2;
    if (options->TableFormat)
        return UsageError("--table-format does not apply: a scan's values are written in full",
                          ScanUsage);
    if (target.empty()) return UsageError("no --target given", ScanUsage);
    // Options that would otherwise be dropped unseen are refused: a scan has one target and
    // one list of values, and --per-run writes its files instead of one table.
    if (target.size() > 1) return UsageError("a scan has one --target", ScanUsage);
    if (values.size() > 1) return UsageError("give --values once, with every value", ScanUsage);
    if (!perRun.empty() && !options->Output.empty())
        return UsageError("--per-run writes one file per run and takes no -o", ScanUsage);
    // --values makes the range of a scan; a value or sensitivity range has none.
    if (!values.empty() && type.empty()) type.push_back("specify");
    if (!values.empty()) {
        std::stringstream items(values.back() + ",");
        std::string item;
        while (std::getline(items, item, ','))
            if (item.find_first_not_of(" \t") == std::string::npos)
                return UsageError("--values '" + values.back() + "' has an empty item", ScanUsage);
    }
    // The output is checked before anything is loaded or calculated.
    std::unique_ptr<TCommandOutput> output;
    if (perRun.empty() && !(output = TCommandOutput::Open(options->Output, {options->Input}, "scan",
                                                          OutputFormat::Csv)))
        return 2;

    TScanRequest request;
    if (!type.empty()) {
        const std::string t = ToLowerAscii(type.back());
        if (t == "sensitivity")
            request.RangeType = ScanRange::Sensitivity;
        else if (t == "value") {
            request.RangeType = ScanRange::Value;
            request.MinText = "0.0";
            request.MaxText = "1.0";
        } else if (t == "specify")
            request.RangeType = ScanRange::Specify;
        else
            return UsageError("unknown range type '" + type.back() + "'", ScanUsage);
    }
    if (!minimum.empty()) request.MinText = minimum.back();
    if (!maximum.empty()) request.MaxText = maximum.back();
    if (request.RangeType == ScanRange::Specify) {
        if (values.empty()) return UsageError("--range-type specify needs --values", ScanUsage);
        request.SpecifyText = values.back();
    } else if (!values.empty()) {
        return UsageError("--values makes a scan of --range-type specify, not " + type.back(),
                          ScanUsage);
    }
    int pointCount = 11;
    if (!points.empty()) {
        auto n = ParseInteger(points.back());
        if (!n || *n < 2 || *n > 1000000)
            return UsageError("invalid value '" + points.back() + "' for --scan-points", ScanUsage);
        pointCount = static_cast<int>(*n);
    }
    int partK = 1, partN = 1;
    if (!TakePartOption(part, ScanUsage, partK, partN)) return 2;

    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    std::optional<TCliSettings> settings = LoadCliSettings(ui);
    if (!LoadModel(dataset, options->Input, ui,
                   SBMLParameterModeFor(options->SBMLParameters, settings)))
        return 2;
    if (!RefuseNonFiniteValues(dataset.Scheme, options->Input)) return 2;
    const double endTime = std::max(options->EndTime.value_or(dataset.CalcData.EndTime), 0.001);
    if (!ApplyNumericalOptions(*options, settings, dataset, endTime)) return 2;

    // The command line fills in the conditions the window would; the scan itself is the
    // core's job.
    int refusal = 0; // the exit code when the conditions are refused
    auto fillConditions = [&](TScanConditions& conditions) {
        dataset.CalcData.SetEndTime(endTime);
        dataset.CalcData.SetPlotPoints(options->PlotPoints.value_or(dataset.CalcData.PlotPoints));
        if (!ResolveTarget(conditions, dataset.Scheme, target.back(), request)) {
            refusal =
                UsageError("'" + target.back() + "' is not a scan target of the model", ScanUsage);
            return false;
        }
        request.PointCount = std::min(pointCount, 21);
        TScanCheck check = AcceptScanConditions(request, dataset.Model, conditions);
        if (!check.Accepted()) {
            std::cerr << "kinorax-cli: " << TConsoleInteraction::PlainText(check.Message) << "\n";
            refusal = 2;
            return false;
        }
        // The command line takes more points than the window's 21.
        if (request.RangeType != ScanRange::Specify) conditions.ScanPointCount = pointCount;
        return true;
    };

    TScanConditions conditions;
    TScanJob job;
    job.Workers = *jobs;
    job.Part = partK;
    job.Parts = partN;
    job.Abort = &InstallAbortOnInterrupt();
    long long dataLines = 0;
    TScanSlice slice{partK, partN, 0, 0, 0, 0};
    // The files of --per-run are checked, and a part's first lines written, before anything
    // is compiled or calculated.
    job.Starting = [&](int firstRun, int endRun, bool compiled) {
        slice = {partK,
                 partN,
                 firstRun,
                 endRun,
                 static_cast<int>(conditions.ScanValues.size()),
                 dataset.CalcData.RowCount};
        if (!output) return PerRunFilesAccepted(perRun.back(), options->Input, firstRun, endRun);
        std::ostringstream text;
        // A part starts and ends with lines that let merge check it is whole and of this scan.
        if (!part.empty())
            text << ScanPartHeader(slice, ScanIdentity(*options, dataset, conditions, compiled));
        WriteScanCsvHeader(dataset.CalcData, text);
        output->Write(text.str());
        return true;
    };
    // Each run is written as soon as it and every run before it are done, so memory stays
    // the same for any scan.
    bool perRunFailed = false;  // a file of --per-run could not be written
    bool perRunStopped = false; // a run of --per-run failed, which stops the scan
    job.RunDone = [&](int run, int slot, int status) {
        std::ostringstream text;
        if (output) {
            WriteScanCsvRun(dataset.CalcData, slot, run, status, conditions.ScanValues[run], text);
            const std::string lines = text.str();
            dataLines += std::count(lines.begin(), lines.end(), '\n');
            output->Write(lines);
            if (output->Failed()) throw AbortError(output->FailureText());
        } else {
            // Once the scan is stopped, by the user or by a failed run, the runs not reached
            // get no file; a run cut short or failed leaves the file of an earlier scan
            // alone: its rows go to run-K.partial.csv.
            if (status < 0 && (*job.Abort || perRunStopped)) return;
            WriteCalculationCsv(dataset.CalcData, slot, text);
            perRunFailed = true;
            TOutputFile file(PerRunFile(perRun.back(), run));
            // One sync of the folder at the end instead of one per file.
            file.SyncLater();
            file.Write(text.str());
            if (status == static_cast<int>(CalcStatusKind::CalculationError)) perRunStopped = true;
            if (status == static_cast<int>(CalcStatusKind::Aborted) || perRunStopped)
                file.CommitPartial();
            else
                file.Commit();
            perRunFailed = false;
        }
    };
    TScanJobOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        TWorkerSources sources(*options, ui);
        job.Compiled = sources.Factory();
        TProgressBar bar(!options->Quiet);
        job.ScanProgress = bar.Hook();
        outcome = RunScanJob(dataset, conditions, fillConditions, job);
        if (!output && outcome.Stopped == TJobStop::None) {
            perRunFailed = true;
            SyncFolder(perRun.back());
            perRunFailed = false;
        }
    } catch (const Error& e) {
        // A scan stopped by its failed output ends with that reason alone (Finish prints it).
        const bool lost = output && output->Failed();
        if (!lost) std::cerr << "kinorax-cli: " << TConsoleInteraction::PlainText(e.what()) << "\n";
        if (output) output->Finish(false);
        return lost || perRunFailed ? 2 : 1;
    } catch (const std::exception& e) {
        std::cerr << "kinorax-cli: " << e.what() << "\n";
        if (output) output->Finish(false);
        return 2;
    }
    if (outcome.Stopped == TJobStop::Unsuitable)
        return UsageError("the model has parameters written 'unknown'", ScanUsage);
    if (outcome.Stopped == TJobStop::Model) return 2;
    if (outcome.Stopped == TJobStop::Conditions) return refusal ? refusal : 2;
    if (!output && partN == 1 && outcome.Runs.Status != CalcStatusKind::Aborted)
        NoteEarlierRunFiles(perRun.back(), outcome.EndRun);
    if (output) {
        if (!part.empty()) output->Write(ScanPartFooter(slice, dataLines));
        // A scan stopped by the user or by a failed run keeps the previous file; its rows stay
        // in NAME.partial.csv. A part is whole with a failed run: merge applies the stop.
        const bool complete = outcome.Runs.Status != CalcStatusKind::Aborted &&
                              (outcome.Runs.FailedRun < 0 || !part.empty());
        if (!output->Finish(complete, false)) return 2;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!options->Quiet || outcome.Runs.FailedRun >= 0) {
        std::cerr << outcome.Text;
        if (outcome.Runs.FailedRun >= 0)
            std::cerr << " (run " << outcome.Runs.FailedRun + 1 << ", "
                      << ScanRunLabel(conditions, outcome.Runs.FailedRun) << ")";
        std::cerr << "\nCalculation time: " << FormatFixed(seconds, 3) << " sec\n";
    }
    return outcome.Runs.FailedRun >= 0 ? 1 : 0;
}

int MergeCommand(const Arguments& arguments) {
    const char* usage = "usage: kinorax-cli merge PART.csv... [-o FILE.csv|FILE.tsv]\n"
                        "  the parts of one scan (scan --part K/N) or of one estimation\n"
                        "  (estimate --part K/N; FILE.csv), or of one PEtab estimation\n"
                        "  (petab ... estimate --part K/N; FILE.tsv)";
    if (WantsHelp(arguments)) return ShowHelp((std::string(usage) + "\n").c_str());
    std::vector<std::string> parts;
    std::string output;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "-o") {
            if (i + 1 >= arguments.size()) return UsageError("option -o needs a value", usage);
            output = arguments[++i];
        } else if (arguments[i].size() > 1 && arguments[i][0] == '-') {
            return UsageError("unknown option " + arguments[i], usage);
        } else {
            parts.push_back(arguments[i]);
        }
    }
    if (parts.empty()) return UsageError("no part files given", usage);
    std::vector<std::string> texts;
    for (const std::string& path : parts) {
        try {
            texts.push_back(ReadWholeFile(path));
        } catch (const std::exception&) {
            std::error_code ec;
            std::cerr << "kinorax-cli: "
                      << (std::filesystem::exists(path, ec) ? "cannot read '" : "'") << path
                      << (std::filesystem::exists(path, ec) ? "'" : "' does not exist") << "\n";
            return 2;
        }
    }
    std::string error;
    // Parts of an estimation join into the estimation's table: CSV, or tab-separated for a
    // PEtab problem.
    if (!texts.empty() && IsEstimatePart(texts.front())) {
        std::optional<TEstimatePart> joined = JoinEstimateParts(parts, texts, error);
        if (!joined) {
            std::cerr << "kinorax-cli: " << error << "\n";
            return 2;
        }
        const bool petab = !joined->Command.empty() && joined->Command.front() == "petab";
        if (!output.empty() && output != "-" &&
            !TCommandOutput::Accepts(output, parts, petab ? OutputFormat::Tsv : OutputFormat::Csv))
            return 2;
        return JoinedEstimate(*joined, output);
    }
    // Parts of a scan join into one CSV table.
    std::unique_ptr<TCommandOutput> out =
        TCommandOutput::Open(output, parts, "merge", OutputFormat::Csv);
    if (!out) return 2;
    texts = TakeScanParts(parts, texts, error);
    if (!error.empty()) {
        std::cerr << "kinorax-cli: " << error << "\n";
        return 2;
    }
    int failed = -1;
    std::string merged = MergeScanCsv(texts, error, failed);
    if (!error.empty()) {
        std::cerr << "kinorax-cli: " << error << "\n";
        return 2;
    }
    out->Write(merged);
    // A failed run stops the scan, so the merged scan is kept as one scan would keep it.
    if (!out->Finish(failed <= 0, false)) return 2;
    if (failed > 0) {
        std::cerr << "Run " << failed << " failed; every later run holds its initial row only\n";
        return 1;
    }
    return 0;
}

} // namespace kr::cli
