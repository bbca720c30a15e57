#pragma once

#include "analyses/OptConditions.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QTableWidget;

namespace kr {

// The "Estimation Results" window: the outcome, the estimated values (with their standard
// deviations after the genetic algorithm), the average relative error and the time.
class TEstimationResultsForm : public QDialog {
    Q_OBJECT
public:
    TEstimationResultsForm(const TOptConditions& conditions, std::uint32_t milliseconds,
                           QWidget* parent);
    QString OutcomeText() const;
    QString FitnessText() const;
    QTableWidget* Values() const { return values_; }

private:
    QLabel *outcome_, *fitness_;
    QTableWidget* values_;
};

} // namespace kr
