#pragma once

#include "analyses/TimeCourse.h"

#include <QDialog>

class QSpinBox;
class QPushButton;

namespace kr {

class TConditionsHistory;
class TNumberEdit;

// The "Time Course Calculation Conditions" window: the end time and the number of
// output intervals of the next run, with the history of accepted values on F5 (older)
// and F6 (newer).
class TTimeCourseConditionsForm : public QDialog {
    Q_OBJECT
public:
    TTimeCourseConditionsForm(const TTimeCourseConditions& initial, TConditionsHistory& history,
                              QWidget* parent = nullptr);

    // The accepted values ("Calculate").
    TTimeCourseConditions Conditions() const;
    void accept() override;

    TNumberEdit* EndTime = nullptr;
    QSpinBox* PlotPoints = nullptr;
    QPushButton* CalculateButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TConditionsHistory& history_;
};

} // namespace kr
