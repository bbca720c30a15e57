#pragma once

#include "ui/results/AxisScaling.h"

#include <qcustomplot.h>

namespace kr {

// The tick labels of an axis in one of the graph label formats, at a fixed increment.
class TAxisTicker : public QCPAxisTickerFixed {
public:
    AxisLabelFormat Format = AxisLabelFormat::Plain;

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;
};

// The chart of one result tab: a plot with a legend, axes scaled and labelled as the
// result windows want, rectangle zoom (dragging toward the upper left, or "Undo Zoom"
// from the context menu, undoes it) and saving as a bitmap, PDF or SVG file.
class TExtChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit TExtChart(QWidget* parent = nullptr);

    // Sets an axis's range, tick increment and label format.
    void ApplyScale(QCPAxis* axis, const TAxisScale& scale);
    TAxisTicker* Ticker(QCPAxis* axis) const;
    // A one-line text under the plot ("" removes it).
    void SetFoot(const QString& text);

    // Saves the picture by the file's extension: .pdf, .svg, .png, .jpg, or a 24-bit
    // bitmap for .bmp and any other name. The picture goes to a file beside the target
    // first and replaces it only when complete. Returns false when it cannot be written.
    bool SaveChart(const QString& path);
    // The picture on a white background.
    QPixmap Picture();

    // Shows the legend in a column right of the axes, where it covers no data, or hides it.
    void PlaceLegendBeside(bool shown);
    bool LegendBeside() const { return legendColumn_ != nullptr; }
    // The legend entries that fit beside the plot at the chart's present height.
    int LegendRowsThatFit() const;

    // Zooms to a rectangle in widget coordinates, as a rectangle drag does.
    void ZoomToRect(const QRect& rect);

signals:
    // The user undid a zoom; the owner sets the axes back.
    void UndoZoom();
    // A double-click on a series.
    void SeriesDoubleClicked(QCPAbstractPlottable* series);

private:
    void OnSelectionAccepted(const QRect& rect, QMouseEvent* event);
    bool SaveSvg(const QString& path);
    QCPTextElement* foot_ = nullptr;
    QCPLayoutGrid* legendColumn_ = nullptr; // holds the legend while it is beside the plot
};

} // namespace kr
