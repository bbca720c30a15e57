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
    // Gives variable `index` a new colour on every tab and stores it.
    void SetVariableColour(int index, const QColor& colour);

protected:
    void FillChart(TExtChart& chart, int run) override;
    void AfterRebuild() override { BuildAxisTitles(); }
    QDialog* MakePreferenceDialog() override;
    void OnSeriesDoubleClicked(TExtChart& chart, QCPAbstractPlottable* series) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TTimeCourseGraphPreference& preference_;
};

// The range of the series drawn against an axis, taken together with 0.
void SeriesRange(const QList<QCPGraph*>& series, bool keys, double& largest, double& smallest);

} // namespace kr
