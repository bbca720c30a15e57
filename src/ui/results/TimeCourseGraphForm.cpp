/*
 * Draws time-course results as one chart per run, or, in a scan's by-variable view, one chart per
 * selected variable with a line per scan point. It overrides hooks of the base graph form: page
 * count and caption, chart filling, axis settings and the after-rebuild step. The graph preference
 * decides which lines show and on which value axis. Estimation charts get measured-point series
 * appended after the variable lines, so series variables + i pairs with line i. Colour edits, the
 * side list and the by-variable toggle write back into the preference or the scan conditions and
 * then rebuild or replot.
 */
#include "ui/results/TimeCourseGraphForm.h"

#include "ui/results/AxisTitle.h"
#include "ui/results/GraphPreferenceDialog.h"
#include "ui/results/VariableListPanel.h"

#include "platform/NumberFormat.h"

#include <QTabWidget>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

// Colours are held in the preferences as 0xRRGGBB values, masked in the colour setters below.
QColor ColourOf(std::uint32_t rgb) {
    return QColor::fromRgb(rgb);
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The points of one variable up to the first row whose time or value is missing; made
// once and shared by the series without a further copy.
QSharedPointer<QCPGraphDataContainer> SeriesData(const TCalculationData& data, int run,
                                                 int column) {
    // Column 0 is time. Points stop at the first missing time or value, so a run that ended early
    // draws only its computed part. For example, rows at times 0, 1, 2 with row 2's value missing
    // give two points.
    QVector<QCPGraphData> points;
    points.reserve(data.RowCount);
    for (int row = 0; row < data.RowCount; ++row) {
        double time = data.GetCalcValue(run, 0, row);
        double value = data.GetCalcValue(run, column, row);
        if (time == MissingValue || value == MissingValue) break;
        points.append(QCPGraphData(time, value));
    }
    auto container = QSharedPointer<QCPGraphDataContainer>::create();
    // The points are passed as already sorted by time, so the rows are expected in increasing
    // time.
    container->set(points, true);
    return container;
}

// Legend swatches narrow as names grow: names of 1, 2 or 3 characters give 60, 50 and 40. Longer
// names give 150 divided by the length, rounded, so 7 characters give 21. A length of 0 counts as
// 1.
int SwatchWidth(int longestTitle) {
    int length = std::max(1, longestTitle);
    if (length == 1) return 60;
    if (length == 2) return 50;
    if (length == 3) return 40;
    return static_cast<int>(std::lround(150.0 / length));
}

} // namespace

// Both bounds start at 0, so the range always includes zero. For example, values 2 to 5 give
// smallest 0 and largest 5. Hidden or empty series, and those with no found range, are skipped;
// with none left the result is 0 and 0.
void SeriesRange(const QList<QCPGraph*>& series, bool keys, double& largest, double& smallest) {
    largest = 0.0;
    smallest = 0.0;
    for (QCPGraph* graph : series) {
        if (!graph->visible() || graph->dataCount() == 0) continue;
        bool found = false;
        QCPRange range = keys ? graph->getKeyRange(found) : graph->getValueRange(found);
        if (!found) continue;
        largest = std::max(largest, range.upper);
        smallest = std::min(smallest, range.lower);
    }
}

TTimeCourseGraphForm::TTimeCourseGraphForm(const TResultSource& source,
                                           TTimeCourseGraphPreference& preference, Interaction& ui,
                                           QWidget* parent)
    : TGraphForm(source, ui, parent), preference_(preference) {
    setWindowTitle("Time Course Graph");
    // The view toggle exists only on scan windows. Its state is stored in the scan conditions and
    // applied by a rebuild.
    if (source.Variant == ResultVariant::Scan && source.Scan) {
        ViewAction = new QAction("By &Variable", this);
        ViewAction->setObjectName("ExchangeRTAction");
        ViewAction->setToolTip("One tab per variable, one line per scan point");
        ViewAction->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        ViewAction->setCheckable(true);
        ViewAction->setChecked(source.Scan->ByVariableView);
        toolBar()->addAction(ViewAction);
        connect(ViewAction, &QAction::triggered, this, [this](bool checked) {
            if (!Source().Scan) return;
            Source().Scan->ByVariableView = checked;
            RebuildGraph();
        });
    }
    variableList_ = new TVariableListPanel;
    AddSidePanel(variableList_);
    connect(variableList_, &TVariableListPanel::ShownChanged, this,
            &TTimeCourseGraphForm::ShowVariables);
}

