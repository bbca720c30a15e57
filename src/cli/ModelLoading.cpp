#include "cli/ModelLoading.h"

#include "document/Document.h"

#include <filesystem>
#include <iostream>

namespace kr::cli {

bool LoadModel(TConfigurationDataset& dataset, const std::string& path, TConsoleInteraction& ui) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::cerr << "kinorax-cli: cannot open '" << path << "'\n";
        return false;
    }
    if (!HasDocumentExtension(path)) {
        ui.error("\r\nThis document is not a WinKINO-RAX document.\t");
        return false;
    }
    TDocumentContext context{ui};
    TDocumentReadResult result = ReadDocument(dataset.Scheme, path, context);
    if (!result.Ok) return false;
    dataset.Numerical = result.Numerical;
    return true;
}

} // namespace kr::cli
