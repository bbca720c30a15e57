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
    Reset();
    TSBMLImportResult result = kr::ImportSBML(path, start, scheme_, information, random);
    if (!result.Ok || scheme_.Layers.empty()) {
        ResetState();
        AppendLayer();
        RefreshTitle();
        return false;
    }
    layerCounter_ = static_cast<int>(scheme_.Layers.size());
    importCaption_ = result.Caption;
    // The imported scheme exists nowhere as a document yet.
    modified_ = true;
    return true;
}

} // namespace kr
