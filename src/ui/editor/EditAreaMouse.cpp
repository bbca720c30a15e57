// Mouse and key input of the edit area: presses, placement, the connection protocol, rubber
// band, moving with the mouse and with the keys, and the drawing of the mode overlays.
#include "ui/editor/EditArea.h"

#include "document/ConnectionProtocol.h"
#include "document/Libraries.h"
#include "ui/editor/SymbolHint.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

// Status text for the modes that a right click cancels.
constexpr const char* CancelHint = "Right click for canceling";

// Half a size with halves rounded away from zero: 25 gives 13.
int Half(int size) {
    return static_cast<int>(std::lround(size / 2.0));
}

// Status text showing a position while placing or dragging with snapping.
QString CoordinateText(int x, int y) {
    return QString("Coordinate: %1, %2").arg(x).arg(y);
}

} // namespace

void TEditAreaFrame::StartPlacement(const TSymbol& templateSymbol, TReactant* shortcutTarget) {
    // Placement starts with no selection, no pending connection and no rubber band.
    multi_.clear();
    selected_ = nullptr;
    host_.SelectionChanged(nullptr);
    EndPendingConnection();
    band_.reset();
    placement_ = std::make_unique<TPlacement>();
    // The template is cloned, so the placement owns its own copy whatever becomes of the symbol
    // passed in.
    placement_->Template = CloneSymbol(templateSymbol);
    placement_->ShortcutTarget = shortcutTarget;
    setCursor(Qt::CrossCursor);
    // The pointer goes into the layer and stays there until the symbol is placed: from a
    // palette 150 pixels right and to row 400 of the screen, for a shortcut 200 pixels up.
    if (viewport()->isVisible()) viewport()->grabMouse();
    QPoint to = QCursor::pos();
    if (shortcutTarget)
        to.ry() -= 200;
    else
        to = QPoint(to.x() + 150, 400);
    // The target is clamped into PlacementArea, and the pointer is then set there in screen
    // coordinates.
    pointer_ = ConfinePointer(viewport()->mapFromGlobal(to));
    QCursor::setPos(viewport()->mapToGlobal(pointer_));
    host_.ShowStatus(CancelHint);
    viewport()->update();
}

QRect TEditAreaFrame::PlacementArea() const {
    // The visible part of the layer less half the symbol on every side, so that the symbol
    // placed around the pointer lies inside it.
    const int half = placement_ ? Half(placement_->Template->SymbolSize) : 0;
    const QRect view = viewport()->rect();
    const QRect area = view.adjusted(half, half, -half, -half);
    // A 400 by 300 viewport and size 50 give x from 25 to 374 and y from 25 to 274; a viewport
    // smaller than the symbol gives an invalid area, replaced by the single centre pixel.
    return area.isValid() ? area : QRect(view.center(), QSize(1, 1));
}

QPoint TEditAreaFrame::ConfinePointer(QPoint viewPoint) {
    const QRect area = PlacementArea();
    // Each coordinate is clamped to the area's inclusive edges.
    const QPoint kept(std::clamp(viewPoint.x(), area.left(), area.right()),
                      std::clamp(viewPoint.y(), area.top(), area.bottom()));
    // Only a pointer that left the area is moved back (moving it causes a move event).
    if (kept != viewPoint) QCursor::setPos(viewport()->mapToGlobal(kept));
    return kept;
}

void TEditAreaFrame::mousePressEvent(QMouseEvent* event) {
    hint_.HideHint();
    pointer_ = event->position().toPoint();
    // During placement the press counts at the confined point, so the symbol lands inside the
    // area.
    if (placement_) pointer_ = ConfinePointer(pointer_);
    // leftDown_ lets mouseMoveEvent drag only while the left button is held; the left release
    // clears it.
    if (event->button() == Qt::LeftButton) leftDown_ = true;
    // Focus brings later arrow and Escape keys to this area.
    setFocus();
    if (placement_)
        PressInPlacement(event);
    else
        PressOutsidePlacement(event);
}

void TEditAreaFrame::PressInPlacement(QMouseEvent* event) {
    // Any press ends placement: only a left press creates symbols, and LeaveModes then ends the
    // mode, so any other button cancels.
    if (QWidget::mouseGrabber() == viewport()) viewport()->releaseMouse();
    const QPoint at = ToLayer(pointer_);
    const bool shiftAlone = event->modifiers() == Qt::ShiftModifier;
    if (event->button() == Qt::LeftButton) {
        int count = 1;
        if (shiftAlone) {
            std::optional<int> asked = host_.AskNumberOfSymbols(viewport()->mapToGlobal(pointer_));
            // Shift alone asks how many symbols to place; the answer is clamped to 1..100, and
            // Cancel gives 0, which creates none.
            count = asked ? std::clamp(*asked, 1, 100) : 0;
        }
        if (count > 0) CreateFromTemplate(at, count);
    }
    leftDown_ = false;
    LeaveModes();
}

