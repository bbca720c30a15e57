/*
 * Builds the estimation conditions windows that follow the experiment sheets. The first window
 * picks the method, allowance and plot points. Then a genetic-algorithm window edits the search
 * space and four settings, or a Modified Powell window edits the initial guesses. A method window
 * writes the caller's conditions only after the core's check passes; a failed check shows its
 * message and puts the cursor on the cell it names. Each accepted window appends its texts to a
 * conditions history that F5 and F6 recall. The method windows are kept between runs, so Prepare
 * must point them at the conditions and history before each exec.
 */
#include "ui/analyses/EstimationConditionsForms.h"

#include "analyses/Estimation.h"
#include "platform/Interaction.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/run/ConditionsHistory.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kr {

namespace {

QHBoxLayout* Buttons(QDialog* dialog, const QString& accept,
                     const std::function<void()>& onAccept) {
    // The accept button does not close the dialog itself: onAccept must call accept(), which lets
    // a failed check keep the window open. It is the default button, so Enter presses it.
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(accept);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QObject::tr("Cancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, onAccept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

QSpinBox* Spin(int minimum, int maximum, int step, int value) {
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    // A stored value outside the range shows as the nearest bound, so Spin(50, 1000000, 100, 20)
    // shows 50.
    box->setValue(std::clamp(value, minimum, maximum));
    return box;
}

void FocusCell(TNumberGrid& grid, int row, int column) {
    // Puts the current cell and the keyboard focus on the cell a failed check names, so the user
    // can correct it at once.
    grid.setCurrentCell(row, column);
    grid.setFocus();
}

// The texts of a grid's editable columns, row by row, for a history entry.
void AppendGridTexts(const TNumberGrid& grid, TConditionsHistory::Entry& entry) {
    // Column 0 holds the names and is skipped: a GA grid of two rows adds four texts, the minimum
    // and maximum of each row.
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 1; c < grid.columnCount(); ++c)
            entry.push_back(ToStd(grid.Text(r, c)));
}

// Puts the texts of an entry, from position `first` on, back into the grid; only when the
// entry was made for as many rows as the grid has.
void RecallGridTexts(TNumberGrid& grid, const TConditionsHistory::Entry& entry, size_t first) {
    // A GA grid of two rows has 2 × 2 = 4 cells, so after four settings the entry must hold 8
    // texts. Any other size leaves the grid as it is.
    const size_t cells = static_cast<size_t>(grid.rowCount() * (grid.columnCount() - 1));
    if (entry.size() != first + cells) return;
    size_t i = first;
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 1; c < grid.columnCount(); ++c)
            grid.SetText(r, c, FromStd(entry[i++]));
}

} // namespace

