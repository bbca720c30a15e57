/*
 * A modal dialog that edits a time course run's end time and plot point count. Both fields start
 * from the given initial conditions. F5 and F6 step through a shared history of accepted entries.
 * Accepting first normalises both editors' text, then appends that text pair to the history, then
 * closes the dialog as accepted. Conditions() reads the editors afterwards and raises each value
 * to a floor.
 */
#include "ui/run/TimeCourseConditionsForm.h"

#include "ui/dialogs/NumberEdit.h"
#include "ui/run/ConditionsHistory.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kr {

TTimeCourseConditionsForm::TTimeCourseConditionsForm(const TTimeCourseConditions& initial,
                                                     TConditionsHistory& history, QWidget* parent)
    : QDialog(parent), history_(history) {
    setWindowTitle("Time Course Calculation Conditions");
    // The end time editor only takes values from 0.001 to 1,000,000.
    EndTime = new TNumberEdit(0.001, 1000000.0);
    EndTime->SetValue(initial.EndTime);
    PlotPoints = new QSpinBox;
    PlotPoints->setRange(50, 1000000);
    PlotPoints->setSingleStep(100);
    // Out-of-range input snaps to the nearest bound when editing finishes; for example, a typed 20
    // becomes 50.
    PlotPoints->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    PlotPoints->setAlignment(Qt::AlignRight);
    PlotPoints->setValue(initial.PlotPoints);
    auto* form = new QFormLayout;
    form->addRow("End Time", EndTime);
    form->addRow("Plot Points", PlotPoints);
    auto* hint = new QLabel("F5: older conditions    F6: newer conditions");
    hint->setEnabled(false);
    auto* buttons = new QDialogButtonBox;
    CalculateButton = buttons->addButton("Calculate", QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    CalculateButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    // The title bar shows the whole title (its font is often larger than the window's).
    setMinimumWidth(std::max(320, fontMetrics().horizontalAdvance(windowTitle()) * 5 / 4 + 120));
}

TTimeCourseConditions TTimeCourseConditionsForm::Conditions() const {
    TTimeCourseConditions conditions;
    // The floors keep the end time positive and the point count at least one, whatever the editors
    // return.
    conditions.EndTime = std::max(EndTime->Value(), 0.001);
    conditions.PlotPoints = std::max(PlotPoints->value(), 1);
    return conditions;
}

void TTimeCourseConditionsForm::accept() {
    // Writing the value back replaces the typed text with the editor's own formatting of it, so
    // the history stores text that reads back to the same value.
    EndTime->SetValue(EndTime->Value());
    // Commits text typed but not yet interpreted, so text() agrees with value() before it is
    // stored.
    PlotPoints->interpretText();
    // Each history entry is two strings, end time first and plot points second; keyPressEvent
    // relies on this order and count.
    history_.Append({EndTime->text().toStdString(), PlotPoints->text().toStdString()});
    QDialog::accept();
}

void TTimeCourseConditionsForm::keyPressEvent(QKeyEvent* event) {
    const TConditionsHistory::Entry* entry = nullptr;
    if (event->key() == Qt::Key_F5)
        entry = history_.Older();
    else if (event->key() == Qt::Key_F6)
        entry = history_.Newer();
    else {
        // Keys other than F5 and F6 go to QDialog, so Enter and Escape still accept and reject.
        QDialog::keyPressEvent(event);
        return;
    }
    // A null entry (no older or newer one) or an entry without exactly two strings leaves both
    // fields unchanged.
    if (entry && entry->size() == 2) {
        EndTime->setText(QString::fromStdString((*entry)[0]));
        // Text that is not a number converts to 0, and the spin box then clamps it to its minimum
        // of 50.
        PlotPoints->setValue(QString::fromStdString((*entry)[1]).toInt());
    }
}

} // namespace kr
