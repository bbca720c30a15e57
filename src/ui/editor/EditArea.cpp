// The edit area of one layer: state, painting, selection and the scrollable extent.
#include "ui/editor/EditArea.h"

#include "document/ConnectionProtocol.h"
#include "ui/editor/SymbolHint.h"
#include "ui/editor/SymbolHintText.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

constexpr int ScrollStep = 50;
constexpr int ExtentMargin = 100;

} // namespace

TEditAreaFrame::TEditAreaFrame(TLayer& layer, TEditAreaHost& host, TSymbolHint& hint,
                               QWidget* parent)
    : QAbstractScrollArea(parent), layer_(layer), host_(host), hint_(hint) {
    setObjectName("EditArea");
    // Mouse tracking makes pointer moves without a pressed button reach mouseMoveEvent, which the
    // symbol hints and the mode overlays rely on.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The viewport declares that it paints every pixel itself, so Qt does not fill its background
    // before each paint event.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    horizontalScrollBar()->setSingleStep(ScrollStep);
    verticalScrollBar()->setSingleStep(ScrollStep);
    // Sets the first scroll ranges from the symbols already on the layer.
    UpdateExtent();
}

TEditAreaFrame::~TEditAreaFrame() = default;

void TEditAreaFrame::SetGridOptions(const TGridOptions& options) {
    grid_ = options;
    // A spacing of zero or less falls back to 10, so Snap and AlignToGrid never divide by zero.
    if (grid_.Spacing <= 0) grid_.Spacing = 10;
    viewport()->update();
}

// Rounds to the nearest multiple of the spacing, and only while snapping is on; with spacing 10,
// 14 gives 10, 15 gives 20, 25 gives 20 and -15 gives -20.
int TEditAreaFrame::Snap(int v) const {
    if (!grid_.Snap || grid_.Spacing <= 0) return v;
    // Halves round to even, as the desktop's rounding does.
    return grid_.Spacing * static_cast<int>(std::nearbyint(static_cast<double>(v) / grid_.Spacing));
}

// The scroll bar values are the layer coordinates of the viewport's top-left corner; ToView
// subtracts the same offset.
QPoint TEditAreaFrame::ToLayer(QPoint viewPoint) const {
    return viewPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPoint TEditAreaFrame::ToView(QPoint layerPoint) const {
    return layerPoint - QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Reactions come before reactants, so reactants are painted over them and win hit tests;
// std::rotate keeps the other symbols in their relative order.
std::vector<TSymbol*> TEditAreaFrame::DrawOrder() const {
    std::vector<TSymbol*> order;
    order.reserve(layer_.symbolCount());
    for (const auto& r : layer_.Reactions)
        order.push_back(r.get());
    for (const auto& r : layer_.Reactants)
        order.push_back(r.get());
    // The selected symbol is brought to the front.
    if (selected_) {
        auto it = std::find(order.begin(), order.end(), selected_);
        if (it != order.end()) std::rotate(it, it + 1, order.end());
    }
    return order;
}

// Walks from the topmost symbol down and hits the circle inscribed in each square, tested at the
// pixel's centre. With Left = Top = 0 and size 50 the centre is (25, 25); the corner point (0, 0)
// lies 24.5 off on both axes, and 1200.5 > 625, so it misses.
TSymbol* TEditAreaFrame::SymbolAt(QPoint layerPoint) const {
    const std::vector<TSymbol*> order = DrawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const TSymbol& s = **it;
        const double r = s.SymbolSize / 2.0;
        const double dx = layerPoint.x() + 0.5 - (s.Left + r),
                     dy = layerPoint.y() + 0.5 - (s.Top + r);
        if (dx * dx + dy * dy <= r * r) return *it;
    }
    return nullptr;
}

// The point is made relative to the symbol's top-left corner; when buttons overlap, the last one
// containing it wins.
std::optional<TButtonRole> TEditAreaFrame::ButtonAt(const TSymbol& symbol,
                                                    QPoint layerPoint) const {
    const QPoint local = layerPoint - QPoint(symbol.Left, symbol.Top);
    std::optional<TButtonRole> found;
    // Later buttons lie over earlier ones.
    for (const TSymbolButton& button : SymbolButtons(symbol))
        if (button.Rect.contains(local)) found = button.Role;
    return found;
}

// Each range runs from 0 to the farthest right or bottom edge plus the margin, less the viewport
// size, and never goes negative: a symbol at Left 400 of size 50 in a viewport 300 wide gives a
// horizontal maximum of 250.
void TEditAreaFrame::UpdateExtent() {
    int right = 0, bottom = 0;
    for (const TSymbol* s : DrawOrder()) {
        right = std::max(right, s->Left + s->SymbolSize);
        bottom = std::max(bottom, s->Top + s->SymbolSize);
    }
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, right + ExtentMargin - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, bottom + ExtentMargin - view.height()));
    horizontalScrollBar()->setPageStep(std::max(ScrollStep, view.width()));
    verticalScrollBar()->setPageStep(std::max(ScrollStep, view.height()));
}

void TEditAreaFrame::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport size changes both the ranges and the page steps.
    UpdateExtent();
}

