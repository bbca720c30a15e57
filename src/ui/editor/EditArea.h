#pragma once

#include "ui/editor/EditAreaHost.h"
#include "ui/editor/LayerTiles.h"
#include "ui/editor/SymbolPainter.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>

#include <memory>
#include <optional>
#include <vector>

namespace kr {

class TSymbolHint;

// The grid settings applied to every edit area.
struct TGridOptions {
    bool Visible = false;
    bool Snap = false;
    int Spacing = 10;
};

// The edit area of one layer: draws its symbols and connections and is where symbols are
// placed, selected, moved, connected, aligned, copied and pasted.
class TEditAreaFrame : public QAbstractScrollArea {
    Q_OBJECT

public:
    TEditAreaFrame(TLayer& layer, TEditAreaHost& host, TSymbolHint& hint,
                   QWidget* parent = nullptr);
    ~TEditAreaFrame() override;

    TLayer& Layer() { return layer_; }
    const TLayer& Layer() const { return layer_; }

    void SetGridOptions(const TGridOptions& options);
    const TGridOptions& GridOptions() const { return grid_; }

    // Ends every mode and clears the selection.
    void LeaveModes();
    // Placement of a template (a palette entry, or the "Shortcut" entry for CreateShortcut).
    void StartPlacement(const TSymbol& templateSymbol, TReactant* shortcutTarget = nullptr);
    bool InPlacement() const { return placement_ != nullptr; }
    bool ConnectionPending() const { return pending_.has_value(); }
    bool InRubberBand() const { return band_.has_value(); }

    TSymbol* SelectedSymbol() const { return selected_; }
    const std::vector<TSymbol*>& MultipleSelection() const { return multi_; }
    void Select(TSymbol* symbol);
    // Adds a symbol to the selection as the rubber band does.
    void AddToSelection(TSymbol* symbol);
    void Toggle(TSymbol* symbol, bool removal);
    void RevealAndSelect(TSymbol& symbol);
    // The symbol whose face covers a point in layer coordinates (topmost first).
    TSymbol* SymbolAt(QPoint layerPoint) const;
    // The button of a symbol under a point in layer coordinates.
    std::optional<TButtonRole> ButtonAt(const TSymbol& symbol, QPoint layerPoint) const;
    QPoint ToLayer(QPoint viewPoint) const;
    QPoint ToView(QPoint layerPoint) const;

    // The pending connection end and its role button.
    TSymbol* PendingSymbol() const { return pending_ ? pending_->Symbol : nullptr; }
    // Presses a button of a symbol as a click on it would (the connection protocol).
    void PressButton(TSymbol& symbol, const TButtonRole& role);
    void EndPendingConnection();

    // Commands of the edit area.
    bool HasSelection() const { return selected_ || !multi_.empty(); }
    void CopySelection();
    void CutSelection();
    void DeleteSelection();
    void StartPaste(QPoint viewPoint);
    // Reads the clipboard document into the layer around a view point.
    void PasteAt(QPoint viewPoint);
    void SelectAll();
    void AlignToGrid();
    void AlignSides(bool horizontalSides);
    void SpaceEqually(bool horizontal);
    // Moves the selection by a key step (arrow keys); returns false when refused.
    bool KeyMove(int key);
    // Destroys every symbol (reactions first) and resets the naming counters.
    void ClearLayer();
    // Recomputes the scrollable extent after symbols moved or were added.
    void UpdateExtent();
    // Blink phase of shortcut highlighting.
    void FlipBlink() { blinkPhase_ = !blinkPhase_; }
    // Paints the part `layerArea` of the layer (background, grid, connection lines, symbols
    // and selection marks) into `painter` at layer coordinates; the paint event and the
    // benchmarks use it.
    void PaintLayer(QPainter& painter, const QRect& layerArea);
    // Tiles of the layer drawn afresh by the last repaint (the others were copied).
    int TilesRedrawn() const { return tiles_.Redrawn(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TPending {
        TSymbol* Symbol;
        TButtonRole Role;
    };
    struct TPlacement {
        std::unique_ptr<TSymbol> Template;
        TReactant* ShortcutTarget = nullptr;
    };
    struct TMove {
        QPoint PressView;
        QElapsedTimer Since;
        bool Started = false;
        bool Several = false;
        TSymbol* Anchor = nullptr;
        QPoint Displacement;
    };

    int Snap(int v) const;
    int SnapSize() const { return grid_.Snap ? grid_.Spacing : 0; }
    void PressOutsidePlacement(QMouseEvent* event);
    void PressInPlacement(QMouseEvent* event);
    // Where the pointer may go while placing (view coordinates), and a view point moved
    // there (the pointer with it, when it was outside).
    QRect PlacementArea() const;
    QPoint ConfinePointer(QPoint viewPoint);
    void CreateFromTemplate(QPoint layerPoint, int count);
    void CreateOne(QPoint layerPoint);
    std::vector<TSymbol*> CollectSelection() const;
    void ComputeCopyGeometry(const std::vector<TSymbol*>& symbols);
    void RemoveSymbols(const std::vector<TSymbol*>& symbols);
    QPoint MoveDisplacement(QPoint pointer) const;
    void FinishMove();
    void UpdateHint(QPoint viewPoint, QPoint globalPoint);
    void DrawOverlays(QPainter& painter);
    // Lists what PaintLayer draws, in drawing order, into the paint storage below.
    void CollectPaintItems();
    QRect PaintItemBounds(int index) const;
    void DrawPaintItem(QPainter& painter, const QRect& area, int index);
    std::vector<TSymbol*> DrawOrder() const;

    TLayer& layer_;
    TEditAreaHost& host_;
    TSymbolHint& hint_;
    TSymbolPainter painter_;
    TLayerTiles tiles_;
    // What one repaint draws, in order: the connection lines, the symbols (with how each is
    // shown), the corner marks of a multiple selection and the handles of the selected symbol.
    std::vector<TArrow> paintArrows_;
    std::vector<TSymbol*> paintSymbols_;
    std::vector<TFaceState> paintStates_;
    std::vector<const TSymbol*> paintMarked_;
    const TSymbol* paintHandles_ = nullptr;
    TGridOptions grid_;

    TSymbol* selected_ = nullptr;
    std::vector<TSymbol*> multi_;
    TSymbol* alignAnchor_ = nullptr;
    std::unique_ptr<TPlacement> placement_;
    std::optional<TPending> pending_;
    std::optional<QRect> band_; // start and current point, view coordinates
    std::optional<TMove> move_;
    QPoint pointer_; // last pointer position, view coordinates
    bool leftDown_ = false;
    bool keyMoveSnapshot_ = true;
    bool blinkPhase_ = false;
    int wheelRest_ = 0; // angle of a partial wheel notch
};

} // namespace kr
