// The commands of the edit area: copy, cut, paste, delete, select all, align and space.
#include "ui/editor/EditArea.h"

#include "document/Clipboard.h"
#include "document/Libraries.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

// Status text shown while a paste waits for its click.
constexpr const char* CancelHint = "Right click for canceling";

// Exchange sort by a key: every later position whose key is smaller is swapped in.
template <class Key> void ExchangeSort(std::vector<TSymbol*>& list, Key key) {
    // Each outer pass ends with the smallest remaining key at position i, moved there by swaps.
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (key(list[j]) < key(list[i])) std::swap(list[i], list[j]);
}

} // namespace

std::vector<TSymbol*> TEditAreaFrame::CollectSelection() const {
    // The multiple selection, else the single selected symbol, else nothing.
    std::vector<TSymbol*> chosen = multi_.empty() ? std::vector<TSymbol*>{} : multi_;
    if (chosen.empty() && selected_) chosen.push_back(selected_);
    // Reactant-family symbols first, each family in selection order.
    std::stable_partition(chosen.begin(), chosen.end(),
                          [](const TSymbol* s) { return s->family() == SymbolFamily::Reactant; });
    return chosen;
}

void TEditAreaFrame::ComputeCopyGeometry(const std::vector<TSymbol*>& symbols) {
    TCopyGeometry& geometry = host_.CopyGeometry();
    // The geometry is reset first, so an empty list leaves the defaults with no items.
    geometry = {};
    if (symbols.empty()) return;
    // The anchor is the leftmost symbol and top the highest, the first one on ties. With A at
    // (100, 200) size 50 and B at (160, 120) size 40, A is the anchor and B the top, the offsets
    // are (0, 0) and (60, -80), and AnchorToTop is 80.
    const TSymbol* anchor = symbols.front();
    const TSymbol* top = symbols.front();
    for (const TSymbol* s : symbols) {
        if (s->Left < anchor->Left) anchor = s;
        if (s->Top < top->Top) top = s;
    }
    for (const TSymbol* s : symbols)
        geometry.Items.push_back(
            {QPoint(s->Left - anchor->Left, s->Top - anchor->Top), s->SymbolSize});
    geometry.AnchorSize = anchor->SymbolSize;
    geometry.TopSize = top->SymbolSize;
    geometry.AnchorToTop = std::abs(anchor->Top - top->Top);
}

void TEditAreaFrame::CopySelection() {
    const std::vector<TSymbol*> symbols = CollectSelection();
    if (symbols.empty()) return;
    // Copying one symbol reports it to the host as the selection.
    if (symbols.size() == 1) host_.SelectionChanged(symbols.front());
    ComputeCopyGeometry(symbols);
    // No snapshot is taken: copying leaves the document unchanged.
    WriteClipboard(host_.Scheme(), layer_, symbols, host_.ClipboardPath(), host_.UI());
    host_.SymbolsChanged();
}

void TEditAreaFrame::RemoveSymbols(const std::vector<TSymbol*>& symbols) {
    TReactionScheme& scheme = host_.Scheme();
    // LeaveModes clears the selection and pending state before the symbols they point to are
    // destroyed.
    LeaveModes();
    // Sort the symbols by family before any is destroyed: a deleted reaction symbol cannot
    // be asked for its family afterwards. Reactions go first so that their connections are
    // cleared while the reactants they point to still exist.
    std::vector<TSymbol*> reactions, reactants;
    for (TSymbol* s : symbols)
        (s->family() == SymbolFamily::Reaction ? reactions : reactants).push_back(s);
    for (TSymbol* s : reactions) scheme.DeleteSymbol(*s);
    for (TSymbol* s : reactants) scheme.DeleteSymbol(*s);
    // Used globals are recounted once all deletions are done.
    scheme.RecomputeUsedGlobals();
    host_.SymbolsChanged();
    UpdateExtent();
    viewport()->update();
}

void TEditAreaFrame::CutSelection() {
    const std::vector<TSymbol*> symbols = CollectSelection();
    if (symbols.empty()) return;
    // The snapshot precedes removal so undo brings the symbols back, and the clipboard is written
    // while they still exist.
    host_.TakeSnapshot();
    ComputeCopyGeometry(symbols);
    WriteClipboard(host_.Scheme(), layer_, symbols, host_.ClipboardPath(), host_.UI());
    RemoveSymbols(symbols);
}

void TEditAreaFrame::DeleteSelection() {
    const std::vector<TSymbol*> symbols = CollectSelection();
    if (symbols.empty()) return;
    host_.TakeSnapshot();
    RemoveSymbols(symbols);
}

void TEditAreaFrame::StartPaste(QPoint viewPoint) {
    LeaveModes();
    host_.PasteMode() = true;
    // The overlay draws the paste outlines at this point at once, before the pointer moves.
    pointer_ = viewPoint;
    host_.ShowStatus(CancelHint);
    viewport()->update();
}

