#include "cli/ModelLoading.h"

#include "document/Document.h"
#include "exchange/SBMLImport.h"
#include "expression/RandomGenerator.h"
#include "model/Layer.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

namespace kr::cli {

bool HasSBMLExtension(const std::string& path) {
    std::string extension = ToLowerAscii(std::filesystem::path(path).extension().string());
    return extension == ".xml" || extension == ".sbml";
}

bool ImportSBMLScheme(TReactionScheme& scheme, const std::string& path, const std::string& mode,
                      bool allLines) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::cerr << "kinorax-cli: cannot open '" << path << "'\n";
        return false;
    }
    TSBMLInformation information;
    // A fixed seed keeps the names of imported stoichiometries the same from run to run.
    TRandomGenerator random(1);
    SBMLParameterMode start =
        SBMLParameterModeFromText(mode).value_or(SBMLParameterMode::Incorporate);
    TSBMLImportResult result = ImportSBML(path, start, scheme, information, random);
    // The red line that says why a failed import stopped ends the output (below), once: in a
    // long import it would stand far above, among the notes.
    const TSBMLInformationLine* reason = nullptr;
    if (!result.Ok)
        for (const TSBMLInformationLine& line : information.Lines())
            if (line.Kind == SBMLLineKind::Error) reason = &line;
    for (const TSBMLInformationLine& line : information.Lines()) {
        if (&line == reason) continue;
        bool shown = allLines || !result.Ok || line.Kind == SBMLLineKind::Warning ||
                     line.Kind == SBMLLineKind::Error;
        if (!shown || (line.Kind == SBMLLineKind::Note && line.Text.empty())) continue;
        // Messages that name their kind themselves ("Error: ...") are not prefixed again.
        const std::string kind = std::string(SBMLLineKindName(line.Kind)) + ": ";
        const bool named =
            line.Text.size() >= kind.size() &&
            std::equal(kind.begin(), kind.end(), line.Text.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            });
        std::cerr << (named ? "" : kind) << line.Text << "\n";
    }
    if (!result.Ok) {
        std::cerr << "kinorax-cli: SBML import failed: " << result.ShortError
                  << (reason ? " " + reason->Text : std::string()) << "\n";
        return false;
    }
    return true;
}

bool LoadModel(TConfigurationDataset& dataset, const std::string& path, TConsoleInteraction& ui,
               const std::string& sbmlParameters, bool legacyNames) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::cerr << "kinorax-cli: cannot open '" << path << "': "
                  << (std::filesystem::exists(path, ec) ? "it is not a regular file"
                                                        : "No such file or directory")
                  << "\n";
        return false;
    }
    if (HasSBMLExtension(path)) {
        if (!ImportSBMLScheme(dataset.Scheme, path, sbmlParameters, false)) return false;
        // An imported model runs with the values of a new scheme, as in the desktop program.
        dataset.Numerical = TNumericalSettings{};
        return true;
    }
    if (!HasDocumentExtension(path)) {
        ui.error("\r\nThis document is not a WinKINO-RAX document.\t");
        return false;
    }
    // A failed read is told by its reason alone, not also by the general "File I/O Error"
    // line the desktop program shows in its message box.
    THeldErrors held(ui);
    TDocumentContext context{held};
    context.ConvertLegacyNames = legacyNames;
    TDocumentReadResult result = ReadDocument(dataset.Scheme, path, context);
    if (!result.Ok && !result.Cause.empty()) {
        std::cerr << "kinorax-cli: " << result.Cause << "\n";
        return false;
    }
    held.Show();
    if (!result.Ok) return false;
    // The desktop program goes on without a layer it could not read; a batch run must
    // not calculate a different model than the document holds.
    for (const std::string& failure : result.LayerFailures)
        std::cerr << "kinorax-cli: " << path << ": " << failure << "\n";
    if (!result.LayerFailures.empty()) return false;
    dataset.Numerical = result.Numerical;
    return true;
}

bool RefuseNonFiniteValues(const TReactionScheme& scheme, const std::string& path) {
    std::vector<std::string> refused;
    for (const TKineticVariable& global : scheme.GlobalParameters)
        if (IsNonFiniteText(global.Value))
            refused.push_back("the global kinetic parameter " + global.Name + " is \"" +
                              global.Value + "\", not a finite number");
    for (const auto& layer : scheme.Layers) {
        auto check = [&](const TSymbol& symbol) {
            for (const TKineticVariable& parameter : symbol.LocalParameters)
                if (IsNonFiniteText(parameter.Value))
                    refused.push_back("[" + symbol.SymbolName + "] " + parameter.Name + " is \"" +
                                      parameter.Value + "\", not a finite number");
        };
        for (const auto& reactant : layer->Reactants)
            if (reactant->symbolClass() != SymbolClass::Shortcut) check(*reactant);
        for (const auto& reaction : layer->Reactions)
            check(*reaction);
    }
    for (const std::string& reason : refused)
        std::cerr << "kinorax-cli: " << path << ": " << reason << "\n";
    return refused.empty();
}

} // namespace kr::cli