void TEditAreaFrame::CreateFromTemplate(QPoint layerPoint, int count) {
    // Places count copies ten to a row, 100 apart: the thirteenth (i = 12) goes 200 right of and
    // 100 below the point.
    for (int i = 0; i < count; ++i)
        CreateOne(layerPoint + QPoint((i % 10) * 100, (i / 10) * 100));
    host_.SymbolsChanged();
    UpdateExtent();
}

void TEditAreaFrame::CreateOne(QPoint layerPoint) {
    TReactionScheme& scheme = host_.Scheme();
    // Each created symbol takes its own undo snapshot before it is made.
    host_.TakeSnapshot();
    const TSymbol& templ = *placement_->Template;
    // With a shortcut target the template becomes a shortcut to that reactant; SnapSize is 0
    // without snapping.
    if (placement_->ShortcutTarget)
        scheme.CreateShortcut(layer_, templ, *placement_->ShortcutTarget, layerPoint.x(),
                              layerPoint.y(), SnapSize());
    else
        scheme.CreateSymbol(layer_, templ, layerPoint.x(), layerPoint.y(), SnapSize());
    scheme.RecomputeUsedGlobals();
}

void TEditAreaFrame::PressOutsidePlacement(QMouseEvent* event) {
    const QPoint view = event->position().toPoint();
    const QPoint at = ToLayer(view);
    const Qt::MouseButton button = event->button();
    // Only Shift, Control and Alt count; other modifiers are masked away before the equality tests
    // below.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);

    // Any press outside placement first ends shortcut highlighting.
    if (host_.ShortcutsHighlighted()) {
        host_.EndShortcutHighlight();
        viewport()->update();
    }
    // In paste mode a left press pastes at the point and any other button cancels; both then leave
    // every mode.
    if (host_.PasteMode()) {
        host_.PasteMode() = false;
        if (button == Qt::LeftButton) PasteAt(view);
        leftDown_ = false;
        LeaveModes();
        return;
    }
    band_.reset();
    // Control with the left button drops the selection and starts a rubber band at the point;
    // mouseReleaseEvent selects from it.
    if (button == Qt::LeftButton && (mods & Qt::ControlModifier)) {
        LeaveModes();
        band_ = QRect(view, view);
        return;
    }
    TSymbol* symbol = SymbolAt(at);
    // A plain left press inside the square, not just the circle, of a member of the multiple
    // selection moves the whole selection, started at once with no drag threshold; a press
    // anywhere else drops the multiple selection.
    if (!multi_.empty() && button == Qt::LeftButton && mods == Qt::NoModifier) {
        auto inSquare = [&](const TSymbol* s) {
            return QRect(s->Left, s->Top, s->SymbolSize, s->SymbolSize).contains(at);
        };
        auto hit = std::find_if(multi_.begin(), multi_.end(), inSquare);
        if (hit != multi_.end()) {
            move_ = TMove{view, {}, true, true, *hit, {}};
            move_->Since.start();
            return;
        }
        LeaveModes();
    }
    // A right press cancels a pending connection; otherwise on empty space it clears, on a symbol
    // within a multiple selection it sets the align anchor and keeps the selection, and on another
    // symbol it selects it, then the context menu opens.
    if (button == Qt::RightButton) {
        if (pending_) {
            LeaveModes();
            return;
        }
        if (!symbol)
            LeaveModes();
        else if (!multi_.empty())
            alignAnchor_ = symbol;
        else
            Select(symbol);
        host_.ShowContextMenu(*this, event->globalPosition().toPoint());
        return;
    }
    // A middle press, or a left press on empty space, leaves every mode, except that a left press
    // on empty space keeps a pending connection.
    if (button == Qt::MiddleButton || (button == Qt::LeftButton && !symbol)) {
        if (!(pending_ && button == Qt::LeftButton)) LeaveModes();
        return;
    }
    if (button != Qt::LeftButton) return;
    // Shift-left ends a pending connection and toggles the symbol in or out of an existing
    // selection; with nothing selected it goes on as a plain press.
    if (mods == Qt::ShiftModifier) {
        EndPendingConnection();
        if (selected_ || !multi_.empty()) {
            Toggle(symbol, true);
            return;
        }
    }
    // symbol is not null here, since a left press on empty space returned above. A button press is
    // ignored while a click on a symbol of the same family is pending, and a press on a symbol's
    // face is ignored while any connection is pending.
    if (std::optional<TButtonRole> role = ButtonAt(*symbol, at)) {
        if (pending_ && pending_->Symbol->family() == symbol->family()) return;
        Select(symbol);
        PressButton(*symbol, *role);
    } else {
        if (pending_) return;
        if (symbol != selected_ || !multi_.empty()) Select(symbol);
    }
    // The same gesture drags the symbol just selected.
    if (mods == Qt::NoModifier && selected_ == symbol && !pending_) {
        // The move is not Started yet: mouseMoveEvent starts it after 300 ms or 3 pixels.
        move_ = TMove{view, {}, false, false, symbol, {}};
        move_->Since.start();
    }
}