void TTimeCourseGraphForm::AfterRebuild() {
    BuildAxisTitles();
    FillVariableList();
}

// The side list mirrors GraphVariables in order, so the list's row indexes are the variable
// indexes that ShowVariables receives.
void TTimeCourseGraphForm::FillVariableList() {
    // One tab per variable needs no list: each tab has its name.
    variableList_->setVisible(!Source().ByVariable());
    if (Source().ByVariable()) return;
    std::vector<TVariableListPanel::TEntry> entries;
    const auto& variables = preference_.GraphVariables;
    for (int i = 0; i < static_cast<int>(variables.size()); ++i) {
        const std::string& name = variables[i];
        // An entry counts as shown when its name is on either axis list, and is marked right when
        // on the right list. Colours cycle over 25 slots, so variable 25 reuses slot 0.
        const bool right = Contains(preference_.RightAxisVariables, name);
        entries.push_back({QString::fromStdString(name),
                           ColourOf(preference_.VariableColours[i % 25]),
                           right || Contains(preference_.LeftAxisVariables, name), right});
    }
    variableList_->SetEntries(entries);
}

// Out-of-range indexes are ignored. Showing a variable adds it to the selection and, when it is on
// neither axis, to the left axis. Hiding removes it from all three lists.
void TTimeCourseGraphForm::ShowVariables(const std::vector<int>& indexes, bool shown) {
    auto drop = [](std::vector<std::string>& list, const std::string& name) {
        list.erase(std::remove(list.begin(), list.end(), name), list.end());
    };
    TTimeCourseGraphPreference& p = preference_;
    for (int i : indexes) {
        if (i < 0 || i >= static_cast<int>(p.GraphVariables.size())) continue;
        const std::string name = p.GraphVariables[i];
        if (shown) {
            if (!Contains(p.SelectedVariables, name)) p.SelectedVariables.push_back(name);
            if (!Contains(p.LeftAxisVariables, name) && !Contains(p.RightAxisVariables, name))
                p.LeftAxisVariables.push_back(name);
        } else {
            drop(p.SelectedVariables, name);
            drop(p.LeftAxisVariables, name);
            drop(p.RightAxisVariables, name);
        }
    }
    // The open tab is restored after the rebuild when it still exists.
    const int active = Tabs()->currentIndex();
    RebuildGraph();
    if (active >= 0 && active < TabCount()) Tabs()->setCurrentIndex(active);
}

void TTimeCourseGraphForm::PlaceLegend(TExtChart& chart) {
    int entries = 0;
    // Measured-point series have empty names, so only visible variable lines count. The legend
    // goes beside the chart when there is at least one entry and all entries fit.
    for (int i = 0; i < chart.graphCount(); ++i)
        if (chart.graph(i)->visible() && !chart.graph(i)->name().isEmpty()) ++entries;
    chart.PlaceLegendBeside(entries > 0 && entries <= chart.LegendRowsThatFit());
}

// Variable i reads data column i + 1, so only selected variables with such a column get a page.
// For example, 3 columns (time plus two) allow indexes 0 and 1.
std::vector<int> TTimeCourseGraphForm::PageVariables() const {
    std::vector<int> pages;
    const int columns = Source().Data ? Source().Data->ColumnCount : 0;
    for (int i = 0; i < static_cast<int>(preference_.GraphVariables.size()) && i + 1 < columns; ++i)
        if (Contains(preference_.SelectedVariables, preference_.GraphVariables[i]))
            pages.push_back(i);
    return pages;
}

int TTimeCourseGraphForm::PageCount() const {
    if (Source().ByVariable()) return static_cast<int>(PageVariables().size());
    return TGraphForm::PageCount();
}

QString TTimeCourseGraphForm::PageCaption(int page) const {
    if (Source().ByVariable()) {
        std::vector<int> variables = PageVariables();
        // The page must lie within PageVariables, which gives the index of the variable to name.
        return QString::fromStdString(preference_.GraphVariables[variables[page]]);
    }
    return TGraphForm::PageCaption(page);
}

