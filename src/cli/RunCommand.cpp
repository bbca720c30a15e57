#include "analyses/TimeCourse.h"
#include "cli/Commands.h"
#include "cli/ModelLoading.h"
#include "cli/ProgressBar.h"
#include "cli/RunOptions.h"
#include "cli/WorkbookOutput.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"

#include <iostream>
#include <sstream>

namespace kr::cli {

namespace {

const char* RunUsage =
    "usage: kinorax-cli run FILE.krm|FILE.xml [--end T] [--points N] [--method "
    "Gear|Runge-Kutta|Euler]\n"
    "                       [--max-step H] [--convergence E] [--seed N] [--compile|--interpret]\n"
    "                       [--exact-times] [--table-format] [--quiet] [-o "
    "FILE.csv|FILE.xlsx|FILE.xls]\n"
    "                       [--sbml-parameters incorporate|nonconstant|all]";

} // namespace

int RunCommand(const Arguments& args) {
    auto options = ParseRunOptions(args, RunUsage);
    if (!options) return 2;
    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    std::optional<TCliSettings> settings = LoadCliSettings(ui);
    if (!LoadModel(dataset, options->Input, ui,
                   SBMLParameterModeFor(options->SBMLParameters, settings)))
        return 2;
    if (settings && settings->Options) dataset.Stepping = ParseStepping(settings->Options->Stepping);
    options->ApplyTo(dataset);

    TTimeCourseConditions conditions;
    conditions.EndTime = options->EndTime.value_or(dataset.CalcData.EndTime);
    conditions.PlotPoints = options->PlotPoints.value_or(dataset.CalcData.PlotPoints);
    std::unique_ptr<TCompiledModelSource> compiled =
        MakeCompiledModelSource(*options, std::move(settings));

    TTimeCourseOutcome outcome;
    {
        TProgressBar bar(!options->Quiet);
        outcome = RunTimeCourse(dataset, conditions, compiled.get(), bar.Hook());
    }
    if (!outcome.Ran) return 2;

    const CsvNumberForm form =
        options->TableFormat ? CsvNumberForm::Table : CsvNumberForm::FullPrecision;
    bool written = false;
    if (options->Output.empty() || options->Output == "-") {
        WriteCalculationCsv(dataset.CalcData, 0, std::cout, form);
    } else if (WriteWorkbookOutput(dataset.CalcData, options->Output, written)) {
        if (!written) return 2;
    } else {
        // Written whole and renamed into place, so a failed write keeps an older file.
        std::ostringstream text;
        WriteCalculationCsv(dataset.CalcData, 0, text, form);
        try {
            WriteFileAtomically(options->Output, text.str());
        } catch (const Error& e) {
            std::cerr << "kinorax-cli: " << e.what() << "\n";
            return 2;
        }
    }
    std::cerr << outcome.Text << "\n"
              << "Calculation time: " << FormatFixed(outcome.CalcTime / 1000.0, 3) << " sec\n";
    if (!options->Output.empty() && options->Output != "-")
        std::cerr << "Results written to " << options->Output << "\n";
    return outcome.Status == CalcStatusKind::Completed ? 0 : 1;
}

int EquationsCommand(const Arguments& args) {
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
    auto options =
        ParseRunOptions(rest, "usage: kinorax-cli equations FILE.krm [--by-step|--expanded]");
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