void TEditAreaFrame::PressButton(TSymbol& symbol, const TButtonRole& role) {
    TConnectionProtocol& protocol = host_.Connections();
    // A Connect button treats the symbol as a reactant; any other passes the reaction with the
    // button's role and slot.
    TConnectionProtocol::Outcome outcome =
        role.Connect ? protocol.PressReactant(static_cast<TReactant&>(symbol))
                     : protocol.PressRole(static_cast<TReaction&>(symbol), role.Role, role.Slot);
    // Ignored changes nothing and Pending keeps the first click, drawn as a line to the pointer;
    // any other outcome completes the connection, so globals are recounted and the symbol is
    // selected.
    if (outcome == TConnectionProtocol::Outcome::Ignored) return;
    if (outcome == TConnectionProtocol::Outcome::Pending) {
        pending_ = TPending{&symbol, role};
        host_.ShowStatus(CancelHint);
        viewport()->update();
        return;
    }
    pending_.reset();
    host_.Scheme().RecomputeUsedGlobals();
    host_.ShowStatus(QString());
    host_.SymbolsChanged();
    Select(&symbol);
}

QPoint TEditAreaFrame::MoveDisplacement(QPoint pointer) const {
    const QPoint d = pointer - move_->PressView;
    const QSize view = viewport()->size();
    const QPoint scroll = ToLayer(QPoint(0, 0));
    // For one symbol the new corner is snapped and kept in the visible part, and the change of the
    // corner is returned: with spacing 10 and Left 103, a travel of 24 snaps 127 to 130 and
    // returns 27.
    if (!move_->Several) {
        const TSymbol& s = *move_->Anchor;
        int x = Snap(s.Left + d.x()), y = Snap(s.Top + d.y());
        // The square stays inside the visible part of the layer.
        x = std::clamp(x, scroll.x(),
                       std::max(scroll.x(), scroll.x() + view.width() - s.SymbolSize));
        y = std::clamp(y, scroll.y(),
                       std::max(scroll.y(), scroll.y() + view.height() - s.SymbolSize));
        return QPoint(x - s.Left, y - s.Top);
    }
    QPoint step = d;
    if (grid_.Snap && grid_.Spacing > 0) {
        const int g = grid_.Spacing;
        // For several symbols, the snapped travel less the anchor's offset from the grid puts the
        // anchor on a grid line: with spacing 10, anchor Left 103 and travel 24, the step is 20 -
        // 3 = 17 and the anchor goes to 120.
        step = QPoint(Snap(d.x()) - move_->Anchor->Left % g, Snap(d.y()) - move_->Anchor->Top % g);
    }
    // Only the left and top are bounded: no symbol may go left of or above the visible corner,
    // while the far sides stay free.
    int minLeft = INT32_MAX, minTop = INT32_MAX;
    for (const TSymbol* s : multi_) {
        minLeft = std::min(minLeft, s->Left);
        minTop = std::min(minTop, s->Top);
    }
    step.setX(std::max(step.x(), scroll.x() - minLeft));
    step.setY(std::max(step.y(), scroll.y() - minTop));
    return step;
}

