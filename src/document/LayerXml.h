#pragma once

#include "document/DetachSymbols.h"
#include "document/LibraryDefinitions.h"
#include "model/ReactionScheme.h"
#include "platform/Interaction.h"
#include "platform/XmlLayout.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace kr {

inline constexpr const char* DocumentRootName = "WinKINO-RAX_Document";

// The root element of a parsed document; raises Error when it is not ours.
pugi::xml_node DocumentRoot(const TXmlInput& input);

struct TStoredLayer {
    std::string Name;
    pugi::xml_node Element;
};

// The stored layers in order (legacy documents call them networks). Raises Error when the
// document has no layer list or its count is not an integer. Other elements in the list
// are skipped, each named in `skipped` when given.
std::vector<TStoredLayer> StoredLayers(const pugi::xml_node& root,
                                       std::vector<std::string>* skipped = nullptr);

// Assigns SymbolIDs 1..n to the reactant-family and n+1..n+m to the reaction-family
// symbols of `layer` and writes them as SymbolData children of `layerData`.
void WriteLayer(const TReactionScheme& scheme, TLayer& layer, pugi::xml_node layerData);

// True when the scheme has at least one "Compartment" symbol (Compartment elements are
// written only then).
bool SchemeHasCompartment(const TReactionScheme& scheme);

enum class LayerReadPurpose {
    Load,  // a document read into an empty scheme
    Merge, // a document merged into the open scheme
    Paste, // the clipboard document pasted into a layer
    // An undo snapshot read back into its layer: names and positions as stored, and no
    // load check (the snapshot was taken from this program's own scheme).
    Restore,
};

struct TLayerReadContext {
    TReactionScheme& Scheme;
    Interaction& UI;
    const TLibraryDefinitions* Libraries = nullptr;
    TTimeStampSource* TimeStamps = nullptr; // null: the system clock
    bool ConvertLegacyNames = false;
    LayerReadPurpose Purpose = LayerReadPurpose::Load;
    // Paste only: stored positions are relative to this point; a grid size above 0 snaps.
    int PasteX = 0;
    int PasteY = 0;
    int GridSize = 0;
    // When given: one line per stored connection that names no symbol of the layer.
    std::vector<std::string>* Dropped = nullptr;
};

// Reads the SymbolData children of `layerData` into `layer`, resolving connections among
// the symbols read. For a load or a merge, symbols whose stored definition differs from
// their library's are offered for detaching; a refusal clears the layer. Returns the
// symbols read (empty after a refusal). Raises Error on malformed content; the symbols
// appended so far stay in the layer.
std::vector<TSymbol*> ReadLayer(const pugi::xml_node& layerData, TLayer& layer,
                                const TLayerReadContext& context);

// The definitions differ as the load check compares them: slot and parameter counts,
// equation texts and, for events, the trigger flags.
bool DefinitionDiffers(const TMathematicalEquation& symbol, const pugi::xml_node& stored,
                       const pugi::xml_node& library);

// The question asked when a stored definition of `symbolType` differs from the library.
std::string DefinitionChangedQuestion(const std::string& symbolType);

} // namespace kr