QCPGraph* TTimeCourseGraphForm::Series(int tab, int index) const {
    TExtChart* chart = Chart(tab);
    if (!chart || index < 0 || index >= chart->graphCount()) return nullptr;
    return chart->graph(index);
}

// For example, with 4 graph variables the points of variable 1 are series 5. Other variants, and
// the by-variable view, have no measured series.
QCPGraph* TTimeCourseGraphForm::MeasuredSeries(int tab, int index) const {
    if (Source().Variant != ResultVariant::Estimation || Source().ByVariable()) return nullptr;
    return Series(tab, static_cast<int>(preference_.GraphVariables.size()) + index);
}

void TTimeCourseGraphForm::FillChart(TExtChart& chart, int page) {
    if (Source().ByVariable()) {
        FillVariable(chart, PageVariables()[page]);
        return;
    }
    FillRun(chart, page);
    if (Source().Variant == ResultVariant::Estimation && Source().Estimation)
        FillMeasured(chart, page);
}

// The scan's by-variable view: one line per scan point of one variable, all on the left
// axis, in the colours of the runs.
void TTimeCourseGraphForm::FillVariable(TExtChart& chart, int variable) {
    const TCalculationData& data = *Source().Data;
    chart.clearGraphs();
    chart.legend->setVisible(true);
    const TScanConditions& scan = *Source().Scan;
    for (int run = 0; run < data.RunCount; ++run) {
        QCPGraph* graph = chart.addGraph(chart.xAxis, chart.yAxis);
        const double value =
            run < static_cast<int>(scan.ScanValues.size()) ? scan.ScanValues[run] : MissingValue;
        graph->setName(QString::fromStdString(FormatGeneral(value)) + " ");
        graph->setPen(QPen(ColourOf(preference_.RunColours[run % 25]), preference_.LineWidth));
        graph->setData(SeriesData(data, run, variable + 1));
    }
}

// The measured points of an experiment sheet: circles in the colours of the lines, on the
// axis of their line, left out of the legend; hidden with their line.
void TTimeCourseGraphForm::FillMeasured(TExtChart& chart, int sheet) {
    const TOptConditions& opt = *Source().Estimation;
    const int lines = chart.graphCount();
    // Point size follows the line width: width 1 gives 2, other widths up to 4 give 4, wider lines
    // give 6.
    const int size = preference_.LineWidth == 1 ? 2 : preference_.LineWidth <= 4 ? 4 : 6;
    // Every line gets a points series, visible or not, so the index pairing with MeasuredSeries
    // holds. Each points series uses its line's value axis.
    for (int i = 0; i < lines; ++i) {
        QCPGraph* line = chart.graph(i);
        QCPGraph* points = chart.addGraph(chart.xAxis, line->valueAxis());
        const QColor colour = ColourOf(preference_.VariableColours[i % 25]);
        points->setName(QString()); // left out of the axis titles
        points->setLineStyle(QCPGraph::lsNone);
        points->setPen(QPen(colour));
        points->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, size));
        points->removeFromLegend();
        // Hidden when its line is hidden or the sheet lacks the variable's column. Column 0 holds
        // times and column i + 1 holds variable i.
        if (!line->visible() || sheet >= static_cast<int>(opt.ExpValues.size()) ||
            i + 1 >= static_cast<int>(opt.ExpValues[sheet].size())) {
            points->setVisible(false);
            continue;
        }
        const auto& times = opt.ExpValues[sheet][0];
        const auto& values = opt.ExpValues[sheet][i + 1];
        // The row count is the smallest of the sheet's recorded rows and both column lengths.
        // Unlike SeriesData, rows with a missing value are skipped rather than ending the series.
        const int rows = std::min({opt.ExpRowCounts[sheet], static_cast<int>(times.size()),
                                   static_cast<int>(values.size())});
        QVector<QCPGraphData> measured;
        for (int row = 0; row < rows; ++row)
            if (values[row] != MissingValue && times[row] != MissingValue)
                measured.append(QCPGraphData(times[row], values[row]));
        points->data()->set(measured, false);
    }
}

