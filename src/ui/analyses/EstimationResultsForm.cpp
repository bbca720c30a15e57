/*
 * Builds a read-only summary of a finished estimation, entirely in the constructor, from
 * TOptConditions and the elapsed milliseconds. Every method other than the modified Powell method
 * gets a third column for standard deviations. Values that are missing or beyond the end of the
 * result vectors show as blank cells. The getters return label texts so callers can inspect what
 * was shown.
 */
#include "ui/analyses/EstimationResultsForm.h"

#include "analyses/Estimation.h"
#include "platform/NumberFormat.h"
#include "ui/analyses/AnalysisWidgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kr {

TEstimationResultsForm::TEstimationResultsForm(const TOptConditions& c, std::uint32_t milliseconds,
                                               QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Estimation Results"));
    const bool ga = c.EstimationMethod != EstimationMethodKind::ModifiedPowell;
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox;
    auto* inner = new QVBoxLayout(frame);
    outcome_ = new QLabel(FromStd(EstimationOutcomeText(c)));
    outcome_->setObjectName("outcome");
    inner->addWidget(outcome_);
    inner->addWidget(new QLabel(tr("Estimated values:")));
    // Rows follow UnknownCount(). If EstimatedValues or StandardDeviations are shorter than that,
    // the trailing cells fall back to MissingValue and are left blank.
    values_ = new QTableWidget(c.UnknownCount(), ga ? 3 : 2);
    values_->setObjectName("values");
    // The header says "Value (Mean)" only when the genetic algorithm ran more than one trial.
    QStringList header{tr("Name"), ga && c.TrialCount > 1 ? tr("Value (Mean)") : tr("Value")};
    if (ga) header << tr("Standard Deviation");
    values_->setHorizontalHeaderLabels(header);
    values_->verticalHeader()->hide();
    values_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    values_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto number = [](double v) {
        return v == MissingValue ? QString() : FromStd(FormatExponent(v, 8, 1));
    };
    for (int k = 0; k < c.UnknownCount(); ++k) {
        values_->setItem(k, 0, new QTableWidgetItem(FromStd(c.Unknowns[k].Name)));
        const double v =
            k < static_cast<int>(c.EstimatedValues.size()) ? c.EstimatedValues[k] : MissingValue;
        values_->setItem(k, 1, new QTableWidgetItem(number(v)));
        if (ga) {
            const double d = k < static_cast<int>(c.StandardDeviations.size())
                                 ? c.StandardDeviations[k]
                                 : MissingValue;
            // A deviation of exactly 0 shows "-", while a missing one shows blank.
            values_->setItem(k, 2, new QTableWidgetItem(d == 0.0 ? QString("-") : number(d)));
        }
    }
    // The height is 60 px plus 24 px per unknown, capped at 260. For example, 3 unknowns give 132,
    // and 9 unknowns give 276, which is capped to 260.
    values_->setMinimumHeight(std::min(60 + 24 * c.UnknownCount(), 260));
    inner->addWidget(values_);
    auto* facts = new QGridLayout;
    facts->addWidget(new QLabel(tr("Average of relative error:")), 0, 0);
    fitness_ = new QLabel(c.FinalFitness == MissingValue
                              ? QString()
                              : FromStd(FormatGeneral(c.FinalFitness, 8)) + " %");
    fitness_->setObjectName("fitness");
    facts->addWidget(fitness_, 0, 1);
    facts->addWidget(new QLabel(tr("Calculation time:")), 1, 0);
    facts->addWidget(new QLabel(SecondsText(milliseconds) + "sec"), 1, 1);
    inner->addLayout(facts);
    layout->addWidget(frame);
    auto* ok = new QPushButton(tr("Ok"));
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The window is wider when the deviation column is present; its height comes from the laid-out
    // contents.
    resize(ga ? 520 : 420, sizeHint().height());
}

QString TEstimationResultsForm::OutcomeText() const {
    return outcome_->text();
}

QString TEstimationResultsForm::FitnessText() const {
    return fitness_->text();
}

} // namespace kr
