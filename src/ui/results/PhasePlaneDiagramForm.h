#pragma once

#include "ui/results/GraphForm.h"
#include "ui/results/GraphPreferences.h"

namespace kr {

// The "Phase Plane Diagram" window: one chosen variable against another, as points.
class TPhasePlaneDiagramForm : public TGraphForm {
    Q_OBJECT
public:
    TPhasePlaneDiagramForm(const TResultSource& source, TPhasePlaneDiagramPreference& preference,
                           TColourTable& runColours, Interaction& ui, QWidget* parent = nullptr);

    void ApplyAxisSettings(int tab) override;
    QAction* ExchangeAction = nullptr;

protected:
    int PageCount() const override;
    bool TabStripShown() const override;
    void FillChart(TExtChart& chart, int page) override;
    QDialog* MakePreferenceDialog() override;
    void OnSeriesDoubleClicked(TExtChart& chart, QCPAbstractPlottable* series) override;

private:
    // The points of one run, in a colour; titled for the scan's legend.
    QCPGraph* AddRun(TExtChart& chart, int run, const QColor& colour);
    void AddMeasured(TExtChart& chart, int sheet);
    TPhasePlaneDiagramPreference& preference_;
    TColourTable& runColours_;
};

} // namespace kr
