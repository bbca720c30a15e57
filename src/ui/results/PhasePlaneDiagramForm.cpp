/*
 * Draws a phase-plane diagram inside the generic graph form. Each chart plots the preference's
 * horizontal variable against its vertical one as unconnected points, one series per run. A scan
 * puts every run on a single tab with a legend of scan values. Other variants draw one run per
 * page. An estimation also adds the measured points of the sheet with the same index. Automatic
 * axis scales are computed from the plotted series and written back into the preference.
 * Double-clicking a series edits the shared run colour table in place.
 */
#include "ui/results/PhasePlaneDiagramForm.h"

#include "ui/results/GraphPreferenceDialog.h"
#include "ui/results/TimeCourseGraphForm.h"

#include "platform/NumberFormat.h"

#include <QTabWidget>
#include <QToolBar>

#include <algorithm>

namespace kr {

namespace {

// Returns the list position plus one, so the result lines up with data columns starting at 1; -1
// when the name is absent. For example, {"A","B"} with "B" gives 2.
int ColumnOf(const std::vector<std::string>& variables, const std::string& name) {
    auto found = std::find(variables.begin(), variables.end(), name);
    return found == variables.end() ? -1 : static_cast<int>(found - variables.begin()) + 1;
}

} // namespace

TPhasePlaneDiagramForm::TPhasePlaneDiagramForm(const TResultSource& source,
                                               TPhasePlaneDiagramPreference& preference,
                                               TColourTable& runColours, Interaction& ui,
                                               QWidget* parent)
    : TGraphForm(source, ui, parent), preference_(preference), runColours_(runColours) {
    setWindowTitle("Phase Plane Diagram");
    ExchangeAction = new QAction("&Exchange Left Axis for Bottom Axis", this);
    ExchangeAction->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    editMenu()->addAction(ExchangeAction);
    toolBar()->addAction(ExchangeAction);
    connect(ExchangeAction, &QAction::triggered, this, [this] {
        // The current tab is captured before the rebuild and restored afterwards only while it is
        // still a valid index.
        int active = Tabs()->currentIndex();
        preference_.ExchangeAxes();
        RebuildGraph();
        if (active >= 0 && active < TabCount()) Tabs()->setCurrentIndex(active);
    });
}

// A scan with data yields exactly one page and a scan without data none; other variants use the
// base form's count.
int TPhasePlaneDiagramForm::PageCount() const {
    // The scan draws every run on a single tab.
    if (Source().Variant == ResultVariant::Scan) return Source().Data ? 1 : 0;
    return TGraphForm::PageCount();
}

bool TPhasePlaneDiagramForm::TabStripShown() const {
    return Source().Variant == ResultVariant::Estimation;
}

// The series is created and styled before the column checks, so the caller always gets a graph it
// can name, left empty when a variable is missing.
QCPGraph* TPhasePlaneDiagramForm::AddRun(TExtChart& chart, int run, const QColor& colour) {
    const TCalculationData& data = *Source().Data;
    QCPGraph* graph = chart.addGraph();
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setPen(QPen(colour));
    graph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, preference_.PointSize));
    const int vertical = ColumnOf(preference_.GraphVariables, preference_.VerticalVariable);
    const int horizontal = ColumnOf(preference_.GraphVariables, preference_.HorizontalVariable);
    // Both columns must be at least 1 and below the data's column count.
    if (vertical < 1 || horizontal < 1 || vertical >= data.ColumnCount ||
        horizontal >= data.ColumnCount)
        return graph;
    QVector<QCPGraphData> points;
    points.reserve(data.RowCount);
    for (int row = 0; row < data.RowCount; ++row) {
        double x = data.GetCalcValue(run, horizontal, row);
        double y = data.GetCalcValue(run, vertical, row);
        // Drawing stops at the first row where either value is missing, so no later row of that
        // run is plotted.
        if (x == MissingValue || y == MissingValue) break;
        points.append(QCPGraphData(x, y));
    }
    auto container = QSharedPointer<QCPGraphDataContainer>::create();
    // Passing false tells QCustomPlot the points are not already sorted, so it sorts them by x.
    container->set(points, false);
    graph->setData(container);
    return graph;
}

// The measured points of an experiment sheet where both variables were measured:
// outlined circles in the colour of the run.
void TPhasePlaneDiagramForm::AddMeasured(TExtChart& chart, int sheet) {
    // Requires a non-null Estimation, which FillChart checks before calling.
    const TOptConditions& opt = *Source().Estimation;
    const QColor colour = QColor::fromRgb(runColours_[0]);
    // A point size of 1 gives 2, sizes up to 4 (0 and negatives included) give 4, and anything
    // larger gives 6.
    const int size = preference_.PointSize == 1 ? 2 : preference_.PointSize <= 4 ? 4 : 6;
    QCPGraph* graph = chart.addGraph();
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setPen(QPen(colour));
    graph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(colour.darker(150)), colour, size));
    const int vertical = ColumnOf(preference_.GraphVariables, preference_.VerticalVariable);
    const int horizontal = ColumnOf(preference_.GraphVariables, preference_.HorizontalVariable);
    // If the sheet or either column is out of range, the empty but styled series stays on the
    // chart.
    if (sheet >= static_cast<int>(opt.ExpValues.size()) || vertical < 1 || horizontal < 1 ||
        vertical >= static_cast<int>(opt.ExpValues[sheet].size()) ||
        horizontal >= static_cast<int>(opt.ExpValues[sheet].size()))
        return;
    const auto& xs = opt.ExpValues[sheet][horizontal];
    const auto& ys = opt.ExpValues[sheet][vertical];
    // The row count is the smallest of the sheet's row count and the two column lengths; unlike
    // AddRun, a missing value skips only its own row.
    const int rows = std::min(
        {opt.ExpRowCounts[sheet], static_cast<int>(xs.size()), static_cast<int>(ys.size())});
    QVector<QCPGraphData> points;
    for (int row = 0; row < rows; ++row)
        if (xs[row] != MissingValue && ys[row] != MissingValue)
            points.append(QCPGraphData(xs[row], ys[row]));
    graph->data()->set(points, false);
}

