// Filling a number grid by dragging an edge of its selection.
#include "ui/analyses/AnalysisWidgets.h"

#include <QMouseEvent>

#include <algorithm>

namespace kr {

namespace {

// How close to the selection's border a press grabs the edge, in pixels.
constexpr int EdgeGrip = 3;

} // namespace

std::optional<Qt::Edge> TNumberGrid::SelectionEdgeAt(const QPoint& at) const {
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.size() != 1) return std::nullopt;
    const QTableWidgetSelectionRange& r = ranges.front();
    const QRect box = visualRect(model()->index(r.topRow(), r.leftColumn()))
                          .united(visualRect(model()->index(r.bottomRow(), r.rightColumn())));
    if (!box.adjusted(-EdgeGrip, -EdgeGrip, EdgeGrip, EdgeGrip).contains(at)) return std::nullopt;
    if (std::abs(at.y() - box.bottom()) <= EdgeGrip) return Qt::BottomEdge;
    if (std::abs(at.x() - box.right()) <= EdgeGrip) return Qt::RightEdge;
    if (std::abs(at.y() - box.top()) <= EdgeGrip) return Qt::TopEdge;
    if (std::abs(at.x() - box.left()) <= EdgeGrip) return Qt::LeftEdge;
    return std::nullopt;
}

void TNumberGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && state() != QAbstractItemView::EditingState)
        if (std::optional<Qt::Edge> edge = SelectionEdgeAt(event->position().toPoint())) {
            const QTableWidgetSelectionRange range = selectedRanges().front();
            fill_ = TFillDrag{range, *edge, range};
            event->accept();
            return;
        }
    QTableWidget::mousePressEvent(event);
}

void TNumberGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!fill_) return QTableWidget::mouseMoveEvent(event);
    FollowFillDrag(event->position().toPoint());
    event->accept();
}

void TNumberGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (!fill_) return QTableWidget::mouseReleaseEvent(event);
    FollowFillDrag(event->position().toPoint());
    const TFillDrag drag = *fill_;
    fill_.reset();
    Fill(drag.Original, drag.Current);
    event->accept();
}

void TNumberGrid::FollowFillDrag(const QPoint& at) {
    const int row = rowAt(at.y());
    const int column = columnAt(at.x());
    const QTableWidgetSelectionRange& o = fill_->Original;
    int top = o.topRow(), bottom = o.bottomRow(), left = o.leftColumn(), right = o.rightColumn();
    // The selection only grows, and only across the edge that was grabbed.
    switch (fill_->Edge) {
    case Qt::BottomEdge:
        if (row >= 0) bottom = std::max(bottom, row);
        break;
    case Qt::TopEdge:
        if (row >= 0) top = std::min(top, row);
        break;
    case Qt::RightEdge:
        if (column >= 0) right = std::max(right, column);
        break;
    case Qt::LeftEdge:
        if (column >= 0) left = std::min(left, std::max(column, firstEditable_));
        break;
    }
    const QTableWidgetSelectionRange grown(top, left, bottom, right);
    if (grown.topRow() == fill_->Current.topRow() &&
        grown.bottomRow() == fill_->Current.bottomRow() &&
        grown.leftColumn() == fill_->Current.leftColumn() &&
        grown.rightColumn() == fill_->Current.rightColumn())
        return;
    fill_->Current = grown;
    clearSelection();
    setRangeSelected(grown, true);
}

void TNumberGrid::Fill(const QTableWidgetSelectionRange& original,
                       const QTableWidgetSelectionRange& grown) {
    // Every added cell takes the value of the nearest cell of the original selection, which
    // lies in the row or column that formed the dragged edge.
    for (int row = grown.topRow(); row <= grown.bottomRow(); ++row)
        for (int column = std::max(grown.leftColumn(), firstEditable_);
             column <= grown.rightColumn(); ++column) {
            const bool added = row < original.topRow() || row > original.bottomRow() ||
                               column < original.leftColumn() || column > original.rightColumn();
            if (!added) continue;
            const int fromRow = std::clamp(row, original.topRow(), original.bottomRow());
            const int fromColumn =
                std::clamp(column, original.leftColumn(), original.rightColumn());
            SetText(row, column, Text(fromRow, fromColumn));
        }
}

} // namespace kr