void TEditAreaFrame::mouseMoveEvent(QMouseEvent* event) {
    QPoint view = event->position().toPoint();
    if (placement_) view = ConfinePointer(view);
    pointer_ = view;
    if (placement_) {
        // While placing with snapping, the status shows the snapped view point less 20, shifted by
        // the scroll offset (at - view).
        if (grid_.Snap) {
            const QPoint at = ToLayer(view);
            host_.ShowStatus(CoordinateText(Snap(view.x()) - 20 + (at.x() - view.x()),
                                            Snap(view.y()) - 20 + (at.y() - view.y())));
        }
        viewport()->update();
        return;
    }
    if (band_) {
        band_->setBottomRight(view);
        viewport()->update();
        return;
    }
    if (move_ && leftDown_) {
        const QPoint d = view - move_->PressView;
        // A press becomes a drag after 300 ms or 3 pixels on either axis; a move of a multiple
        // selection begins already Started.
        if (!move_->Started &&
            (move_->Since.elapsed() >= 300 || std::abs(d.x()) >= 3 || std::abs(d.y()) >= 3)) {
            move_->Started = true;
            hint_.HideHint();
        }
        if (move_->Started) {
            move_->Displacement = MoveDisplacement(view);
            // With snapping the status shows where the anchor's corner would land.
            if (grid_.Snap) {
                const QPoint corner(move_->Anchor->Left + move_->Displacement.x(),
                                    move_->Anchor->Top + move_->Displacement.y());
                host_.ShowStatus(CoordinateText(corner.x(), corner.y()));
            }
            viewport()->update();
        }
        return;
    }
    // The pending line and the paste outlines follow the pointer, and no hint is shown meanwhile.
    if (pending_ || host_.PasteMode()) {
        viewport()->update();
        return;
    }
    UpdateHint(view, event->globalPosition().toPoint());
}

void TEditAreaFrame::FinishMove() {
    // The move is copied and cleared first, so move_ is already empty for the repaint and the
    // snapshot.
    TMove move = *move_;
    move_.reset();
    // A press held and released without moving leaves the symbol selected, with its handles.
    if (!move.Started) {
        viewport()->update();
        return;
    }
    if (grid_.Snap) host_.ShowStatus(QString());
    // A drag that ends where it began takes no snapshot.
    if (move.Displacement.isNull()) {
        viewport()->update();
        return;
    }
    host_.TakeSnapshot();
    if (move.Several) {
        for (TSymbol* s : multi_) {
            s->Left += move.Displacement.x();
            s->Top += move.Displacement.y();
            // With snapping, a moved multiple selection is kept at coordinates of zero or more.
            if (grid_.Snap) {
                s->Left = std::max(0, s->Left);
                s->Top = std::max(0, s->Top);
            }
        }
    } else {
        move.Anchor->Left += move.Displacement.x();
        move.Anchor->Top += move.Displacement.y();
        EndPendingConnection();
    }
    UpdateExtent();
    viewport()->update();
}

void TEditAreaFrame::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left release ends a rubber band or a move.
    if (event->button() != Qt::LeftButton) return;
    leftDown_ = false;
    if (band_) {
        // The band is made normalized in layer coordinates, since it may be dragged up or left; a
        // symbol must meet both the band and the visible part, and is added in draw order, so one
        // hit ends as a single selection and more as a multiple one.
        const QRect rect =
            QRect(ToLayer(band_->topLeft()), ToLayer(band_->bottomRight())).normalized();
        band_.reset();
        const QRect visible(ToLayer(QPoint(0, 0)), viewport()->size());
        for (TSymbol* s : DrawOrder()) {
            const QRect square(s->Left, s->Top, s->SymbolSize, s->SymbolSize);
            if (square.intersects(rect) && square.intersects(visible)) AddToSelection(s);
        }
        viewport()->update();
        return;
    }
    if (move_) FinishMove();
}

void TEditAreaFrame::leaveEvent(QEvent* event) {
    hint_.HideHint();
    hint_.ForgetSymbol();
    QAbstractScrollArea::leaveEvent(event);
}

