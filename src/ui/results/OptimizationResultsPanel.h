#pragma once

#include "analyses/OptConditions.h"
#include "results/CalculationTables.h"

#include <QWidget>

class QLabel;
class QTableWidget;

namespace kr {

// The results grid of an estimation as its panel and the "Optimization Results" sheet show
// it: "Name", "Value" ("Value (Mean)" after several trials) and, after the genetic
// algorithm, "Standard Deviation" in row 0; one row per unknown, values in exponent form
// with 8 significant digits, empty when missing, a deviation of 0 as "-".
TOptimizationResults OptimizationResultsOf(const TOptConditions& opt);

// The panel left of the tabs of the estimation's table and graph windows: "Estimation
// results", the estimated values and "Average of relative error:".
class TOptimizationResultsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TOptimizationResultsPanel(QWidget* parent = nullptr);
    void Show(const TOptimizationResults& results);
    QTableWidget* Grid() const { return grid_; }
    QString FitnessText() const;

private:
    QTableWidget* grid_;
    QLabel* fitness_;
};

} // namespace kr
