#pragma once

#include "ui/results/GraphPreferences.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>

class QCheckBox;
class QSpinBox;

namespace kr {

class Interaction;
class TReactantLists;

// A field of an axis range: takes digits, "+", "-", ".", "E" ("e" becomes "E"), the
// editing keys and copy/paste; every other key is ignored.
class TAxisValueEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    void SetValue(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The text of an axis range value: exponent form with 2 significant digits for very small
// or very large values, else the general form with 5 significant digits.
QString AxisValueText(double value);

// One axis of a preference window: the automatic check box and the maximum and minimum,
// disabled while the box is checked.
class TAxisGroup : public QGroupBox {
    Q_OBJECT
public:
    TAxisGroup(const QString& title, const QString& automaticCaption, QWidget* parent = nullptr);
    void Load(double minimum, double maximum, bool automatic);
    // Checks the fields ("Incorrect value.", then the order of the two); shows the message,
    // focuses the field and returns false when they cannot be taken.
    bool Check(Interaction& ui, bool minimumFirst);
    void Store(double& minimum, double& maximum, bool& automatic) const;

    QCheckBox* Automatic = nullptr;
    TAxisValueEdit* Maximum = nullptr;
    TAxisValueEdit* Minimum = nullptr;
};

// The "Time Course Graph Preference" window.
class TTimeCourseGraphPreferenceDialog : public QDialog {
    Q_OBJECT
public:
    TTimeCourseGraphPreferenceDialog(TTimeCourseGraphPreference& preference, Interaction& ui,
                                     QWidget* parent = nullptr);
    void accept() override;
    // The scan's by-variable view: the lists and the right axis do not apply.
    void DisableLists();

    TReactantLists* Lists = nullptr;
    TAxisGroup* LeftGroup = nullptr;
    TAxisGroup* RightGroup = nullptr;
    TAxisGroup* BottomGroup = nullptr;
    QSpinBox* LineWidth = nullptr;

private:
    void UpdateGroups();
    TTimeCourseGraphPreference& preference_;
    Interaction& ui_;
};

// The "Phase Plane Diagram Preference" window.
class TPhasePlanePreferenceDialog : public QDialog {
    Q_OBJECT
public:
    TPhasePlanePreferenceDialog(TPhasePlaneDiagramPreference& preference, Interaction& ui,
                                QWidget* parent = nullptr);
    void accept() override;

    TAxisGroup* LeftGroup = nullptr;
    TAxisGroup* BottomGroup = nullptr;

private:
    TPhasePlaneDiagramPreference& preference_;
    Interaction& ui_;
};

} // namespace kr