bool TEditAreaFrame::KeyMove(int key) {
    // The same symbols as CollectSelection, kept in selection order without the family split.
    std::vector<TSymbol*> symbols = multi_.empty() ? std::vector<TSymbol*>{} : multi_;
    if (symbols.empty() && selected_) symbols.push_back(selected_);
    if (symbols.empty()) return false;
    int minLeft = INT32_MAX, minTop = INT32_MAX;
    for (const TSymbol* s : symbols) {
        minLeft = std::min(minLeft, s->Left);
        minTop = std::min(minTop, s->Top);
    }
    // Left is refused once any symbol has Left 0 or less, Up once any has Top 0 or less; Right and
    // Down are never refused.
    if ((key == Qt::Key_Left && minLeft <= 0) || (key == Qt::Key_Up && minTop <= 0)) return false;
    // Only the first step of a key press takes a snapshot, and auto-repeats just mark the document
    // modified, so holding a key is undone in one step; keyReleaseEvent rearms the flag.
    if (keyMoveSnapshot_) {
        host_.TakeSnapshot();
        keyMoveSnapshot_ = false;
    }
    const int step = grid_.Snap ? grid_.Spacing : 1;
    const QPoint d = key == Qt::Key_Left    ? QPoint(-step, 0)
                     : key == Qt::Key_Right ? QPoint(step, 0)
                     : key == Qt::Key_Up    ? QPoint(0, -step)
                                            : QPoint(0, step);
    for (TSymbol* s : symbols) {
        s->Left += d.x();
        s->Top += d.y();
        // Only a multiple selection is snapped after the step: with spacing 10, a Left of 103
        // moved right becomes 113 and then 110, while a single symbol keeps 113.
        if (grid_.Snap && !multi_.empty()) {
            s->Left = Snap(s->Left);
            s->Top = Snap(s->Top);
        }
    }
    host_.MarkModified();
    UpdateExtent();
    viewport()->update();
    return true;
}

void TEditAreaFrame::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Escape drops a move; the symbols have not moved, since positions change only in FinishMove.
    if (key == Qt::Key_Escape && move_) {
        move_.reset();
        viewport()->update();
        return;
    }
    // Escape lets go of the pointer held for placing, as a right click does.
    if (key == Qt::Key_Escape && placement_) {
        LeaveModes();
        return;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Shift with an arrow scrolls one page instead of moving symbols.
    if (event->modifiers() == Qt::ShiftModifier) {
        QScrollBar* bar = key == Qt::Key_Left || key == Qt::Key_Right ? horizontalScrollBar()
                                                                      : verticalScrollBar();
        const int sign = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1;
        bar->setValue(bar->value() + sign * bar->pageStep());
        return;
    }
    // A pending property edit that fails validation stops the move.
    if (!host_.CommandGuard()) return;
    KeyMove(key);
}

void TEditAreaFrame::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeated releases are skipped, so only a real release lets the next move take a new
    // snapshot.
    if (!event->isAutoRepeat()) keyMoveSnapshot_ = true;
    QAbstractScrollArea::keyReleaseEvent(event);
}

void TEditAreaFrame::DrawOverlays(QPainter& painter) {
    // save and restore keep the pen, brush and antialiasing from leaking into later painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPen modePen(QColor(40, 40, 40, 200), 2, Qt::DashLine);
    painter.setBrush(Qt::NoBrush);
    if (band_) {
        painter.setPen(QPen(QColor(30, 30, 30), 1, Qt::DotLine));
        painter.drawRect(band_->normalized());
    }
    if (pending_) {
        painter.setPen(QPen(QColor(30, 30, 30), 2));
        // The line runs from the pending symbol's centre, turned into view coordinates, to the
        // pointer.
        painter.drawLine(ToView(SymbolCentre(*pending_->Symbol)), pointer_);
    }
    if (move_ && move_->Started) {
        painter.setPen(modePen);
        std::vector<TSymbol*> moved =
            move_->Several ? multi_ : std::vector<TSymbol*>{move_->Anchor};
        // Outlines are drawn at the current places plus the displacement, which is applied to the
        // symbols only on release.
        for (const TSymbol* s : moved)
            painter.drawRect(QRect(ToView(QPoint(s->Left, s->Top)) + move_->Displacement,
                                   QSize(s->SymbolSize, s->SymbolSize)));
    }
    if (placement_) {
        const int size = placement_->Template->SymbolSize;
        // The placement outline is centred on the pointer, its corner snapped in layer coordinates
        // and then turned back into view coordinates.
        const QPoint at = ToLayer(pointer_) - QPoint(Half(size), Half(size));
        painter.setPen(modePen);
        painter.drawRect(QRect(ToView(QPoint(Snap(at.x()), Snap(at.y()))), QSize(size, size)));
    }
    if (host_.PasteMode()) {
        painter.setPen(modePen);
        const QPoint paste = ToLayer(pointer_);
        for (const TCopyGeometry::Item& item : host_.CopyGeometry().Items) {
            // Each copied item's outline sits at the pointer plus its offset from the copy anchor,
            // centred by half its size and snapped.
            const QPoint corner = paste + item.Offset - QPoint(Half(item.Size), Half(item.Size));
            painter.drawRect(QRect(ToView(QPoint(Snap(corner.x()), Snap(corner.y()))),
                                   QSize(item.Size, item.Size)));
        }
    }
    painter.restore();
}

} // namespace kr