void TEditAreaFrame::wheelEvent(QWheelEvent* event) {
    // One line per notch; the selection marks are drawn from the symbols' layer positions,
    // so they move along with the layer.
    event->accept();
    constexpr int Notch = 120;
    // Deltas pile up in wheelRest_ until a notch of 120 is whole: two deltas of 60 make one notch,
    // and -130 gives -1 notch and keeps -10. A positive delta lowers the value and scrolls up.
    wheelRest_ += event->angleDelta().y();
    const int notches = wheelRest_ / Notch;
    wheelRest_ -= notches * Notch;
    QScrollBar* bar = verticalScrollBar();
    if (notches != 0) bar->setValue(bar->value() - notches * bar->singleStep());
}

// No pixels are shifted; the whole viewport repaints from the new scroll values, which ToView
// reads.
void TEditAreaFrame::scrollContentsBy(int, int) {
    viewport()->update();
}

// Also clears the multiple selection and the align anchor; a null symbol leaves nothing selected.
void TEditAreaFrame::Select(TSymbol* symbol) {
    multi_.clear();
    alignAnchor_ = nullptr;
    selected_ = symbol;
    host_.SelectionChanged(symbol);
    viewport()->update();
}

// The first symbol becomes the single selection, a second different one turns it into a multiple
// selection of both (the host is then told null), and later ones are appended once each. No
// repaint happens here, so callers update the viewport.
void TEditAreaFrame::AddToSelection(TSymbol* symbol) {
    if (!symbol) return;
    if (!selected_ && multi_.empty()) {
        selected_ = symbol;
        host_.SelectionChanged(symbol);
        return;
    }
    if (multi_.empty()) {
        if (symbol == selected_) return;
        multi_ = {selected_, symbol};
        host_.SelectionChanged(nullptr);
        return;
    }
    if (std::find(multi_.begin(), multi_.end(), symbol) == multi_.end()) multi_.push_back(symbol);
}

// With a multiple selection a missing symbol is added and, when removal is set, a present one is
// removed, falling back to a single selection once one is left. Otherwise the symbol becomes the
// single selection or joins the selected one in a multiple selection; toggling the selected symbol
// itself changes nothing.
void TEditAreaFrame::Toggle(TSymbol* symbol, bool removal) {
    if (!multi_.empty()) {
        auto it = std::find(multi_.begin(), multi_.end(), symbol);
        if (it == multi_.end()) {
            multi_.push_back(symbol);
        } else if (removal) {
            multi_.erase(it);
            if (multi_.size() == 1) {
                TSymbol* remaining = multi_.front();
                multi_.clear();
                selected_ = remaining;
                host_.SelectionChanged(remaining);
            }
        }
    } else if (!selected_) {
        selected_ = symbol;
        host_.SelectionChanged(symbol);
    } else if (selected_ != symbol) {
        multi_ = {selected_, symbol};
        host_.SelectionChanged(nullptr);
    }
    viewport()->update();
}

void TEditAreaFrame::RevealAndSelect(TSymbol& symbol) {
    const QSize view = viewport()->size();
    // fits asks whether the symbol would lie inside the viewport with both scroll values at zero;
    // before asks whether it starts above or left of the current scroll. In either case the view
    // scrolls to put its corner at the top-left, as far as the ranges allow.
    const bool fits = symbol.Left + symbol.SymbolSize <= view.width() &&
                      symbol.Top + symbol.SymbolSize <= view.height();
    const bool before =
        symbol.Left < horizontalScrollBar()->value() || symbol.Top < verticalScrollBar()->value();
    if (!fits || before) {
        horizontalScrollBar()->setValue(symbol.Left);
        verticalScrollBar()->setValue(symbol.Top);
    }
    Select(&symbol);
}

void TEditAreaFrame::EndPendingConnection() {
    // Does nothing without a pending click; otherwise it also cancels the click in the shared
    // protocol and clears the status hint.
    if (!pending_) return;
    pending_.reset();
    host_.Connections().Cancel();
    host_.ShowStatus(QString());
    viewport()->update();
}

void TEditAreaFrame::LeaveModes() {
    EndPendingConnection();
    placement_.reset();
    band_.reset();
    move_.reset();
    host_.PasteMode() = false;
    // Releases the pointer grabbed for placing.
    if (QWidget::mouseGrabber() == viewport()) viewport()->releaseMouse();
    unsetCursor();
    selected_ = nullptr;
    multi_.clear();
    alignAnchor_ = nullptr;
    // The next arrow-key move takes a fresh undo snapshot.
    keyMoveSnapshot_ = true;
    host_.SelectionChanged(nullptr);
    host_.ShowStatus(QString());
    host_.Scheme().NormalizeCompartments();
    viewport()->update();
}

void TEditAreaFrame::UpdateHint(QPoint viewPoint, QPoint globalPoint) {
    if (!host_.SymbolHintEnabled()) return;
    TSymbol* symbol = SymbolAt(ToLayer(viewPoint));
    if (!symbol) {
        hint_.HideHint();
        hint_.ForgetSymbol();
        return;
    }
    // A hint for another symbol is hidden; a new one is armed only when none is shown or waiting,
    // so moving within one symbol does not restart it.
    if (symbol != hint_.HintedSymbol()) hint_.HideHint();
    if (!hint_.isVisible() && !hint_.Armed())
        hint_.Arm(symbol, QString::fromStdString(SymbolHintText(host_.Scheme(), *symbol)),
                  globalPoint);
}

void TEditAreaFrame::ClearLayer() {
    // LeaveModes runs first, so no selection, pending connection or move still points to a symbol
    // the scheme is about to destroy.
    LeaveModes();
    host_.Scheme().ClearLayer(layer_);
    UpdateExtent();
    viewport()->update();
}

} // namespace kr
