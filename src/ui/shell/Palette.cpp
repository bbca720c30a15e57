#include "ui/shell/Palette.h"

#include "document/Libraries.h"
#include "ui/editor/SymbolFace.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace kr {

namespace {

QIcon FaceIcon(const QColor& colour) {
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(140), 1));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(1.5, 1.5, 15, 15));
    return QIcon(pixmap);
}

} // namespace

TPalette::TPalette(QWidget* parent) : QListWidget(parent) {
    setMouseTracking(true);
    setIconSize(QSize(18, 18));
    setSpacing(0);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet("QListWidget { background: palette(window); outline: none; }"
                  "QListWidget::item { height: 32px; padding-left: 6px; color: black; }"
                  "QListWidget::item:hover { color: red; background: transparent; }"
                  "QListWidget::item:selected { color: red; background: #E8EEF8; }");
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = this->row(item);
        // The entry is not kept highlighted: placement shows itself in the edit area, and
        // takes the pointer there (the palette is told of no leaving while it is held).
        clearSelection();
        if (row >= 0 && row < EntryCount()) emit EntryChosen(entries_[static_cast<size_t>(row)]);
        if (!viewport()->rect().contains(viewport()->mapFromGlobal(QCursor::pos())) ||
            QWidget::mouseGrabber())
            ClearHover();
    });
}

void TPalette::SetEntries(const std::vector<pugi::xml_node>& entries, const TLibraries& libraries) {
    clear();
    entries_.clear();
    for (const pugi::xml_node& entry : entries) {
        const QString type = QString::fromUtf8(entry.attribute("SymbolType").value());
        if (type.isEmpty()) continue;
        QColor colour = Qt::white;
        try {
            colour = RgbColour(libraries.MakeTemplate(entry)->FillColour);
        } catch (const std::exception&) {
        }
        auto* item = new QListWidgetItem(FaceIcon(colour), type, this);
        item->setToolTip(type);
        entries_.push_back(entry);
    }
}

void TPalette::leaveEvent(QEvent* event) {
    // The hover colour goes with the pointer.
    QListWidget::leaveEvent(event);
    ClearHover();
}

void TPalette::ClearHover() {
    // The item view forgets the entry under the pointer on a hover leave of its viewport.
    const QPointF outside(-1, -1);
    QHoverEvent leave(QEvent::HoverLeave, outside, viewport()->mapToGlobal(outside), outside);
    QCoreApplication::sendEvent(viewport(), &leave);
    viewport()->update();
}

void TPalette::wheelEvent(QWheelEvent* event) {
    // Taken here either way, so that no panel around the palette scrolls instead.
    event->accept();
    if (wheelStep_ <= 0) return;
    constexpr int Notch = 120;
    wheelRest_ += event->angleDelta().y();
    const int notches = wheelRest_ / Notch;
    wheelRest_ -= notches * Notch;
    if (notches != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * wheelStep_);
}

int TPalette::IndexOf(const QString& symbolType) const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->text() == symbolType) return i;
    return -1;
}

} // namespace kr
