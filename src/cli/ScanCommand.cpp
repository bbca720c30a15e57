#include "analyses/ParallelRuns.h"
#include "analyses/ScanCalculation.h"
#include "cli/AnalysisSupport.h"
#include "cli/CommandOutput.h"
#include "cli/ModelLoading.h"
#include "cli/ProgressBar.h"
#include "cli/ScanCsv.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>

namespace kr::cli {

namespace {

const char* ScanUsage =
    "usage: kinorax-cli scan FILE.krm|FILE.xml --target NAME\n"
    "           [--range-type sensitivity|value|specify] [--min X] [--max Y] [--scan-points N]\n"
    "           [--values \"V1,V2,...\"] [--part K/N] [--jobs N] [--per-run DIR]\n"
    "           [--end T] [--points N] [--seed N] [--compile|--interpret] [--quiet] [-o FILE.csv]\n"
    "  NAME: a variable (initial value), GA..GZ, or STEP / STEP.PARAMETER of a reaction step";

// The target of the scan: its kind and the name the target lists use.
bool ResolveTarget(const TScanConditions& c, const std::string& name, TScanRequest& request) {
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
               in(c.KineticParameterTargets, local.substr(0, colon))) {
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

bool ParsePart(const std::string& text, int& k, int& n) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    auto a = ParseInteger(text.substr(0, slash)), b = ParseInteger(text.substr(slash + 1));
    if (!a || !b || *b < 1 || *a < 1 || *a > *b) return false;
    k = static_cast<int>(*a);
    n = static_cast<int>(*b);
    return true;
}

std::filesystem::path PerRunFile(const std::string& folder, int run) {
    return std::filesystem::path(folder) / ("run-" + std::to_string(run + 1) + ".csv");
}

// The folder of --per-run (made when missing) and each file a run of the slice writes are
// checked before the scan.
bool PerRunFilesAccepted(const std::string& folder, const std::string& input, int first, int end) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::cerr << "kinorax-cli: Cannot write " << folder << ": "
                  << (ec ? ec.message() : "it is not a folder") << "\n";
        return false;
    }
    for (int r = first; r < end; ++r)
        if (!TCommandOutput::Accepts(PerRunFile(folder, r), {input})) return false;
    return true;
}

// One file per run; after a stopped scan each goes to run-K.partial.csv instead.
bool WritePerRunFiles(const TCalculationData& data, const std::string& folder, int first, int end,
                      bool completed) {
    try {
        for (int r = first; r < end; ++r) {
            std::ostringstream text;
            WriteCalculationCsv(data, r, text);
            TOutputFile file(PerRunFile(folder, r));
            file.Write(text.str());
            if (completed)
                file.Commit();
            else
                file.CommitPartial();
        }
    } catch (const std::exception& e) {
        std::cerr << "kinorax-cli: " << e.what() << "\n";
        return false;
    }
    if (!completed)
        std::cerr << "The scan did not complete: the rows calculated are in " << folder
                  << "/run-K.partial.csv; the files of earlier scans were left as they were.\n";
    return true;
}

std::string OutcomeText(const TScanOutcome& outcome) {
    switch (outcome.Status) {
    case CalcStatusKind::Completed:
        return "Calculation has completed.";
    case CalcStatusKind::Aborted:
        return "Calculation has been aborted !!";
    default:
        return "Calculation error !!" + CalcErrorText(outcome.ErrorCode) + ".";
    }
}

} // namespace

