#pragma once

#include "analyses/OptConditions.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace kr {

class Interaction;
class TConditionsHistory;
class TNumberGrid;

// The first "Estimation Conditions" window: the method, the allowance and the plot points.
class TEstimationConditionsForm : public QDialog {
    Q_OBJECT
public:
    // F5 and F6 recall older and newer entries of `history`, to which "Next" appends.
    TEstimationConditionsForm(TOptConditions& conditions, int& plotPoints,
                              TConditionsHistory& history, QWidget* parent);
    QComboBox* MethodBox() const { return method_; }
    QDoubleSpinBox* AllowanceBox() const { return allowance_; }

private:
    TOptConditions& conditions_;
    int& plotPoints_;
    TConditionsHistory& history_;
    QComboBox* method_;
    QDoubleSpinBox* allowance_;
    QSpinBox* points_;
};

// The unknowns grid of the method windows: rebuilt with empty cells when the unknowns
// (count or names) differ from its rows.
void ShowUnknowns(TNumberGrid& grid, const std::vector<TUnknownKineticVariable>& unknowns);

// The genetic algorithm's "Estimation Conditions" window: the search space and the
// advanced settings. The window is kept between estimations, so the bounds stay.
class TGAConditionsForm : public QDialog {
    Q_OBJECT
public:
    TGAConditionsForm(Interaction& ui, QWidget* parent);
    // Before showing: the unknowns, the stored settings and the history that F5 and F6
    // recall and "Estimate" appends to.
    void Prepare(TOptConditions& conditions, TConditionsHistory& history);
    TNumberGrid* Grid() const { return grid_; }
    QSpinBox* TrialsBox() const { return trials_; }
    QSpinBox* GenerationsBox() const { return generations_; }
    QSpinBox* PopulationBox() const { return population_; }
    QSpinBox* OffspringBox() const { return offspring_; }

private:
    void OnEstimate();
    void Recall(int step);
    Interaction& ui_;
    TOptConditions* conditions_ = nullptr;
    TConditionsHistory* history_ = nullptr;
    TNumberGrid* grid_;
    QSpinBox *trials_, *generations_, *population_, *offspring_;
};

// The modified Powell method's "Estimation Conditions" window: the initial guesses.
class TMPConditionsForm : public QDialog {
    Q_OBJECT
public:
    TMPConditionsForm(Interaction& ui, QWidget* parent);
    void Prepare(TOptConditions& conditions, TConditionsHistory& history);
    TNumberGrid* Grid() const { return grid_; }

private:
    void OnEstimate();
    void Recall(int step);
    Interaction& ui_;
    TOptConditions* conditions_ = nullptr;
    TConditionsHistory* history_ = nullptr;
    TNumberGrid* grid_;
};

} // namespace kr
