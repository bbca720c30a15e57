/*
 * Shows a two-list chooser over a time-course or phase-plane preference, filled from that
 * preference's unselected and selected variables. The constructor used sets exactly one of the two
 * preference pointers, and accept branches on which one is set. accept checks how many names were
 * chosen. A wrong count shows an error and keeps the dialog open; a valid choice is written back
 * into the preference before the dialog closes.
 */
#include "ui/results/SelectReactantsDialog.h"

#include "platform/Interaction.h"
#include "ui/results/ReactantLists.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kr {

TSelectReactantsDialog::TSelectReactantsDialog(TTimeCourseGraphPreference& preference,
                                               Interaction& ui, QWidget* parent)
    : QDialog(parent), timeCourse_(&preference), ui_(ui) {
    Build();
    // When every graph variable is unselected, the right list starts empty. For example, 3 graph
    // variables with 3 unselected give an empty right list, whatever SelectedVariables holds.
    const bool noneChosen =
        preference.UnselectedVariables.size() == preference.GraphVariables.size();
    lists_->SetItems(preference.UnselectedVariables,
                     noneChosen ? std::vector<std::string>() : preference.SelectedVariables);
}

TSelectReactantsDialog::TSelectReactantsDialog(TPhasePlaneDiagramPreference& preference,
                                               Interaction& ui, QWidget* parent)
    : QDialog(parent), phasePlane_(&preference), ui_(ui) {
    Build();
    lists_->SetItems(preference.UnselectedVariables, preference.SelectedVariables);
}

void TSelectReactantsDialog::Build() {
    setWindowTitle("Select Reactants");
    lists_ = new TReactantLists("Reactants in Reaction Scheme", "Selected Reactants");
    auto* buttons = new QDialogButtonBox;
    ok_ = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lists_);
    layout->addWidget(buttons);
}

void TSelectReactantsDialog::accept() {
    std::vector<std::string> left = lists_->LeftItems();
    std::vector<std::string> right = lists_->RightItems();
    if (timeCourse_) {
        if (right.empty()) {
            ui_.error("\r\nSelect one reactant at least.\t");
            return;
        }
        // An unchanged selection keeps the axis split and scales. A new one puts every selected
        // variable on the left axis and resets the scales.
        if (right != timeCourse_->SelectedVariables) {
            timeCourse_->UnselectedVariables = left;
            timeCourse_->SelectedVariables = right;
            timeCourse_->LeftAxisVariables = right;
            timeCourse_->RightAxisVariables.clear();
            timeCourse_->ResetAxisScales();
        }
    } else {
        // Anything other than exactly two names is refused, and the dialog stays open.
        if (right.size() != 2) {
            ui_.error("\r\nSelect two reactants.\t");
            return;
        }
        phasePlane_->UnselectedVariables = left;
        phasePlane_->SelectedVariables = right;
        // The first right-hand name becomes the vertical variable and the second the horizontal.
        // With names "A" and "B", A is vertical.
        phasePlane_->VerticalVariable = right[0];
        phasePlane_->HorizontalVariable = right[1];
    }
    QDialog::accept();
}

} // namespace kr
