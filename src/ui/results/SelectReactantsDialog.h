#pragma once

#include "ui/results/GraphPreferences.h"

#include <QDialog>

namespace kr {

class Interaction;
class TReactantLists;

// The "Select Reactants" window of the time-course graph (at least one variable) or of
// the phase-plane diagram (exactly two). "Ok" stores the choice into the preference.
class TSelectReactantsDialog : public QDialog {
    Q_OBJECT
public:
    TSelectReactantsDialog(TTimeCourseGraphPreference& preference, Interaction& ui,
                           QWidget* parent = nullptr);
    TSelectReactantsDialog(TPhasePlaneDiagramPreference& preference, Interaction& ui,
                           QWidget* parent = nullptr);

    TReactantLists* Lists() const { return lists_; }
    QPushButton* OkButton() const { return ok_; }
    void accept() override;

private:
    void Build();

    TTimeCourseGraphPreference* timeCourse_ = nullptr;
    TPhasePlaneDiagramPreference* phasePlane_ = nullptr;
    Interaction& ui_;
    TReactantLists* lists_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace kr
