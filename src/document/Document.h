#pragma once

#include "document/DetachSymbols.h"
#include "document/LibraryDefinitions.h"
#include "model/ReactionScheme.h"
#include "platform/Interaction.h"
#include "settings/NumericalSettings.h"

#include <pugixml.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace kr {

// What reading and merging need besides the scheme.
struct TDocumentContext {
    Interaction& UI;                                // failure messages and the load check question
    const TLibraryDefinitions* Libraries = nullptr; // null: no kinds from libraries, no load check
    TTimeStampSource* TimeStamps = nullptr;         // null: the system clock
    bool ConvertLegacyNames = false;                // the legacy-names import
};

struct TDocumentReadResult {
    bool Ok = false;
    bool ReadOnly = false;        // the file is not writable; Save turns into Save As
    TNumericalSettings Numerical; // the document's numerical-calculation values
    std::string Cause;            // why reading failed (the user sees the fixed message)
    // Layers that could not be read and were left empty: "layer 2 'Name': why" each.
    std::vector<std::string> LayerFailures;
    // What the reader left out of a readable document (elements of the layer list that are
    // no layers, connections to no symbol); the user is told them in one message.
    std::vector<std::string> Warnings;
};

// The numerical values a document without them reads as.
TNumericalSettings DocumentDefaultNumericalSettings();

// Builds the whole document tree. SymbolIDs are reassigned layer by layer. A layer that
// fails is reported (SaveEditArea) and the write continues.
void BuildDocument(pugi::xml_document& document, TReactionScheme& scheme,
                   const TNumericalSettings& numerical, Interaction& ui);
std::string FormatDocument(TReactionScheme& scheme, const TNumericalSettings& numerical,
                           Interaction& ui);

// Save and Save As. On failure the user is told, the previous file stays as it was and
// false is returned.
bool WriteDocument(TReactionScheme& scheme, const TNumericalSettings& numerical,
                   const std::filesystem::path& path, Interaction& ui);
// The autosave document; a scheme without symbols is not written (returns false).
bool WriteAutosave(TReactionScheme& scheme, const TNumericalSettings& numerical,
                   const std::filesystem::path& path, Interaction& ui);

// Reads a document into `scheme`, which is reset first. A layer that fails is reported
// (LoadEditArea) and left empty; any other failure is reported and leaves a new scheme
// with one empty layer "Layer 1".
TDocumentReadResult ReadDocument(TReactionScheme& scheme, const std::filesystem::path& path,
                                 const TDocumentContext& context);
TDocumentReadResult ReadDocumentText(TReactionScheme& scheme, std::string text,
                                     const TDocumentContext& context);

// Appends the layers of a document to the open scheme, merging same-named reactants.
// A layer that fails is reported (MergeEditArea) and left empty. Any other failure is
// reported and the scheme is left as it was before the merge.
bool MergeDocument(TReactionScheme& scheme, const std::filesystem::path& path,
                   const TDocumentContext& context);

// True when the path ends in ".krm", ignoring case.
bool HasDocumentExtension(const std::filesystem::path& path);

// Global kinetic parameters: writing and reading their list element.
void WriteGlobalParameters(const TReactionScheme& scheme, pugi::xml_node root);
void ReadGlobalParameters(TReactionScheme& scheme, const pugi::xml_node& root);

} // namespace kr