void TTimeCourseGraphForm::FillRun(TExtChart& chart, int run) {
    const TCalculationData& data = *Source().Data;
    chart.clearGraphs();
    chart.legend->setVisible(true);
    const auto& variables = preference_.GraphVariables;
    for (int i = 0; i < static_cast<int>(variables.size()); ++i) {
        const std::string& name = variables[i];
        // A name on both lists goes on the left axis. Every graph variable gets a series so that
        // the series index equals the variable index. Unselected variables, or those without a
        // data column, stay hidden and out of the legend.
        const bool left = Contains(preference_.LeftAxisVariables, name);
        const bool right = !left && Contains(preference_.RightAxisVariables, name);
        QCPGraph* graph = chart.addGraph(chart.xAxis, right ? chart.yAxis2 : chart.yAxis);
        graph->setName(QString::fromStdString(name));
        graph->setPen(QPen(ColourOf(preference_.VariableColours[i % 25]), preference_.LineWidth));
        if ((left || right) && i + 1 < data.ColumnCount) {
            graph->setData(SeriesData(data, run, i + 1));
        } else {
            graph->setVisible(false);
            graph->removeFromLegend();
        }
    }
}

void TTimeCourseGraphForm::ApplyAxisSettings(int tab) {
    TExtChart* chart = Chart(tab);
    if (!chart) return;
    QList<QCPGraph*> left, right;
    int longest = 0;
    for (int i = 0; i < chart->graphCount(); ++i) {
        QCPGraph* graph = chart->graph(i);
        if (!graph->visible()) continue;
        (graph->valueAxis() == chart->yAxis2 ? right : left).append(graph);
        longest = std::max(longest, static_cast<int>(graph->name().size()));
    }
    // Automatic scaling fits the visible series, which always include zero, and writes the chosen
    // range back into the preference, so switching to manual starts from what was shown. Manual
    // scaling applies the stored range.
    auto scaleValueAxis = [&](QCPAxis* axis, const QList<QCPGraph*>& series, bool automatic,
                              double& minimum, double& maximum) {
        if (automatic) {
            double largest, smallest;
            SeriesRange(series, false, largest, smallest);
            TAxisScale scale = AutoRangeAxis(largest, smallest);
            chart->ApplyScale(axis, scale);
            minimum = scale.Min;
            maximum = scale.Max;
        } else {
            chart->ApplyScale(axis, SetAxisRange(minimum, maximum));
        }
    };
    scaleValueAxis(chart->yAxis, left, preference_.LeftAxisAuto, preference_.LeftAxisMin,
                   preference_.LeftAxisMax);
    scaleValueAxis(chart->yAxis2, right, preference_.RightAxisAuto, preference_.RightAxisMin,
                   preference_.RightAxisMax);
    // The automatic time axis runs from 0 to the tab's time length, taking the tab index as the
    // run. The result is stored back like the value axes.
    if (preference_.BottomAxisAuto) {
        TAxisScale scale = SetAxisRange(0.0, Source().TimeLength(tab));
        chart->ApplyScale(chart->xAxis, scale);
        preference_.BottomAxisMin = scale.Min;
        preference_.BottomAxisMax = scale.Max;
    } else {
        chart->ApplyScale(chart->xAxis,
                          SetAxisRange(preference_.BottomAxisMin, preference_.BottomAxisMax));
    }
    // The right axis shows only when a visible series is on it.
    chart->yAxis2->setVisible(!right.isEmpty());
    chart->legend->setIconSize(SwatchWidth(longest), 12);
}

