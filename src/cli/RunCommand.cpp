#include "analyses/TimeCourse.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/ModelLoading.h"
#include "cli/ProgressBar.h"
#include "cli/RunOptions.h"
#include "cli/RunOutput.h"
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
    // The output is checked before anything is loaded or calculated; a workbook is
    // written whole from the calculation data after the run.
    const bool workbook = IsWorkbookPath(options->Output);
    std::unique_ptr<TRunOutput> output =
        TRunOutput::Open(workbook ? std::string() : options->Output, options->Input);
    if (!output) return 2;

    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    std::optional<TCliSettings> settings = LoadCliSettings(ui);
    if (!LoadModel(dataset, options->Input, ui,
                   SBMLParameterModeFor(options->SBMLParameters, settings)))
        return 2;
    TTimeCourseConditions conditions;
    conditions.EndTime = options->EndTime.value_or(dataset.CalcData.EndTime);
    conditions.PlotPoints = options->PlotPoints.value_or(dataset.CalcData.PlotPoints);
    if (!ApplyNumericalOptions(*options, settings, dataset, conditions.EndTime)) return 2;
    std::unique_ptr<TCompiledModelSource> compiled =
        MakeCompiledModelSource(*options, std::move(settings));

    // Rows go to the output as they are calculated, so memory stays the same for any
    // number of points.
    const CsvNumberForm form =
        options->TableFormat ? CsvNumberForm::Table : CsvNumberForm::FullPrecision;
    TCsvRowStream rows(
        dataset.CalcData, 0, [&](const std::string& text) { output->Write(text); }, form);
    if (!workbook) dataset.CalcData.SetRowSink(&rows);

    TTimeCourseOutcome outcome;
    {
        TProgressBar bar(
            !options->Quiet, [&] { return rows.LastTime(); }, conditions.EndTime);
        std::function<void(int)> show = bar.Hook();
        outcome = RunTimeCourse(dataset, conditions, compiled.get(), [&](int percent) {
            if (output->Failed()) throw AbortError(output->FailureText());
            if (show) show(percent);
        });
    }
    if (!workbook) dataset.CalcData.SetRowSink(nullptr);
    if (!outcome.Ran) return 2;
    if (!workbook) rows.Finish();

    const bool completed = outcome.Status == CalcStatusKind::Completed;
    std::cerr << outcome.Text << "\n";
    if (outcome.Compile.Attempted && outcome.Compile.Built)
        std::cerr << "Compile time: " << FormatFixed(outcome.Compile.Milliseconds / 1000.0, 3)
                  << " sec\n";
    std::cerr << "Calculation time: " << FormatFixed(outcome.CalcTime / 1000.0, 3) << " sec\n";
    if (workbook) {
        bool written = false;
        WriteWorkbookOutput(dataset.CalcData, options->Output, written);
        if (!written) return 2;
    } else if (!output->Finish(completed)) {
        return 2;
    }
    return completed ? 0 : 1;
}

int EquationsCommand(const Arguments& args) {
    if (WantsHelp(args)) return ShowHelp(EquationsHelp);
    bool expanded = false;
    Arguments rest;
    for (const std::string& a : args) {
        if (a == "--expanded")
            expanded = true;
        else if (a == "--by-step")
            expanded = false;
        else
            rest.push_back(a);
    }
    auto options = ParseRunOptions(rest, EquationsHelp);
    if (!options) return 2;
    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    std::string mode = options->SBMLParameters ? *options->SBMLParameters
                                               : SBMLParameterModeFor({}, LoadCliSettings(ui));
    if (!LoadModel(dataset, options->Input, ui, mode)) return 2;
    options->ApplyTo(dataset);
    dataset.NormalizeCompartments();
    if (!dataset.DeriveModel()) return 2;
    dataset.PrepareRunConditions();
    for (const std::string& line : dataset.MassBalanceView(!expanded))
        std::cout << line << "\n";
    return 0;
}

} // namespace kr::cli
