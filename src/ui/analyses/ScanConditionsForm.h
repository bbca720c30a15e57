#pragma once

#include "analyses/ScanConditions.h"
#include "results/CalculationData.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace kr {

class Interaction;
class TConditionsHistory;

// The "Parameter Scanning Conditions" window: the scan target, the range and the points,
// and the end time and plot points of every run. "Scan" checks the entries, stores them in
// the scan conditions and the calculation data, and closes the window.
class TScanConditionsForm : public QDialog {
    Q_OBJECT
public:
    // F5 and F6 recall older and newer entries of `history`, to which "Scan" appends.
    TScanConditionsForm(TScanConditions& conditions, const TMathematicalModel& model,
                        TCalculationData& data, TConditionsHistory& history, Interaction& ui,
                        QWidget* parent);

    QComboBox* KindBox() const { return kind_; }
    QListWidget* Targets() const { return targets_; }
    QLineEdit* MinimumEdit() const { return minimum_; }
    QLineEdit* MaximumEdit() const { return maximum_; }
    QLineEdit* SpecifyEdit() const { return specify_; }
    QSpinBox* PointsBox() const { return points_; }
    QDoubleSpinBox* EndTimeBox() const { return endTime_; }
    QSpinBox* PlotPointsBox() const { return plotPoints_; }
    void SetRangeType(ScanRange type);

private:
    void ShowTargets(int kind);
    void ShowRangeType(ScanRange type, bool setTexts);
    void OnScan();
    void Recall(int step);

    TScanConditions& conditions_;
    const TMathematicalModel& model_;
    TCalculationData& data_;
    TConditionsHistory& history_;
    Interaction& ui_;
    QComboBox* kind_;
    QListWidget* targets_;
    QButtonGroup* rangeType_;
    QLineEdit *minimum_, *maximum_, *specify_;
    QLabel *toLabel_, *minPercent_, *maxPercent_, *specifyNote_, *pointsNote_, *rangeLabel_,
        *pointsLabel_;
    QSpinBox* points_;
    QDoubleSpinBox* endTime_;
    QSpinBox* plotPoints_;
};

} // namespace kr