void TEditAreaFrame::PasteAt(QPoint viewPoint) {
    host_.PasteMode() = false;
    host_.TakeSnapshot();
    // The clipboard's symbols are placed around this layer point; SnapSize is 0 when snapping is
    // off.
    const QPoint at = ToLayer(viewPoint);
    TDocumentContext context{host_.UI(), &host_.Libraries()};
    ReadClipboard(host_.Scheme(), layer_, host_.ClipboardPath(), at.x(), at.y(), SnapSize(),
                  context);
    host_.Scheme().RecomputeUsedGlobals();
    host_.SymbolsChanged();
    UpdateExtent();
    viewport()->update();
}

void TEditAreaFrame::SelectAll() {
    LeaveModes();
    // Only symbols whose square overlaps the visible part are taken, through AddToSelection, so
    // one symbol ends as the single selection and more as a multiple selection.
    const QRect visible(ToLayer(QPoint(0, 0)), viewport()->size());
    for (TSymbol* s : DrawOrder())
        if (QRect(s->Left, s->Top, s->SymbolSize, s->SymbolSize).intersects(visible))
            AddToSelection(s);
    viewport()->update();
}

void TEditAreaFrame::AlignToGrid() {
    std::vector<TSymbol*> symbols = CollectSelection();
    // Uses the grid spacing even while snapping is off. With spacing 20, Left 35 and Left 30 both
    // become 40, and 50 becomes 40 too since halves round to even.
    if (symbols.empty() || grid_.Spacing <= 0) return;
    host_.TakeSnapshot();
    const double g = grid_.Spacing;
    for (TSymbol* s : symbols) {
        s->Left = grid_.Spacing * static_cast<int>(std::nearbyint(s->Left / g));
        s->Top = grid_.Spacing * static_cast<int>(std::nearbyint(s->Top / g));
    }
    UpdateExtent();
    viewport()->update();
}

void TEditAreaFrame::AlignSides(bool horizontalSides) {
    if (multi_.empty()) return;
    // The anchor is the symbol right-clicked within the multiple selection, else its first member.
    const TSymbol* anchor = alignAnchor_ ? alignAnchor_ : multi_.front();
    host_.TakeSnapshot();
    for (TSymbol* s : multi_) {
        // horizontalSides sets each Left so its centre line meets the anchor's, with integer
        // halves: an anchor at 100 of size 50 has its centre at 125, so a symbol of size 30 moves
        // to 110. Otherwise the Top values are matched the same way.
        if (horizontalSides)
            s->Left = anchor->Left + anchor->SymbolSize / 2 - s->SymbolSize / 2;
        else
            s->Top = anchor->Top + anchor->SymbolSize / 2 - s->SymbolSize / 2;
    }
    UpdateExtent();
    viewport()->update();
}

void TEditAreaFrame::SpaceEqually(bool horizontal) {
    // Fewer than three symbols leave nothing to space.
    if (multi_.size() < 3) return;
    host_.TakeSnapshot();
    std::vector<TSymbol*> list = multi_;
    // pos returns a reference, so assigning to it moves the symbol along the chosen axis; other
    // reads the crossing axis.
    auto pos = [horizontal](TSymbol* s) -> int& { return horizontal ? s->Left : s->Top; };
    auto other = [horizontal](TSymbol* s) { return horizontal ? s->Top : s->Left; };
    // Sorted by the crossing axis first, then by position along the chosen axis.
    ExchangeSort(list, other);
    ExchangeSort(list, [&](TSymbol* s) { return pos(s); });
    auto far = [&](TSymbol* s) { return pos(s) + s->SymbolSize; };
    // widest is the symbol whose far edge reaches farthest, the first such one on ties.
    size_t widest = 0;
    for (size_t i = 1; i < list.size(); ++i)
        if (far(list[i]) > far(list[widest])) widest = i;
    const size_t count = list.size();
    // When the last symbol reaches farthest, the inner ones go between the first's far edge and
    // the last's near edge with equal gaps. Sizes 50 at 0, 70 and 300: the span is 300 - 50 - 50 =
    // 200, the gap 100, so the middle one moves to 150.
    if (widest == count - 1) {
        int inner = 0;
        for (size_t i = 1; i + 1 < count; ++i)
            inner += list[i]->SymbolSize;
        const double span = pos(list.back()) - far(list.front()) - inner;
        const long gap = std::lround(span / static_cast<double>(count - 1));
        const int first = pos(list.front());
        const double even = (pos(list.back()) - first) / static_cast<double>(count - 1);
        for (size_t i = 1; i + 1 < count; ++i)
            pos(list[i]) = gap >= 0
                               ? pos(list[i - 1]) + list[i - 1]->SymbolSize + static_cast<int>(gap)
                               : first + static_cast<int>(std::lround(even)) * static_cast<int>(i);
    } else {
        // Otherwise some symbol reaches past the last one; every other symbol lines up with its
        // near edge, or with its far edge when it starts beyond its centre. With w at 0 of size
        // 200, a size-50 symbol at 150 stays at 150 and one at 50 goes to 0.
        TSymbol* w = list[widest];
        const int centre = pos(w) + w->SymbolSize / 2;
        for (TSymbol* s : list) {
            if (s == w) continue;
            pos(s) = pos(s) > centre ? far(w) - s->SymbolSize : pos(w);
        }
    }
    UpdateExtent();
    viewport()->update();
}

} // namespace kr