int ScanCommand(const Arguments& arguments) {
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
    if (target.empty()) return UsageError("no --target given", ScanUsage);
    // The output is checked before anything is loaded or calculated.
    std::unique_ptr<TCommandOutput> output;
    if (perRun.empty() &&
        !(output = TCommandOutput::Open(options->Output, {options->Input}, "scan")))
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
    }
    int pointCount = 11;
    if (!points.empty()) {
        auto n = ParseInteger(points.back());
        if (!n || *n < 2 || *n > 1000000)
            return UsageError("invalid value '" + points.back() + "' for --scan-points", ScanUsage);
        pointCount = static_cast<int>(*n);
    }
    int partK = 1, partN = 1;
    if (!part.empty() && !ParsePart(part.back(), partK, partN))
        return UsageError("invalid value '" + part.back() + "' for --part (K/N, 1 <= K <= N)",
                          ScanUsage);

    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    std::optional<TCliSettings> settings = LoadCliSettings(ui);
    if (!LoadModel(dataset, options->Input, ui,
                   SBMLParameterModeFor(options->SBMLParameters, settings)))
        return 2;
    options->ApplyTo(dataset);
    dataset.NormalizeCompartments();
    if (!dataset.DeriveModel()) return 2;
    if (dataset.CountUnknowns() > 0)
        return UsageError("the model has parameters written 'unknown'", ScanUsage);
    dataset.PrepareRunConditions();
    dataset.CalcData.SetEndTime(
        std::max(options->EndTime.value_or(dataset.CalcData.EndTime), 0.001));
    dataset.CalcData.SetPlotPoints(options->PlotPoints.value_or(dataset.CalcData.PlotPoints));

    TScanConditions conditions;
    FillScanTargets(dataset.Model, conditions);
    if (!ResolveTarget(conditions, target.back(), request))
        return UsageError("'" + target.back() + "' is not a scan target of the model", ScanUsage);
    request.PointCount = std::min(pointCount, 21);
    TScanCheck check = AcceptScanConditions(request, dataset.Model, conditions);
    if (!check.Accepted()) {
        std::cerr << "kinorax-cli: " << TConsoleInteraction::PlainText(check.Message) << "\n";
        return 2;
    }
    // The command line takes more points than the window's 21.
    if (request.RangeType != ScanRange::Specify) conditions.ScanPointCount = pointCount;
    ComputeScanValues(conditions, ScanBaseValue(dataset, conditions));

    const int runs = conditions.ScanPointCount;
    TScanRunOptions runOptions;
    runOptions.FirstRun = static_cast<int>(static_cast<long long>(partK - 1) * runs / partN);
    runOptions.EndRun = static_cast<int>(static_cast<long long>(partK) * runs / partN);
    runOptions.Abort = &InstallAbortOnInterrupt();
    const int workerCount =
        std::clamp(*jobs, 1, std::max(runOptions.EndRun - runOptions.FirstRun, 1));
    if (!perRun.empty() &&
        !PerRunFilesAccepted(perRun.back(), options->Input, runOptions.FirstRun, runOptions.EndRun))
        return 2;
    TScanOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        TWorkerSources sources(*options, ui);
        auto workers = MakeModelRuns(dataset, workerCount, sources.Factory());
        TProgressBar bar(!options->Quiet);
        runOptions.Progress = bar.Hook();
        outcome = ScanCalculation(dataset, conditions, workers, runOptions);
    } catch (const Error& e) {
        std::cerr << "kinorax-cli: " << TConsoleInteraction::PlainText(e.what()) << "\n";
        return 1;
    }

    // A scan that was stopped leaves earlier results alone: what it calculated goes to
    // NAME.partial.csv.
    const bool completed = outcome.Status != CalcStatusKind::Aborted;
    const TCalculationData& data = dataset.CalcData;
    if (!perRun.empty()) {
        if (!WritePerRunFiles(data, perRun.back(), runOptions.FirstRun, runOptions.EndRun,
                              completed))
            return 2;
    } else {
        std::ostringstream text;
        WriteScanCsvHeader(data, text);
        for (int r = runOptions.FirstRun; r < runOptions.EndRun; ++r)
            WriteScanCsvRun(data, r, outcome.RunStatus[r], conditions.ScanValues[r], text);
        output->Write(text.str());
        if (!output->Finish(completed, false)) return 2;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!options->Quiet || outcome.FailedRun >= 0) {
        std::cerr << OutcomeText(outcome);
        if (outcome.FailedRun >= 0)
            std::cerr << " (run " << outcome.FailedRun + 1 << ", "
                      << ScanRunLabel(conditions, outcome.FailedRun) << ")";
        std::cerr << "\nCalculation time: " << FormatFixed(seconds, 3) << " sec\n";
    }
    return outcome.FailedRun >= 0 ? 1 : 0;
}

int MergeCommand(const Arguments& arguments) {
    const char* usage = "usage: kinorax-cli merge PART.csv... [-o FILE.csv]";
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
    std::unique_ptr<TCommandOutput> out = TCommandOutput::Open(output, parts, "merge");
    if (!out) return 2;
    std::vector<std::string> texts;
    for (const std::string& path : parts) {
        try {
            texts.push_back(ReadWholeFile(path));
        } catch (const std::exception&) {
            std::cerr << "kinorax-cli: cannot read '" << path << "'\n";
            return 2;
        }
    }
    std::string error;
    int failed = -1;
    std::string merged = MergeScanCsv(texts, error, failed);
    if (!error.empty()) {
        std::cerr << "kinorax-cli: " << error << "\n";
        return 2;
    }
    out->Write(merged);
    if (!out->Finish(true, false)) return 2;
    if (failed > 0) {
        std::cerr << "Run " << failed << " failed; every later run holds its initial row only\n";
        return 1;
    }
    return 0;
}

} // namespace kr::cli
