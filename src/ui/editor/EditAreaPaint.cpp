// Painting of the edit area: what a repaint draws, in which order, and how it reaches the
// screen (through the layer's tiles wherever stored pixels can stand in for fresh drawing).
#include "ui/editor/EditArea.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <string>

namespace kr {

namespace {

// The fill that a highlighted shortcut takes while the blink phase is on. It replaces the
// shortcut's own fill for that repaint only.
QColor HighlightColour() {
    return RgbColour(0xC0DCC0);
}

// The first byte of every item key. It keeps, for example, the corner marks and the handles of one
// symbol from ever producing equal keys, since both keys otherwise hold only the same square.
enum class TPaintKind : char { Arrow = 'A', Face = 'F', Marks = 'M', Handles = 'H' };

// Copies the raw bytes of a value into the key, so two keys are equal only when every appended
// value has the same bit pattern.
void AppendBytes(std::string& key, const void* data, std::size_t size) {
    key.append(static_cast<const char*>(data), size);
}

template <class T> void Append(std::string& key, T value) {
    AppendBytes(key, &value, sizeof value);
}

// The key part that places a square item: its kind byte followed by left, top and size of the
// symbol's square.
void AppendSquare(std::string& key, TPaintKind kind, const TSymbol& symbol) {
    Append(key, kind);
    for (int v : {symbol.Left, symbol.Top, symbol.SymbolSize})
        Append(key, v);
}

} // namespace

// Rebuilds, for one repaint, the lists that PaintItemBounds, DrawPaintItem and PaintLayer index
// into. It must run before either of them is called with an item index.
void TEditAreaFrame::CollectPaintItems() {
    paintArrows_.clear();
    for (const auto& reaction : layer_.Reactions)
        painter_.CollectArrows(*reaction, paintArrows_);

    paintSymbols_ = DrawOrder();
    // paintStates_ runs parallel to paintSymbols_, so state i belongs to symbol i.
    paintStates_.assign(paintSymbols_.size(), TFaceState{});
    const bool highlighted = host_.ShortcutsHighlighted();
    for (size_t i = 0; i < paintSymbols_.size(); ++i) {
        TSymbol* symbol = paintSymbols_[i];
        TFaceState& state = paintStates_[i];
        if (pending_ && pending_->Symbol == symbol) state.PendingButton = pending_->Role;
        // The override is set only when highlighting is on, the symbol is a highlighted shortcut
        // and blinkPhase_ is true. On the other blink phase the same shortcut draws with its own
        // fill, so its face key changes and its tiles are redrawn.
        if (highlighted && symbol->symbolClass() == SymbolClass::Shortcut &&
            static_cast<TShortcut*>(symbol)->Highlighted && blinkPhase_)
            state.FillOverride = HighlightColour();
    }
    // Members of a multiple selection carry corner marks over their faces.
    paintMarked_.assign(multi_.begin(), multi_.end());
    // The handles stay while a press only arms a move; the outline replaces them once it runs.
    paintHandles_ = selected_ && multi_.empty() && !(move_ && move_->Started) ? selected_ : nullptr;
}

// Paint items are numbered in drawing order: arrows, symbols, marked symbols, handles.
QRect TEditAreaFrame::PaintItemBounds(int index) const {
    // Anything past the arrows, symbols and marked symbols is taken to be the handles. Callers
    // keep the index below the count that PaintLayer computes, which counts the handles only when
    // paintHandles_ is set.
    auto i = static_cast<size_t>(index);
    if (i < paintArrows_.size()) return paintArrows_[i].Bounds();
    i -= paintArrows_.size();
    if (i < paintSymbols_.size()) {
        const TSymbol& s = *paintSymbols_[i];
        return QRect(s.Left, s.Top, s.SymbolSize, s.SymbolSize);
    }
    i -= paintSymbols_.size();
    if (i < paintMarked_.size()) return TSymbolPainter::CornerMarksBounds(*paintMarked_[i]);
    return TSymbolPainter::HandlesBounds(*paintHandles_);
}

void TEditAreaFrame::DrawPaintItem(QPainter& painter, const QRect& area, int index) {
    // Index -1 is not an item: it paints the background colour and, if shown, the grid over the
    // whole given area.
    if (index < 0) {
        painter.fillRect(area, palette().color(QPalette::Base));
        if (grid_.Visible) painter_.DrawGrid(painter, area, grid_.Spacing, ToLayer(QPoint(0, 0)));
        return;
    }
    auto i = static_cast<size_t>(index);
    if (i < paintArrows_.size()) {
        TSymbolPainter::DrawArrow(painter, paintArrows_[i]);
        return;
    }
    i -= paintArrows_.size();
    if (i < paintSymbols_.size()) {
        painter_.DrawSymbol(painter, *paintSymbols_[i], paintStates_[i]);
        return;
    }
    i -= paintSymbols_.size();
    if (i < paintMarked_.size()) {
        painter_.DrawCornerMarks(painter, *paintMarked_[i]);
        return;
    }
    painter_.DrawHandles(painter, *paintHandles_);
}

// Paints one layer-coordinate rectangle. It paints directly when the painter cannot take stored
// tiles, and through tiles_ otherwise. Both paths draw the same items in the same order through
// DrawPaintItem.
void TEditAreaFrame::PaintLayer(QPainter& painter, const QRect& layerArea) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    CollectPaintItems();
    // The number of item indices, in the numbering that PaintItemBounds uses.
    const int count = static_cast<int>(paintArrows_.size() + paintSymbols_.size() +
                                       paintMarked_.size() + (paintHandles_ ? 1 : 0));
    // Without a target, stored tile pixels cannot stand in for drawing, so every item that meets
    // the area is drawn straight onto the painter.
    const std::optional<TPictureTarget> target = TPictureTarget::Of(painter);
    if (!target) {
        // Scaled or rotated painting is drawn afresh.
        DrawPaintItem(painter, layerArea, -1);
        for (int index = 0; index < count; ++index)
            if (PaintItemBounds(index).intersects(layerArea))
                DrawPaintItem(painter, layerArea, index);
        painter_.EndRepaint();
        return;
    }