TEstimationConditionsForm::TEstimationConditionsForm(TOptConditions& conditions, int& plotPoints,
                                                     TConditionsHistory& history, QWidget* parent)
    : QDialog(parent), conditions_(conditions), plotPoints_(plotPoints), history_(history) {
    setWindowTitle(tr("Estimation Conditions"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    method_ = new QComboBox;
    method_->addItems({tr("Modified Powell"), tr("Genetic Algorithm"), tr("Hybrid (GA + MP)")});
    // The combo's item order is read as the integer value of EstimationMethodKind, both here and
    // on accepting.
    method_->setCurrentIndex(static_cast<int>(conditions.EstimationMethod));
    form->addRow(tr("Optimization Method"), method_);
    allowance_ = new QDoubleSpinBox;
    allowance_->setRange(1, 50);
    allowance_->setValue(std::clamp(conditions.Allowance, 1.0, 50.0));
    form->addRow(tr("Allowance [%]"), allowance_);
    points_ = Spin(50, 1000000, 100, plotPoints);
    form->addRow(tr("Plot Points"), points_);
    layout->addLayout(form);
    // The conditions and the caller's plot points are written only here, so Cancel leaves both
    // unchanged.
    layout->addLayout(Buttons(this, tr("Next"), [this] {
        conditions_.EstimationMethod = static_cast<EstimationMethodKind>(method_->currentIndex());
        conditions_.Allowance = allowance_->value();
        plotPoints_ = points_->value();
        // The allowance is stored as its shown text and read back through valueFromText, so the
        // entry keeps the spin box's format.
        history_.Append({std::to_string(method_->currentIndex()), ToStd(allowance_->text()),
                         std::to_string(points_->value())});
        accept();
    }));
    // An entry: the method, the allowance and the plot points.
    new THistoryKeys(this, [this](int step) {
        // A negative step (F5) asks for the older entry, otherwise the newer one. No entry, or one
        // without exactly three texts, changes nothing.
        const TConditionsHistory::Entry* entry = step < 0 ? history_.Older() : history_.Newer();
        if (!entry || entry->size() != 3) return;
        // The index is clamped to the three items; QSpinBox clamps the plot points to its range.
        method_->setCurrentIndex(std::clamp(FromStd((*entry)[0]).toInt(), 0, 2));
        allowance_->setValue(allowance_->valueFromText(FromStd((*entry)[1])));
        points_->setValue(FromStd((*entry)[2]).toInt());
    });
    setMinimumWidth(340);
}

void ShowUnknowns(TNumberGrid& grid, const std::vector<TUnknownKineticVariable>& unknowns) {
    // The grid is kept when it has one row per unknown with the same names in the same order, so
    // values typed earlier survive. A grid holding k1, against unknowns k1 and k2, is rebuilt with
    // two empty rows.
    bool same = grid.rowCount() == static_cast<int>(unknowns.size());
    for (int r = 0; same && r < grid.rowCount(); ++r)
        same = grid.Text(r, 0) == FromStd(unknowns[r].Name);
    if (same) return;
    // Blocked so that rebuilding the grid does not emit Edited or the item signals as though the
    // user had changed it.
    grid.blockSignals(true);
    grid.setRowCount(static_cast<int>(unknowns.size()));
    for (int r = 0; r < grid.rowCount(); ++r) {
        grid.SetText(r, 0, FromStd(unknowns[r].Name));
        for (int c = 1; c < grid.columnCount(); ++c)
            grid.SetText(r, c, "");
    }
    grid.blockSignals(false);
}

TGAConditionsForm::TGAConditionsForm(Interaction& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setWindowTitle(tr("Estimation Conditions"));
    auto* layout = new QVBoxLayout(this);
    auto* space = new QGroupBox(tr("Search Space for Genetic Algorithm"));
    auto* spaceLayout = new QVBoxLayout(space);
    // Starts with no rows; Prepare or PresetEstimation gives it one row per unknown, with the
    // names in the read-only column 0.
    grid_ = new TNumberGrid(0, 3);
    grid_->setObjectName("searchSpace");
    grid_->SetFirstEditableColumn(1);
    grid_->setHorizontalHeaderLabels({tr("Name"), tr("Minimum"), tr("Maximum")});
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    spaceLayout->addWidget(grid_);
    layout->addWidget(space, 1);
    auto* advanced = new QGroupBox(tr("  Advanced Settings  "));
    auto* form = new QFormLayout(advanced);
    trials_ = Spin(1, 10000, 1, 1);
    generations_ = Spin(1000, 10000, 1000, 1000);
    population_ = Spin(50, 10000, 50, 50);
    offspring_ = Spin(10, 2000, 10, 10);
    form->addRow(tr("Number of Trials"), trials_);
    form->addRow(tr("Maximum Generation"), generations_);
    form->addRow(tr("Population Size"), population_);
    form->addRow(tr("Number of Offsprings"), offspring_);
    layout->addWidget(advanced);
    layout->addLayout(Buttons(this, tr("Estimate"), [this] { OnEstimate(); }));
    new THistoryKeys(this, [this](int step) { Recall(step); });
    resize(420, 420);
}

void TGAConditionsForm::Prepare(TOptConditions& conditions, TConditionsHistory& history) {
    conditions_ = &conditions;
    history_ = &history;
    // Rows are rebuilt only when the unknowns changed, so bounds typed in an earlier run or a
    // preset stay.
    ShowUnknowns(*grid_, conditions.Unknowns);
    trials_->setValue(conditions.TrialCount);
    generations_->setValue(conditions.MaxGeneration);
    population_->setValue(conditions.EffectivePopulation());
    offspring_->setValue(conditions.EffectiveOffspring());
}

void TGAConditionsForm::OnEstimate() {
    // Prepare has not run, so there are no conditions to write.
    if (!conditions_) return;
    // Commits a cell still being edited, so its text takes part in the check.
    CommitGridEdit(grid_);
    std::vector<TBoundsTexts> rows;
    for (int r = 0; r < grid_->rowCount(); ++r)
        rows.push_back({ToStd(grid_->Text(r, 1)), ToStd(grid_->Text(r, 2))});
    // The texts are checked against the unknowns. On failure, Row and Focus name the cell: column
    // 2 for a maximum, column 1 otherwise.
    TConditionCheck check = AcceptSearchSpace(rows, conditions_->Unknowns);
    if (!check.Accepted()) {
        ui_.error(check.Message);
        FocusCell(*grid_, check.Row, check.Focus == TConditionCheck::Field::Maximum ? 2 : 1);
        return;
    }
    // The four settings are written only after the check passes.
    conditions_->TrialCount = trials_->value();
    conditions_->MaxGeneration = generations_->value();
    conditions_->PopulationSize = population_->value();
    conditions_->OffspringCount = offspring_->value();
    if (history_) {
        // The four settings come first, then the grid's minimum and maximum texts row by row, the
        // order Recall reads.
        TConditionsHistory::Entry entry{
            std::to_string(trials_->value()), std::to_string(generations_->value()),
            std::to_string(population_->value()), std::to_string(offspring_->value())};
        AppendGridTexts(*grid_, entry);
        history_->Append(entry);
    }
    accept();
}

// An entry: the four settings, then the minimum and maximum of every unknown (recalled
// only while the unknowns are as many as when it was made).
void TGAConditionsForm::Recall(int step) {
    if (!history_) return;
    const TConditionsHistory::Entry* entry = step < 0 ? history_->Older() : history_->Newer();
    // An entry shorter than four texts is ignored. The settings are recalled even when the grid
    // part does not match the current rows.
    if (!entry || entry->size() < 4) return;
    trials_->setValue(FromStd((*entry)[0]).toInt());
    generations_->setValue(FromStd((*entry)[1]).toInt());
    population_->setValue(FromStd((*entry)[2]).toInt());
    offspring_->setValue(FromStd((*entry)[3]).toInt());
    RecallGridTexts(*grid_, *entry, 4);
}

TMPConditionsForm::TMPConditionsForm(Interaction& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setWindowTitle(tr("Estimation Conditions"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Initial Guess for Modified Powell Method"));
    auto* groupLayout = new QVBoxLayout(group);
    // Two columns: the read-only names and the initial guesses.
    grid_ = new TNumberGrid(0, 2);
    grid_->setObjectName("initialGuess");
    grid_->SetFirstEditableColumn(1);
    grid_->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    groupLayout->addWidget(grid_);
    layout->addWidget(group, 1);
    layout->addLayout(Buttons(this, tr("Estimate"), [this] { OnEstimate(); }));
    new THistoryKeys(this, [this](int step) { Recall(step); });
    resize(360, 300);
}

void TMPConditionsForm::Prepare(TOptConditions& conditions, TConditionsHistory& history) {
    conditions_ = &conditions;
    history_ = &history;
    ShowUnknowns(*grid_, conditions.Unknowns);
}

void TMPConditionsForm::OnEstimate() {
    if (!conditions_) return;
    CommitGridEdit(grid_);
    std::vector<std::string> rows;
    for (int r = 0; r < grid_->rowCount(); ++r)
        rows.push_back(ToStd(grid_->Text(r, 1)));
    // Each row's guess is checked against its unknown; on failure the cursor goes to column 1 of
    // the row named.
    TConditionCheck check = AcceptInitialGuesses(rows, conditions_->Unknowns);
    if (!check.Accepted()) {
        ui_.error(check.Message);
        FocusCell(*grid_, check.Row, 1);
        return;
    }
    if (history_) {
        TConditionsHistory::Entry entry;
        // The entry holds only the guesses, one per row.
        AppendGridTexts(*grid_, entry);
        history_->Append(entry);
    }
    accept();
}

// An entry: the initial guess of every unknown.
void TMPConditionsForm::Recall(int step) {
    if (!history_) return;
    const TConditionsHistory::Entry* entry = step < 0 ? history_->Older() : history_->Newer();
    // Read from position 0, so the entry's size must equal the row count; otherwise the grid stays
    // as it is.
    if (entry) RecallGridTexts(*grid_, *entry, 0);
}

} // namespace kr
