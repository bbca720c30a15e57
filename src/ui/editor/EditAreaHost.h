#pragma once

#include "model/ReactionScheme.h"

#include <QPoint>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace kr {

class Interaction;
class TLibraries;
class TEditAreaFrame;
class TConnectionProtocol;

// The copy geometry of the last Copy or Cut, shared by every edit area: each copied
// symbol's offset from the copy anchor (the one with the smallest Left) and its size.
struct TCopyGeometry {
    struct Item {
        QPoint Offset;
        int Size = 50;
    };
    std::vector<Item> Items;
    int AnchorSize = 50;
    int TopSize = 50;
    int AnchorToTop = 0;
};

// What an edit area needs from the window that holds it.
class TEditAreaHost {
public:
    virtual ~TEditAreaHost() = default;

    virtual TReactionScheme& Scheme() = 0;
    virtual Interaction& UI() = 0;
    virtual const TLibraries& Libraries() const = 0;
    virtual std::filesystem::path ClipboardPath() const = 0;
    // Records an undo snapshot of the scheme as it is now and marks the document modified.
    virtual void TakeSnapshot() = 0;
    // The document changed without a snapshot (after the snapshot was already taken).
    virtual void MarkModified() = 0;
    // Symbols were created, deleted or pasted: rebuild the explorer, re-evaluate commands.
    virtual void SymbolsChanged() = 0;
    // The selected symbol changed (null: none or a multiple selection).
    virtual void SelectionChanged(TSymbol* symbol) = 0;
    virtual void ShowStatus(const QString& text) = 0;
    // Validates a pending property edit; false stops the command.
    virtual bool CommandGuard() = 0;
    virtual bool SymbolHintEnabled() const = 0;
    // The number of symbols to place at once ("Input Number of Symbols"); none on Cancel.
    virtual std::optional<int> AskNumberOfSymbols(QPoint globalPosition) = 0;
    virtual void ShowContextMenu(TEditAreaFrame& area, QPoint globalPosition) = 0;
    // Shortcut highlighting spans every layer; the host restores the tabs when it ends.
    virtual void EndShortcutHighlight() = 0;
    virtual bool ShortcutsHighlighted() const = 0;
    // Paste mode and the copy geometry are shared by every edit area.
    virtual TCopyGeometry& CopyGeometry() = 0;
    virtual bool& PasteMode() = 0;
    // The two-click connection protocol (one pending click across every layer).
    virtual TConnectionProtocol& Connections() = 0;
};

} // namespace kr
