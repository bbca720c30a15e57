/*
 * Runs import-sbml: it reads an input path, an optional -o output and an optional
 * --sbml-parameters mode, opens the output, imports the SBML model into a reaction scheme and
 * writes it as a document. Argument errors print a message and the usage line and return 2, as do
 * an output that cannot be opened, a failed import and a failed finish. Without the option, the
 * mode comes from the CLI settings.
 */
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/ConsoleInteraction.h"
#include "cli/Help.h"
#include "cli/ModelLoading.h"
#include "cli/RunOptions.h"
#include "document/Document.h"
#include "exchange/SBMLImport.h"
#include "expression/RandomGenerator.h"
#include "platform/NumberFormat.h"

#include <iostream>

namespace kr::cli {

namespace {

// After the message, the usage line of the import-sbml help follows, and the exit code is 2.
int Fail(const std::string& message) {
    std::cerr << "kinorax-cli: " << message << "\n";
    return ShowUsage(ImportSBMLHelp);
}

} // namespace

// Maps the option's words, ignoring case, to the internal mode names: "NonConstant" gives
// "NonConstantParameters". Any other word gives nullopt, which both import-sbml and info report as
// an unknown mode.
std::optional<std::string> SBMLParametersOption(const std::string& text) {
    if (EqualsIgnoreCase(text, "incorporate")) return "Incorporate";
    if (EqualsIgnoreCase(text, "nonconstant")) return "NonConstantParameters";
    if (EqualsIgnoreCase(text, "all")) return "AllParameters";
    return std::nullopt;
}

int ImportSBMLCommand(const Arguments& args) {
    if (WantsHelp(args)) return ShowHelp(ImportSBMLHelp);
    std::string input, output;
    std::optional<std::string> mode;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--sbml-parameters") {
            if (i + 1 >= args.size()) return Fail("option " + a + " needs a value");
            const std::string& value = args[++i];
            if (a == "-o") {
                output = value;
            } else if (auto known = SBMLParametersOption(value)) {
                mode = *known;
            } else {
                return Fail("unknown SBML parameter mode '" + value +
                            "' (incorporate, nonconstant or all)");
            }
        } else if (!a.empty() && a[0] == '-') {
            return Fail("unknown option " + a);
        } else if (input.empty()) {
            input = a;
        } else {
            return Fail("more than one input file");
        }
    }
    if (input.empty()) return Fail("no input file");
    std::unique_ptr<TCommandOutput> out =
        TCommandOutput::Open(output, {input}, "import", OutputFormat::Document);
    // The output is opened before the import, so an unusable output ends with 2 before the model
    // is read.
    if (!out) return 2;

    TConsoleInteraction ui;
    // The settings are loaded only when --sbml-parameters was not given.
    if (!mode) mode = SBMLParameterModeFor({}, LoadCliSettings(ui));
    TReactionScheme scheme;
    if (!ImportSBMLScheme(scheme, input, *mode, true)) return 2;
    // The values of a new scheme, which the desktop program's import gives too.
    const TNumericalSettings numerical{};
    out->Write(FormatDocument(scheme, numerical, ui));
    return out->Finish(true, false) ? 0 : 2;
}

} // namespace kr::cli