void TPhasePlaneDiagramForm::FillChart(TExtChart& chart, int page) {
    chart.clearGraphs();
    chart.yAxis2->setVisible(false);
    chart.yAxis->setLabel(QString::fromStdString(preference_.VerticalVariable));
    chart.xAxis->setLabel(QString::fromStdString(preference_.HorizontalVariable));
    if (Source().Variant == ResultVariant::Scan) {
        chart.legend->setVisible(true);
        const TScanConditions* scan = Source().Scan;
        // Run colours wrap every 25 entries: run 27 uses entry 2.
        for (int run = 0; run < Source().Data->RunCount; ++run) {
            QCPGraph* graph = AddRun(chart, run, QColor::fromRgb(runColours_[run % 25]));
            // A run past the end of the scan's value list, or a missing scan, is labelled with
            // MissingValue passed through FormatGeneral.
            const double value = scan && run < static_cast<int>(scan->ScanValues.size())
                                     ? scan->ScanValues[run]
                                     : MissingValue;
            graph->setName(QString::fromStdString(FormatGeneral(value)) + " ");
        }
        return;
    }
    chart.legend->setVisible(false);
    // Other variants draw the page's run in colour 0; the page number is used as the run index.
    AddRun(chart, page, QColor::fromRgb(runColours_[0]));
    if (Source().Variant == ResultVariant::Estimation && Source().Estimation)
        AddMeasured(chart, page);
}

// An automatic axis takes the range of every series on the tab and stores the resulting scale in
// the preference; a manual axis uses the stored bounds.
void TPhasePlaneDiagramForm::ApplyAxisSettings(int tab) {
    TExtChart* chart = Chart(tab);
    if (!chart) return;
    QList<QCPGraph*> series;
    for (int i = 0; i < chart->graphCount(); ++i)
        series.append(chart->graph(i));
    double largest, smallest;
    if (preference_.LeftAxisAuto) {
        SeriesRange(series, false, largest, smallest);
        TAxisScale scale = AutoRangeAxis(largest, smallest);
        chart->ApplyScale(chart->yAxis, scale);
        preference_.LeftAxisMin = scale.Min;
        preference_.LeftAxisMax = scale.Max;
    } else {
        chart->ApplyScale(chart->yAxis,
                          SetAxisRange(preference_.LeftAxisMin, preference_.LeftAxisMax));
    }
    if (preference_.BottomAxisAuto) {
        // The automatic bottom axis starts at 0.
        SeriesRange(series, true, largest, smallest);
        // The smallest value that SeriesRange returns is not used for this axis.
        TAxisScale scale = AutoRangeAxis(largest, 0.0);
        chart->ApplyScale(chart->xAxis, scale);
        preference_.BottomAxisMin = scale.Min;
        preference_.BottomAxisMax = scale.Max;
    } else {
        chart->ApplyScale(chart->xAxis,
                          SetAxisRange(preference_.BottomAxisMin, preference_.BottomAxisMax));
    }
}

QDialog* TPhasePlaneDiagramForm::MakePreferenceDialog() {
    return new TPhasePlanePreferenceDialog(preference_, UI, this);
}

// If the clicked series is not found among the graphs, index stays 0.
void TPhasePlaneDiagramForm::OnSeriesDoubleClicked(TExtChart& chart, QCPAbstractPlottable* series) {
    int index = 0;
    for (int i = 0; i < chart.graphCount(); ++i)
        if (chart.graph(i) == series) index = i;
    QColor colour = ChooseColourOf(this, series->pen().color());
    if (!colour.isValid()) return;
    // In the estimation variant the simulated and measured points share run colour 0.
    const bool estimation = Source().Variant == ResultVariant::Estimation;
    if (estimation) index = 0;
    // Only the RGB bits are kept, matching the table's 0xRRGGBB form; the index wraps at 25, the
    // same as in FillChart.
    runColours_[index % 25] = colour.rgb() & 0xFFFFFF;
    auto recolour = [&](QCPGraph* graph) {
        graph->setPen(QPen(colour));
        QCPScatterStyle style = graph->scatterStyle();
        // Measured points, drawn as circles, keep their darker outline.
        style.setPen(
            QPen(style.shape() == QCPScatterStyle::ssCircle ? colour.darker(150) : colour));
        style.setBrush(colour);
        graph->setScatterStyle(style);
    };
    if (!estimation) {
        recolour(static_cast<QCPGraph*>(series));
        chart.replot();
        return;
    }
    // In the estimation variant every series on every tab uses colour 0, so all of them are
    // recoloured and replotted.
    for (int tab = 0; tab < TabCount(); ++tab) {
        for (int i = 0; i < Chart(tab)->graphCount(); ++i)
            recolour(Chart(tab)->graph(i));
        Chart(tab)->replot();
    }
}

} // namespace kr
