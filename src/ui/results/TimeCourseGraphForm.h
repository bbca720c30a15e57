#pragma once

#include "ui/results/GraphForm.h"
#include "ui/results/GraphPreferences.h"

#include <vector>

namespace kr {

// The "Time Course Graph" window: one line per chosen variable against time, on the
// left or the right value axis, one tab per run.
class TVariableListPanel;

class TTimeCourseGraphForm : public TGraphForm {
    Q_OBJECT
public:
    TTimeCourseGraphForm(const TResultSource& source, TTimeCourseGraphPreference& preference,
                         Interaction& ui, QWidget* parent = nullptr);

    void ApplyAxisSettings(int tab) override;
    // The axis titles: the names of each axis's series, broken into lines that fit.
    void BuildAxisTitles();
    // The line series of variable `index` on a tab.
    QCPGraph* Series(int tab, int index) const;
    // The measured points of variable `index` on a tab (estimation variant), else null.
    QCPGraph* MeasuredSeries(int tab, int index) const;
    // Gives variable `index` a new colour on every tab and stores it.
    void SetVariableColour(int index, const QColor& colour);
    // Gives run `run` a new colour on every tab of the by-variable view and stores it.
    void SetRunColour(int run, const QColor& colour);

    // The list of variables beside the charts: the legend at any number of variables, and
    // where variables are shown or hidden.
    TVariableListPanel* VariableList() const { return variableList_; }
    // Shows or hides variables (positions in GraphVariables) on every tab, as their check
    // boxes in the list do: a shown one goes on the left axis unless it is on the right.
    void ShowVariables(const std::vector<int>& indexes, bool shown);

    // The scan variant's tool-bar button: one tab per variable instead of one per run.
    QAction* ViewAction = nullptr;

protected:
    int PageCount() const override;
    QString PageCaption(int page) const override;
    void FillChart(TExtChart& chart, int page) override;
    void AfterRebuild() override;
    QDialog* MakePreferenceDialog() override;
    void OnSeriesDoubleClicked(TExtChart& chart, QCPAbstractPlottable* series) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillRun(TExtChart& chart, int run);
    void FillMeasured(TExtChart& chart, int sheet);
    void FillVariable(TExtChart& chart, int variable);
    // The variables of the by-variable view's tabs: the selected ones, in column order.
    std::vector<int> PageVariables() const;
    void FillVariableList();
    // The legend goes beside the plot while its entries fit there; the list serves beyond.
    void PlaceLegend(TExtChart& chart);
    TTimeCourseGraphPreference& preference_;
    TVariableListPanel* variableList_ = nullptr;
};

// The range of the series drawn against an axis, taken together with 0.
void SeriesRange(const QList<QCPGraph*>& series, bool keys, double& largest, double& smallest);

} // namespace kr
