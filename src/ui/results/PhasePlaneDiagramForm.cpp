#include "ui/results/PhasePlaneDiagramForm.h"

#include "ui/results/GraphPreferenceDialog.h"
#include "ui/results/TimeCourseGraphForm.h"

#include <QTabWidget>
#include <QToolBar>

#include <algorithm>

namespace kr {

namespace {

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
        int active = Tabs()->currentIndex();
        preference_.ExchangeAxes();
        RebuildGraph();
        if (active >= 0 && active < TabCount()) Tabs()->setCurrentIndex(active);
    });
}

void TPhasePlaneDiagramForm::FillChart(TExtChart& chart, int run) {
    const TCalculationData& data = *Source().Data;
    chart.clearGraphs();
    chart.legend->setVisible(false);
    chart.yAxis2->setVisible(false);
    QCPGraph* graph = chart.addGraph();
    const QColor colour = QColor::fromRgb(runColours_[0]);
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setPen(QPen(colour));
    graph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, preference_.PointSize));
    const int vertical = ColumnOf(preference_.GraphVariables, preference_.VerticalVariable);
    const int horizontal = ColumnOf(preference_.GraphVariables, preference_.HorizontalVariable);
    chart.yAxis->setLabel(QString::fromStdString(preference_.VerticalVariable));
    chart.xAxis->setLabel(QString::fromStdString(preference_.HorizontalVariable));
    if (vertical < 1 || horizontal < 1 || vertical >= data.ColumnCount ||
        horizontal >= data.ColumnCount)
        return;
    QVector<QCPGraphData> points;
    points.reserve(data.RowCount);
    for (int row = 0; row < data.RowCount; ++row) {
        double x = data.GetCalcValue(run, horizontal, row);
        double y = data.GetCalcValue(run, vertical, row);
        if (x == MissingValue || y == MissingValue) break;
        points.append(QCPGraphData(x, y));
    }
    auto container = QSharedPointer<QCPGraphDataContainer>::create();
    container->set(points, false);
    graph->setData(container);
}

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

void TPhasePlaneDiagramForm::OnSeriesDoubleClicked(TExtChart& chart, QCPAbstractPlottable* series) {
    int index = 0;
    for (int i = 0; i < chart.graphCount(); ++i)
        if (chart.graph(i) == series) index = i;
    QColor colour = ChooseColourOf(this, series->pen().color());
    if (!colour.isValid()) return;
    runColours_[index % 25] = colour.rgb() & 0xFFFFFF;
    auto* graph = static_cast<QCPGraph*>(series);
    graph->setPen(QPen(colour));
    graph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, preference_.PointSize));
    chart.replot();
}

} // namespace kr
