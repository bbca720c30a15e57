#pragma once

#include "document/LibraryDefinitions.h"
#include "model/ReactionScheme.h"
#include "platform/Interaction.h"

#include <string>
#include <vector>

namespace kr {

namespace messages {
inline constexpr const char* SaveUndoInformationFailed =
    "\r\nFile I/O Error in SaveUndoOnlyInfomation.";
inline constexpr const char* LoadSelectionsFailed = "\r\nFile I/O Error in LoadSelections.";
} // namespace messages

// What the editor shows besides the scheme: the current layer and its selection.
struct TEditorView {
    // 0-based index of the current layer; -1 when there is none (or, after a restore,
    // when the snapshot did not say: keep the current layer).
    int ActivePage = 0;
    // The selection of the current layer in selection order: one symbol (the selected
    // symbol) or the members of a multiple selection. The editor leaves it empty while a
    // connection end is pending and while a single symbol is selected but the selection
    // handle is neither idle nor moving it.
    std::vector<TSymbol*> Selection;
    // After a restore: true when the stored selection had more than one member, so that
    // the editor makes them a multiple selection (as the rubber band does).
    bool MultipleSelection = false;
};

// The result of reading a snapshot back.
struct TRestoredView : TEditorView {
    // The scheme had a different number of layers than the snapshot; layers were added
    // or removed and the editor must rebuild its tabs (normally never: every command that
    // adds, removes or reorders layers clears the history first).
    bool LayersChanged = false;
};

// A snapshot of the drawing: a document of the reaction scheme format holding the layers,
// the current layer, the selection, the four naming counters and the global kinetic
// parameters (not the comments, the symbol hint, the numerical values or the document
// flags). Raises Error when a layer cannot be written; a bad current layer or selection
// is reported (SaveUndoOnlyInfomation) and the snapshot is built without that part.
std::string BuildSnapshot(TReactionScheme& scheme, const TEditorView& view, Interaction& ui);

// Reads a snapshot back into the layers that exist: each layer gets its stored name, is
// cleared and read again. A layer that cannot be read is reported (LoadEditArea) and left
// empty; a selection part that cannot be read is reported (LoadSelections) and no symbol
// is selected. The naming counters and global kinetic parameters come from the snapshot.
// `libraries` decides the kinds and colours of equation-defined symbols (may be null).
TRestoredView RestoreSnapshot(TReactionScheme& scheme, const std::string& snapshot, Interaction& ui,
                              const TLibraryDefinitions* libraries);

// The undo history: up to ten snapshots, oldest first, and the index of the current one
// (-1 when empty). Undo and Redo of the main window are built on it (see TOpenDocument,
// which also marks the document modified and clears the history where needed).
class TUndoBuffer {
public:
    static constexpr int Capacity = 10;

    // Forgets every snapshot; the current index becomes -1.
    void Clear();
    // Drops the snapshots after the current one, appends `snapshot`, drops the oldest
    // beyond the capacity; the new snapshot becomes current.
    void Push(std::string snapshot);
    // Moves one back and returns the snapshot there; null when there is none (the index
    // still moves, as far as -1).
    const std::string* StepBack();
    // Moves one forward and returns that snapshot; null (and no move) at the last one.
    const std::string* StepForward();
    // At the last snapshot: removes it; the new last one becomes current.
    void DropTop();

    int CurrentIndex() const { return current_; }
    int Count() const { return static_cast<int>(snapshots_.size()); }
    bool Empty() const { return snapshots_.empty(); }
    bool AtLast() const { return !snapshots_.empty() && current_ == Count() - 1; }

    // "&Undo" is enabled above the first snapshot, or at the last one (Undo then first
    // records the present state so that it can be redone).
    bool CanUndo() const { return current_ > 0 || AtLast(); }
    // "Red&o" is enabled below the last snapshot.
    bool CanRedo() const { return current_ < Count() - 1; }

private:
    std::vector<std::string> snapshots_;
    int current_ = -1;
};

} // namespace kr