void TTimeCourseGraphForm::BuildAxisTitles() {
    // Titles are fitted to the current tab's height, or to 400 when there is no tab.
    const int height = Tabs()->currentWidget() ? Tabs()->currentWidget()->height() : 400;
    const QString time = Source().Data && !Source().Data->ColumnNames.empty()
                             ? QString::fromStdString(Source().Data->ColumnNames[0])
                             : QString("Time");
    if (Source().ByVariable()) {
        // In the by-variable view both axes get fixed titles, and the value title mentions amounts
        // only when some variable is held as an amount.
        const QString left = Source().AnyAmount ? "Amount, Concentration, Value, Size"
                                                : "Concentration, Value, Size";
        for (int tab = 0; tab < TabCount(); ++tab) {
            Chart(tab)->yAxis->setLabel(left);
            Chart(tab)->yAxis2->setLabel(QString());
            Chart(tab)->xAxis->setLabel(time);
            PlaceLegend(*Chart(tab));
        }
        return;
    }
    // Names beyond two lines would crowd the chart: the title then counts them, and the
    // list beside the charts names them.
    constexpr int MaxTitleLines = 2;
    for (int tab = 0; tab < TabCount(); ++tab) {
        TExtChart* chart = Chart(tab);
        QStringList names[2];
        for (int i = 0; i < chart->graphCount(); ++i) {
            QCPGraph* graph = chart->graph(i);
            if (!graph->visible() || graph->name().isEmpty()) continue;
            // Measured points have empty names and stay out of the titles.
            names[graph->valueAxis() == chart->yAxis2 ? 1 : 0] << graph->name();
        }
        const QString titles[2] = {BuildAxisTitle(names[0], height, MaxTitleLines),
                                   BuildAxisTitle(names[1], height, MaxTitleLines)};
        chart->yAxis->setLabel(titles[0]);
        chart->yAxis2->setLabel(titles[1]);
        chart->xAxis->setLabel(time);
        PlaceLegend(*chart);
    }
}

void TTimeCourseGraphForm::SetVariableColour(int index, const QColor& colour) {
    // The alpha byte is dropped. Slots wrap at 25, so variables sharing a slot share the stored
    // colour, but only series index and its measured points are repainted.
    preference_.VariableColours[index % 25] = colour.rgb() & 0xFFFFFF;
    for (int tab = 0; tab < TabCount(); ++tab) {
        if (QCPGraph* graph = Series(tab, index)) {
            QPen pen = graph->pen();
            pen.setColor(colour);
            graph->setPen(pen);
        }
        if (QCPGraph* points = MeasuredSeries(tab, index)) {
            points->setPen(QPen(colour));
            QCPScatterStyle style = points->scatterStyle();
            style.setPen(QPen(colour));
            style.setBrush(colour);
            points->setScatterStyle(style);
        }
        Chart(tab)->replot();
    }
}

// Used in the by-variable view, where series index equals run index.
void TTimeCourseGraphForm::SetRunColour(int run, const QColor& colour) {
    preference_.RunColours[run % 25] = colour.rgb() & 0xFFFFFF;
    for (int tab = 0; tab < TabCount(); ++tab) {
        if (QCPGraph* graph = Series(tab, run)) {
            QPen pen = graph->pen();
            pen.setColor(colour);
            graph->setPen(pen);
        }
        Chart(tab)->replot();
    }
}

// An unknown plottable or a cancelled colour choice leaves everything unchanged.
void TTimeCourseGraphForm::OnSeriesDoubleClicked(TExtChart& chart, QCPAbstractPlottable* series) {
    int index = -1;
    for (int i = 0; i < chart.graphCount(); ++i)
        if (chart.graph(i) == series) index = i;
    if (index < 0) return;
    QColor colour = ChooseColourOf(this, series->pen().color());
    if (!colour.isValid()) return;
    if (Source().ByVariable()) {
        SetRunColour(index, colour);
        return;
    }
    // A measured-point series shares the colour of its line.
    const int variables = static_cast<int>(preference_.GraphVariables.size());
    // For example, with 4 variables, a click on series 6 recolours variable 2 together with its
    // measured points.
    SetVariableColour(index >= variables ? index - variables : index, colour);
}

QDialog* TTimeCourseGraphForm::MakePreferenceDialog() {
    auto* dialog = new TTimeCourseGraphPreferenceDialog(preference_, UI, this);
    // The left/right split does not apply to the by-variable view.
    if (Source().ByVariable()) dialog->DisableLists();
    return dialog;
}

// Titles depend on the chart height, so they are rebuilt on every resize; the queued replot draws
// once the event is handled.
void TTimeCourseGraphForm::resizeEvent(QResizeEvent* event) {
    TGraphForm::resizeEvent(event);
    BuildAxisTitles();
    for (int tab = 0; tab < TabCount(); ++tab)
        Chart(tab)->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace kr
