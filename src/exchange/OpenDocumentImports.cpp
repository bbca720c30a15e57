// The imports of the open document: a version-1 document or an SBML model becomes a new
// unnamed scheme. They live with the importers, which read through the document layer.
#include "document/OpenDocument.h"
#include "exchange/SBMLImport.h"
#include "exchange/Version1Import.h"

namespace kr {

namespace fs = std::filesystem;

bool TOpenDocument::ImportVersion1(const fs::path& path) {
    Reset();
    TDocumentContext context{ui_, libraries_};
    TNumericalSettings numerical = numerical_;
    const bool ok = ImportVersion1Document(scheme_, path, context, &numerical);
    if (ok) {
        numerical_ = numerical;
        // An unnamed document whose one layer reads "Layer 1" again.
        if (!scheme_.Layers.empty()) scheme_.Layers.front()->Name = "Layer 1";
        modified_ = true;
    }
    layerCounter_ = static_cast<int>(scheme_.Layers.size());
    RefreshTitle();
    return ok;
}

bool TOpenDocument::ImportSBML(const fs::path& path, SBMLParameterMode start,
                               TSBMLInformation& information, TRandomGenerator& random) {
    // The scheme is built aside, so that a failed import leaves the open one as it was.
    TReactionScheme imported;
    return TakeImported(imported, kr::ImportSBML(path, start, imported, information, random),
                        information);
}

bool TOpenDocument::ImportSBMLText(const std::string& text, const std::string& fileName,
                                   SBMLParameterMode start, TSBMLInformation& information,
                                   TRandomGenerator& random) {
    TReactionScheme imported;
    return TakeImported(imported,
                        kr::ImportSBMLText(text, fileName, start, imported, information, random),
                        information);
}

bool TOpenDocument::TakeImported(TReactionScheme& imported, const TSBMLImportResult& result,
                                 const TSBMLInformation& information) {
    if (!result.Ok || imported.Layers.empty()) {
        lastImportFailure_ = SBMLImportFailureMessage(result, information);
        return false;
    }
    lastImportFailure_.clear();
    Reset();
    scheme_ = std::move(imported);
    layerCounter_ = static_cast<int>(scheme_.Layers.size());
    importCaption_ = result.Caption;
    // The imported scheme exists nowhere as a document yet.
    modified_ = true;
    return true;
}

std::string SBMLImportFailureMessage(const TSBMLImportResult& result,
                                     const TSBMLInformation& information) {
    std::string text =
        "\r\nThe SBML document cannot be imported: " +
        (result.ShortError.empty() ? std::string("Critical Error.") : result.ShortError) + "\t";
    if (const std::string reason = information.LastError(); !reason.empty())
        text += "\r\n" + reason + "\t";
    return text + SBMLSchemeKeptText();
}

const std::string& SBMLSchemeKeptText() {
    static const std::string text = "\r\nThe open reaction scheme is kept.\t";
    return text;
}

} // namespace kr
