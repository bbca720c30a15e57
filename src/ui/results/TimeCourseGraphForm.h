#pragma once

#include "ui/results/GraphForm.h"
#include "ui/results/GraphPreferences.h"

namespace kr {

// The "Time Course Graph" window: one line per chosen variable against time, on the
// left or the right value axis, one tab per run.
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

    // The scan variant's tool-bar button: one tab per variable instead of one per run.
    QAction* ViewAction = nullptr;

protected:
    int PageCount() const override;
    QString PageCaption(int page) const override;
    void FillChart(TExtChart& chart, int page) override;
    void AfterRebuild() override { BuildAxisTitles(); }
    QDialog* MakePreferenceDialog() override;
    void OnSeriesDoubleClicked(TExtChart& chart, QCPAbstractPlottable* series) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillRun(TExtChart& chart, int run);
    void FillMeasured(TExtChart& chart, int sheet);
    void FillVariable(TExtChart& chart, int variable);
    // The variables of the by-variable view's tabs: the selected ones, in column order.
    std::vector<int> PageVariables() const;
    TTimeCourseGraphPreference& preference_;
};

// The range of the series drawn against an axis, taken together with 0.
void SeriesRange(const QList<QCPGraph*>& series, bool keys, double& largest, double& smallest);

} // namespace kr
