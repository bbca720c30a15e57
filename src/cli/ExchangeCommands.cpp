// export-sbml, export-octave and import-v1.
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/ConsoleInteraction.h"
#include "cli/ModelLoading.h"
#include "cli/RunOptions.h"
#include "document/Document.h"
#include "exchange/OctaveExport.h"
#include "exchange/SBMLExport.h"
#include "exchange/Version1Import.h"

#include <iostream>

namespace kr::cli {

namespace {

// Each usage text goes to ParseRunOptions for its own errors and to UsageError for the checks made
// here.
const char* ExportSBMLUsage = "usage: kinorax-cli export-sbml FILE.krm|MODEL.xml -o OUT.xml "
                              "[--sbml-parameters incorporate|nonconstant|all]";
const char* ExportOctaveUsage =
    "usage: kinorax-cli export-octave FILE.krm|MODEL.xml -o NAME.m [--end T] [--points N]\n"
    "                                 [--sbml-parameters incorporate|nonconstant|all]";
const char* ImportV1Usage = "usage: kinorax-cli import-v1 FILE.krw [-o FILE.krm]";

// Every usage error of these commands ends with exit code 2.
int UsageError(const std::string& message, const char* usage) {
    std::cerr << "kinorax-cli: " << message << "\n" << usage << "\n";
    return 2;
}

// Lines with empty text are skipped. Each other line goes to standard error with its kind's name
// in front.
void PrintInformation(const TSBMLInformation& information) {
    for (const TSBMLInformationLine& line : information.Lines())
        if (!line.Text.empty())
            std::cerr << SBMLLineKindName(line.Kind) << ": " << line.Text << "\n";
}

} // namespace

int ExportSBMLCommand(const Arguments& args) {
    auto options = ParseRunOptions(args, ExportSBMLUsage);
    if (!options) return 2;
    // SBML is only written to a named file, so an empty output or "-" is refused.
    if (options->Output.empty() || options->Output == "-")
        return UsageError("export-sbml needs an output file (-o OUT.xml)", ExportSBMLUsage);
    // The output path is checked against the input before the model is loaded, so a refused output
    // costs no loading and returns 2.
    if (!TCommandOutput::Accepts(options->Output, {options->Input}, OutputFormat::SBML)) return 2;
    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    // The SBML parameter mode comes from SBMLParameterModeFor, given the --sbml-parameters value
    // and the loaded CLI settings.
    if (!LoadModel(dataset, options->Input, ui,
                   SBMLParameterModeFor(options->SBMLParameters, LoadCliSettings(ui))))
        return 2;
    TSBMLInformation information;
    SBMLExportStatus status = ExportSBML(dataset, options->Output, information);
    // The information lines are printed whatever the status, so the reasons for a refusal come
    // before the exit code.
    PrintInformation(information);
    // A scheme the format cannot hold is the calculation's refusal (1); a file that cannot be
    // written is an input/output failure (2), as in every other command.
    if (status == SBMLExportStatus::NotWritten) return 2;
    if (status != SBMLExportStatus::Written) return 1;
    std::cerr << "SBML written to " << options->Output << "\n";
    return 0;
}

int ExportOctaveCommand(const Arguments& args) {
    auto options = ParseRunOptions(args, ExportOctaveUsage);
    if (!options) return 2;
    if (options->Output.empty() || options->Output == "-")
        return UsageError("export-octave needs an output file (-o NAME.m)", ExportOctaveUsage);
    // Both scripts, under the names they are written to, are checked before anything is
    // done (the name given may hold characters a script name cannot).
    const TOctaveScriptPaths paths = OctaveScriptPaths(options->Output);
    if (!TCommandOutput::Accepts(options->Output, {options->Input}, OutputFormat::Octave) ||
        !TCommandOutput::Accepts(paths.Main, {options->Input}, OutputFormat::Octave) ||
        !TCommandOutput::Accepts(paths.Function, {options->Input}, OutputFormat::Octave))
        return 2;
    TConsoleInteraction ui;
    TConfigurationDataset dataset(ui);
    if (!LoadModel(dataset, options->Input, ui,
                   SBMLParameterModeFor(options->SBMLParameters, LoadCliSettings(ui))))
        return 2;
    // The run options are applied to the dataset before the end time and points are read.
    options->ApplyTo(dataset);
    // Without --end, the dataset's end time is used, after ApplyTo. The number of points works the
    // same way without --points.
    const double endTime = options->EndTime.value_or(dataset.CalcData.EndTime);
    const int points = options->PlotPoints.value_or(dataset.CalcData.PlotPoints);
    TOctaveExportResult result = ExportOctave(dataset, options->Output, endTime, points);
    if (result.Status != OctaveExportStatus::Written) {
        if (!result.Error.empty()) std::cerr << "kinorax-cli: " << result.Error << "\n";
        // NotWritten gives 2; any other status that is not Written gives 1, as in export-sbml.
        return result.Status == OctaveExportStatus::NotWritten ? 2 : 1;
    }
    std::cerr << "Scripts written to " << result.MainPath.string() << " and "
              << result.FunctionPath.string() << "\n";
    return 0;
}

int ImportV1Command(const Arguments& args) {
    std::string input, output;
    // Only -o takes a value. Any other argument starting with '-', a lone "-" included, is an
    // unknown option, and only one input is allowed.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) return UsageError("option -o needs a value", ImportV1Usage);
            output = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return UsageError("unknown option " + args[i], ImportV1Usage);
        } else if (input.empty()) {
            input = args[i];
        } else {
            return UsageError("more than one input file", ImportV1Usage);
        }
    }
    if (input.empty()) return UsageError("no input file", ImportV1Usage);
    // The output is opened before the import, so an output that cannot be used ends with 2 before
    // the version-1 file is read.
    std::unique_ptr<TCommandOutput> out =
        TCommandOutput::Open(output, {input}, "import", OutputFormat::Document);
    if (!out) return 2;
    TConsoleInteraction ui;
    TReactionScheme scheme;
    std::string cause;
    // A failure with its reason is told by the reason alone (see LoadModel).
    THeldErrors held(ui);
    const bool imported = ImportVersion1Document(scheme, input, {held}, nullptr, &cause);
    // Held messages are shown after a success, or after a failure that gave no cause. When there
    // is a cause, only the cause line below is printed.
    if (imported || cause.empty()) held.Show();
    if (!imported) {
        if (!cause.empty()) std::cerr << "kinorax-cli: " << input << ": " << cause << "\n";
        return 2;
    }
    // The imported document gets DocumentDefaultNumericalSettings; import-sbml uses
    // value-initialized settings instead.
    const TNumericalSettings numerical = DocumentDefaultNumericalSettings();
    out->Write(FormatDocument(scheme, numerical, ui));
    // If Finish reports failure, the exit code is 2, as for any output that cannot be written.
    return out->Finish(true, false) ? 0 : 2;
}

} // namespace kr::cli
