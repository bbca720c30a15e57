#pragma once

#include "document/Document.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kr {

// SymbolID every reactant of the layer holds during a copy or a paste, so that stored
// references resolve only among the copied or pasted symbols.
inline constexpr int ProvisionalSymbolID = -2147483647;

// Copy: writes the selected symbols of `layer` to the clipboard document (one layer
// "Clipboard"), positioned relative to the selected symbol with the smallest Left.
// Connections to symbols outside the selection are written as SymbolID 0.
bool WriteClipboard(TReactionScheme& scheme, TLayer& layer, const std::vector<TSymbol*>& selection,
                    const std::filesystem::path& path, Interaction& ui);

// Paste: reads the clipboard document into `layer` around the paste point (x, y); a grid
// size above 0 snaps positions. Pasted symbols get unique names. Returns the pasted
// symbols; on failure the user is told, the pasted part is removed and nothing returned.
std::optional<std::vector<TSymbol*>> ReadClipboard(TReactionScheme& scheme, TLayer& layer,
                                                   const std::filesystem::path& path, int x, int y,
                                                   int gridSize, const TDocumentContext& context);

// True when the clipboard document holds a symbol of `symbolType`; raises Error when it
// cannot be read.
bool ClipboardHoldsSymbolType(const std::filesystem::path& path, const std::string& symbolType);

} // namespace kr