    // Under everything: the background colour, the render hints and the grid, which is fixed
    // to the view.
    std::string key;
    // The background key holds everything that the index -1 drawing depends on.
    Append(key, palette().color(QPalette::Base).rgba());
    Append(key, static_cast<int>(painter.renderHints()));
    // The grid repeats every Spacing units, so only the origin's offset within one spacing decides
    // its look. With spacing 20, origins 130 and 10 both give 10 and share tiles.
    if (grid_.Visible && grid_.Spacing > 0) {
        const QPoint origin = ToLayer(QPoint(0, 0));
        for (int v : {grid_.Spacing, origin.x() % grid_.Spacing, origin.y() % grid_.Spacing})
            Append(key, v);
    }
    tiles_.Begin(key);
    const QRect cover = TLayerTiles::Cover(layerArea);
    // i counts item indices in drawing order and must match the numbering of DrawPaintItem.
    size_t i = 0;
    for (const TArrow& arrow : paintArrows_) {
        key.clear();
        Append(key, TPaintKind::Arrow);
        for (double v : {arrow.From.x(), arrow.From.y(), arrow.End.x(), arrow.End.y()})
            Append(key, v);
        Append(key, arrow.Colour.rgba());
        // Both flags share one byte: bit 0 is dashed and bit 1 is the head.
        Append(key, static_cast<char>((arrow.Dashed ? 1 : 0) | (arrow.Head ? 2 : 0)));
        tiles_.Add(arrow.Bounds(), key, static_cast<int>(i++));
    }
    for (size_t k = 0; k < paintSymbols_.size(); ++k) {
        const TSymbol& symbol = *paintSymbols_[k];
        const QRect square(symbol.Left, symbol.Top, symbol.SymbolSize, symbol.SymbolSize);
        const int index = static_cast<int>(i++);
        // A symbol whose square misses every tile of this repaint is not listed, but its index is
        // still consumed. This keeps the later indices aligned.
        if (!square.intersects(cover)) continue;
        key.clear();
        AppendSquare(key, TPaintKind::Face, symbol);
        // The face key carries whatever FaceKey reports for this state and target, so a changed
        // state or target gives a new key.
        key.append(painter_.FaceKey(symbol, paintStates_[k], *target));
        tiles_.Add(square, key, index);
    }
    for (const TSymbol* member : paintMarked_) {
        key.clear();
        AppendSquare(key, TPaintKind::Marks, *member);
        tiles_.Add(TSymbolPainter::CornerMarksBounds(*member), key, static_cast<int>(i++));
    }
    if (paintHandles_) {
        key.clear();
        AppendSquare(key, TPaintKind::Handles, *paintHandles_);
        tiles_.Add(TSymbolPainter::HandlesBounds(*paintHandles_), key, static_cast<int>(i++));
    }
    // Tiles whose key list is unchanged are copied. Only the others call back into DrawPaintItem.
    tiles_.Paint(painter, layerArea, *target, [this](QPainter& p, const QRect& area, int index) {
        DrawPaintItem(p, area, index);
    });
    // EndRepaint follows both the direct path and the tiled path.
    painter_.EndRepaint();
}

void TEditAreaFrame::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    // The scroll position is the layer point shown at the viewport's top-left. With a scroll of
    // (100, 50), the event rectangle at (0, 0) becomes the layer area at (100, 50).
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.save();
    painter.translate(-offset);
    PaintLayer(painter, area.translated(offset));
    painter.restore();
    // The overlays are drawn after restore, so they paint in viewport coordinates, unscrolled, on
    // top of the layer.
    DrawOverlays(painter);
}

} // namespace kr
