#include "analyses/TimeCourse.h"
#include "cli/AnalysisSupport.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/ModelLoading.h"
#include "cli/ProgressBar.h"
#include "cli/RunOptions.h"
#include "cli/WorkbookOutput.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"
#include "settings/NumericalChecks.h"

#include <iostream>

namespace kr::cli {

int RunCommand(const Arguments& args) {
    if (WantsHelp(args)) return ShowHelp(RunHelp);
    auto options = ParseRunOptions(args, RunHelp);
    if (!options) return 2;
    // The output is checked before anything is loaded or calculated.
    const bool workbook = IsWorkbookPath(options->Output);
    std::unique_ptr<TCommandOutput> output;
    if (workbook ? !TCommandOutput::Accepts(options->Output, {options->Input},
                                            OutputFormat::CsvOrWorkbook)
                 : !(output = TCommandOutput::Open(options->Output, {options->Input}, "run",
                                                   OutputFormat::CsvOrWorkbook)))
        return 2;

    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    std::optional<TCliSettings> settings = LoadCliSettings(ui);
    if (!LoadModel(dataset, options->Input, ui,
                   SBMLParameterModeFor(options->SBMLParameters, settings)))
        return 2;
    if (!RefuseNonFiniteValues(dataset.Scheme, options->Input)) return 2;
    TTimeCourseConditions conditions;
    conditions.EndTime = options->EndTime.value_or(dataset.CalcData.EndTime);
    conditions.PlotPoints = options->PlotPoints.value_or(dataset.CalcData.PlotPoints);
    if (!ApplyNumericalOptions(*options, settings, dataset, conditions.EndTime)) return 2;
    // A workbook is made, and its size checked, before the run.
    std::unique_ptr<TRunWorkbook> book;
    if (workbook && !(book = TRunWorkbook::Open(options->Output, options->Input, dataset.CalcData,
                                                conditions.PlotPoints + 1LL)))
        return 2;
    std::unique_ptr<TCompiledModelSource> compiled =
        MakeCompiledModelSource(*options, std::move(settings));

    // Rows go to the output as they are calculated, so memory stays the same for any
    // number of points.
    const CsvNumberForm form =
        options->TableFormat ? CsvNumberForm::Table : CsvNumberForm::FullPrecision;
    TCsvRowStream rows(
        dataset.CalcData, 0, [&](const std::string& text) { output->Write(text); }, form);
    dataset.CalcData.SetRowSink(book ? &book->Rows() : static_cast<TCalculationRowSink*>(&rows));
    auto failure = [&]() -> const std::string* {
        if (book) return book->Failed() ? &book->FailureText() : nullptr;
        return output->Failed() ? &output->FailureText() : nullptr;
    };

    // Ctrl+C or SIGTERM ends the run as aborted: the rows so far are kept as a partial
    // result and the previous file stays.
    const std::atomic<bool>& interrupted = InstallAbortOnInterrupt();
    TTimeCourseOutcome outcome;
    {
        TProgressBar bar(
            !options->Quiet, [&] { return book ? book->LastTime() : rows.LastTime(); },
            conditions.EndTime);
        std::function<void(int)> show = bar.Hook();
        outcome = RunTimeCourse(dataset, conditions, compiled.get(), [&](int percent) {
            if (const std::string* text = failure()) throw AbortError(*text);
            if (interrupted) throw AbortError("Calculation has been aborted !!");
            if (show) show(percent);
        });
    }
    dataset.CalcData.SetRowSink(nullptr);
    if (!outcome.Ran) return 2;
    if (!book) rows.Finish();

    const bool completed = outcome.Status == CalcStatusKind::Completed;
    // A table file is in place (flushed to disk) before a build goes on after the run: that
    // flush would otherwise wait for the files the build writes meanwhile. It is announced
    // last, as always.
    const bool announce = completed && (book || !output->ToStandardOutput());
    auto finish = [&] {
        return book ? book->Finish(completed, false) : output->Finish(completed, false);
    };
    // The outcome is told only of a result that went out: a completed run whose output
    // cannot be written (a full disk, a closed pipe), or one stopped because of that, ends
    // with the reason alone, never with "Calculation has completed." or an abort.
    bool finished = !completed || finish();
    if (finished && !failure()) std::cerr << outcome.Text << "\n";
    if (!completed) finished = finish();
    // A build beside the run has its outcome only now; one still running goes on after the
    // run in a process of its own (or stops when the cache cannot keep its result).
    if (compiled) compiled->EndBuild();
    if (!finished) return 2;
    const TCompileReport compile = compiled ? compiled->LastCompile() : outcome.Compile;
    if (compile.Detached)
        std::cerr << "Compile: not ready before the run ended (it ran interpreted); it goes on "
                     "in the background for the next run\n";
    else if (compile.Pending || compile.Stopped)
        std::cerr << "Compile: not ready before the run ended; it ran interpreted\n";
    else if (!outcome.Compile.Failed())
        ReportFailure(compile);
    if (compile.Attempted && compile.Built)
        std::cerr << "Compile time: " << FormatFixed(compile.Milliseconds / 1000.0, 3) << " sec"
                  << (compile.CompilerRuns == 0 ? " (from the cache)" : "") << "\n";
    std::cerr << "Calculation time: " << FormatFixed(outcome.CalcTime / 1000.0, 3) << " sec\n";
    if (announce)
        std::cerr << "Results written to " << (book ? book->Path() : output->Path()) << "\n";
    return completed ? 0 : 1;
}

int EquationsCommand(const Arguments& args) {
    if (WantsHelp(args)) return ShowHelp(EquationsHelp);
    bool expanded = false, byStep = false;
    Arguments rest;
    for (const std::string& a : args) {
        if (a == "--expanded")
            expanded = true;
        else if (a == "--by-step")
            byStep = true;
        else
            rest.push_back(a);
    }
    auto options = ParseRunOptions(rest, EquationsHelp);
    if (!options) return 2;
    if (expanded && byStep) {
        std::cerr << "kinorax-cli: --by-step and --expanded exclude each other\n";
        return ShowUsage(EquationsHelp);
    }
    std::unique_ptr<TCommandOutput> output =
        TCommandOutput::Open(options->Output, {options->Input}, "equations", OutputFormat::Text);
    if (!output) return 2;
    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    std::string mode = options->SBMLParameters ? *options->SBMLParameters
                                               : SBMLParameterModeFor({}, LoadCliSettings(ui));
    if (!LoadModel(dataset, options->Input, ui, mode)) return 2;
    options->ApplyTo(dataset);
    dataset.NormalizeCompartments();
    if (!dataset.DeriveModel()) return 2;
    dataset.PrepareRunConditions();
    std::string text;
    for (const std::string& line : dataset.MassBalanceView(!expanded))
        text += line + "\n";
    output->Write(text);
    return output->Finish(true, false) ? 0 : 2;
}

} // namespace kr::cli
