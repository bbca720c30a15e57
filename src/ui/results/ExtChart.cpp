#include "ui/results/ExtChart.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QSvgGenerator>

#include <algorithm>

namespace kr {

QString TAxisTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return QString::fromStdString(AxisLabelText(tick, Format));
}

TExtChart::TExtChart(QWidget* parent) : QCustomPlot(parent) {
    setFocusPolicy(Qt::NoFocus);
    setBackground(palette().window());
    QFont font("Tahoma", 8);
    legend->setVisible(true);
    legend->setBrush(QColor(0xA6, 0xCA, 0xF0));
    legend->setFont(font);
    legend->setIconSize(50, 12);
    for (QCPAxis* axis : {xAxis, yAxis, yAxis2}) {
        axis->setTickLabelFont(font);
        axis->setLabelFont(font);
        axis->setTicker(QSharedPointer<QCPAxisTicker>(new TAxisTicker));
    }
    yAxis2->setVisible(true);
    // Room for the last tick label of the time axis, which is dropped when it would be
    // cut off at the edge.
    axisRect()->setMinimumMargins(QMargins(15, 15, 30, 15));
    setNoAntialiasingOnDrag(true);
    // Polylines are drawn segment by segment: stroking a wide pen along a long polyline
    // as one path costs far more than the lines themselves.
    setPlottingHint(QCP::phFastPolylines, true);
    // Zooming is by rectangle only; the owner decides the scales after it.
    setSelectionRectMode(QCP::srmCustom);
    connect(selectionRect(), &QCPSelectionRect::accepted, this, &TExtChart::OnSelectionAccepted);
    connect(this, &QCustomPlot::plottableDoubleClick, this,
            [this](QCPAbstractPlottable* p, int, QMouseEvent*) { emit SeriesDoubleClicked(p); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction("Undo Zoom", this, &TExtChart::UndoZoom);
        menu.exec(mapToGlobal(at));
    });
}

TAxisTicker* TExtChart::Ticker(QCPAxis* axis) const {
    return dynamic_cast<TAxisTicker*>(axis->ticker().data());
}

void TExtChart::ApplyScale(QCPAxis* axis, const TAxisScale& scale) {
    axis->setRange(scale.Min, scale.Max);
    if (TAxisTicker* ticker = Ticker(axis)) {
        ticker->Format = scale.Format;
        ticker->setTickStep(scale.Increment > 0.0 ? scale.Increment : 1.0);
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
        ticker->setTickCount(5);
    }
    axis->setPadding(scale.LabelWidth > 25 ? 4 : 0);
}

void TExtChart::SetFoot(const QString& text) {
    if (text.isEmpty()) {
        if (foot_) {
            plotLayout()->remove(foot_);
            plotLayout()->simplify();
            foot_ = nullptr;
        }
        return;
    }
    if (!foot_) {
        foot_ = new QCPTextElement(this, text, QFont("Tahoma", 8));
        plotLayout()->addElement(plotLayout()->rowCount(), 0, foot_);
    }
    foot_->setText(text);
}

void TExtChart::ZoomToRect(const QRect& rect) {
    for (QCPAxis* axis : {xAxis, yAxis, yAxis2}) {
        if (!axis->visible()) continue;
        QCPRange range(
            axis->pixelToCoord(axis->orientation() == Qt::Horizontal ? rect.left() : rect.bottom()),
            axis->pixelToCoord(axis->orientation() == Qt::Horizontal ? rect.right() : rect.top()));
        range = range.bounded(-1e300, 1e300);
        ApplyScale(axis, ZoomedScale(range.lower, range.upper, axis != xAxis));
    }
    replot();
}

void TExtChart::OnSelectionAccepted(const QRect& rect, QMouseEvent* event) {
    // A rectangle dragged toward the upper left undoes the zoom.
    const QPoint end = event->pos();
    const bool backwards = end.x() < rect.right() && end.x() <= rect.left();
    if (backwards) {
        emit UndoZoom();
        return;
    }
    if (rect.width() < 3 || rect.height() < 3) return;
    ZoomToRect(rect.normalized());
}

void TExtChart::PlaceLegendBeside(bool shown) {
    if (shown && !legendColumn_) {
        axisRect()->insetLayout()->take(legend);
        axisRect()->insetLayout()->simplify();
        // The legend at the top of its column; an empty element below takes the rest.
        legendColumn_ = new QCPLayoutGrid;
        plotLayout()->addElement(0, 1, legendColumn_);
        plotLayout()->setColumnStretchFactor(1, 0.001);
        legendColumn_->addElement(0, 0, legend);
        legendColumn_->addElement(1, 0, new QCPLayoutElement(this));
        legendColumn_->setRowStretchFactor(0, 0.001);
        legendColumn_->setMargins(QMargins(0, 15, 6, 0));
    } else if (!shown && legendColumn_) {
        legendColumn_->take(legend);
        plotLayout()->remove(legendColumn_);
        plotLayout()->simplify();
        legendColumn_ = nullptr;
        axisRect()->insetLayout()->addElement(legend, Qt::AlignRight | Qt::AlignTop);
    }
    // An entry is clipped to its rectangle: room below the text keeps underscores visible.
    for (int i = 0; i < legend->itemCount(); ++i)
        legend->item(i)->setMargins(QMargins(2, 0, 2, 3));
    legend->setVisible(shown);
}

int TExtChart::LegendRowsThatFit() const {
    const int row = QFontMetrics(legend->font()).height() + legend->rowSpacing() + 1;
    return std::max(0, (height() - 70) / std::max(1, row));
}

QPixmap TExtChart::Picture() {
    setBackground(Qt::white);
    QPixmap picture = toPixmap(width(), height());
    setBackground(palette().window());
    return picture;
}

bool TExtChart::SaveSvg(const QString& path) {
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(size());
    generator.setViewBox(QRect(QPoint(0, 0), size()));
    generator.setTitle("Time course");
    QCPPainter painter;
    if (!painter.begin(&generator)) return false;
    toPainter(&painter, width(), height());
    return painter.end();
}

bool TExtChart::SaveChart(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    try {
        // Qt writes the picture into the output file's temporary file beside the target,
        // which replaces the target only once the picture is complete.
        TOutputFile output(path.toStdString());
        const QString temporary = QString::fromStdString(output.TemporaryPath());
        bool written = false;
        if (suffix == "pdf" || suffix == "svg") {
            // The same white background as the bitmaps.
            setBackground(Qt::white);
            written = suffix == "pdf" ? savePdf(temporary, width(), height()) : SaveSvg(temporary);
            setBackground(palette().window());
        } else {
            QImage image = Picture().toImage().convertToFormat(QImage::Format_RGB888);
            const char* format = suffix == "png"                         ? "PNG"
                                 : (suffix == "jpg" || suffix == "jpeg") ? "JPG"
                                                                         : "BMP";
            written = image.save(temporary, format);
        }
        if (!written) return false;
        output.Commit();
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace kr
