/*
 * Provides the preference dialogs of the time-course graph and the phase-plane diagram. Each axis
 * is a TAxisGroup: Load fills its fields from the preference, Check validates them when the user
 * presses Ok, and Store writes them back. Each accept() checks every group before storing any, so
 * a refusal leaves the preference untouched and the dialog open. TAxisValueEdit limits typing to
 * the characters of a number and shows values through AxisValueText. The time-course dialog also
 * moves variables between the left and right axes and enables each axis group only while it has
 * something to scale.
 */
#include "ui/results/GraphPreferenceDialog.h"

#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "ui/results/ReactantLists.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace kr {

namespace {

// Connecting to QDialog::accept calls the dialog's override, so the validation in the subclasses'
// accept runs on Ok.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Empty when ParseNumber does not accept the text.
std::optional<double> FieldValue(const QLineEdit* field) {
    return ParseNumber(field->text().toStdString());
}

// Selects the refused field so the user can retype it. Returns false so a Check can return its
// result directly.
bool Refuse(Interaction& ui, QLineEdit* field, const char* message) {
    ui.error(message);
    field->setFocus();
    field->selectAll();
    return false;
}

} // namespace

QString AxisValueText(double value) {
    // Positive values up to 0.01 and values from 100000 on are written in exponent form with one
    // decimal; all others, negatives included, go to FormatGeneral with 5 digits.
    if ((value > 0.0 && value <= 0.01) || value >= 100000.0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1E", value);
        std::string text = buffer;
        size_t e = text.find('E');
        // Leading zeros after the exponent's sign are dropped, keeping one digit: 0.005 prints as
        // "5.0E-03" and becomes "5.0E-3", and 250000 goes from "2.5E+05" to "2.5E+5".
        std::string digits = text.substr(e + 2);
        while (digits.size() > 1 && digits[0] == '0')
            digits.erase(0, 1);
        return QString::fromStdString(text.substr(0, e + 2) + digits);
    }
    return QString::fromStdString(FormatGeneral(value, 5));
}

void TAxisValueEdit::SetValue(double value) {
    setText(AxisValueText(value));
}

void TAxisValueEdit::keyPressEvent(QKeyEvent* event) {
    // Clipboard shortcuts pass through first, since their control-character text would otherwise
    // be swallowed by the filter below.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste) ||
        event->matches(QKeySequence::Cut)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Editing, navigation and the keys that move focus or end the dialog keep their normal
    // behaviour.
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Any other key whose text is not exactly one character is swallowed.
    if (text.size() != 1) return;
    const QChar c = text[0];
    // A lowercase e is inserted as E, so a typed exponent is upper case.
    if (c == 'e') {
        insert("E");
        return;
    }
    // Only the characters are filtered here; whether they form a number is decided by ParseNumber
    // in Check.
    if (c.isDigit() || c == '+' || c == '-' || c == '.' || c == 'E')
        QLineEdit::keyPressEvent(event);
}

TAxisGroup::TAxisGroup(const QString& title, const QString& automaticCaption, QWidget* parent)
    : QGroupBox(title, parent) {
    Automatic = new QCheckBox(automaticCaption);
    Maximum = new TAxisValueEdit;
    Minimum = new TAxisValueEdit;
    auto* form = new QFormLayout(this);
    form->addRow(Automatic);
    form->addRow("Maximum", Maximum);
    form->addRow("Minimum", Minimum);
    connect(Automatic, &QCheckBox::toggled, this, [this](bool on) {
        Maximum->setEnabled(!on);
        Minimum->setEnabled(!on);
    });
}

void TAxisGroup::Load(double minimum, double maximum, bool automatic) {
    Minimum->SetValue(minimum);
    Maximum->SetValue(maximum);
    Automatic->setChecked(automatic);
    // Set here as well, because toggled fires only when the check state changes.
    Maximum->setEnabled(!automatic);
    Minimum->setEnabled(!automatic);
}

bool TAxisGroup::Check(Interaction& ui, bool minimumFirst) {
    // An automatic axis is accepted whatever its fields hold.
    if (Automatic->isChecked()) return true;
    // minimumFirst only decides which field's parse error is reported and focused first.
    QLineEdit* first = minimumFirst ? static_cast<QLineEdit*>(Minimum) : Maximum;
    QLineEdit* second = minimumFirst ? static_cast<QLineEdit*>(Maximum) : Minimum;
    if (!FieldValue(first)) return Refuse(ui, first, "\r\nIncorrect value.\t");
    if (!FieldValue(second)) return Refuse(ui, second, "\r\nIncorrect value.\t");
    // Equal limits are refused too: a minimum of 5 and a maximum of 5 fail, and the focus goes to
    // Minimum.
    if (!(*FieldValue(Minimum) < *FieldValue(Maximum)))
        return Refuse(ui, Minimum,
                      "\r\nThe maximum value must be set to larger than the minimum one.\t");
    return true;
}

void TAxisGroup::Store(double& minimum, double& maximum, bool& automatic) const {
    automatic = Automatic->isChecked();
    // A field that does not parse leaves the stored limit as it was. After a passing Check that
    // can happen only on an automatic axis.
    if (auto value = FieldValue(Minimum)) minimum = *value;
    if (auto value = FieldValue(Maximum)) maximum = *value;
}

TTimeCourseGraphPreferenceDialog::TTimeCourseGraphPreferenceDialog(
    TTimeCourseGraphPreference& preference, Interaction& ui, QWidget* parent)
    : QDialog(parent), preference_(preference), ui_(ui) {
    setWindowTitle("Time Course Graph Preference");
    Lists = new TReactantLists("Left", "Right");
    // The dialog edits a copy of the variable lists; the preference changes only in accept.
    Lists->SetItems(preference.LeftAxisVariables, preference.RightAxisVariables);
    LeftGroup = new TAxisGroup("Left Axis", "Left Axis Scale Automatic");
    RightGroup = new TAxisGroup("Right Axis", "Right Axis Scale Automatic");
    BottomGroup = new TAxisGroup("Bottom Axis", "Bottom Axis Scale Automatic");
    LeftGroup->Load(preference.LeftAxisMin, preference.LeftAxisMax, preference.LeftAxisAuto);
    RightGroup->Load(preference.RightAxisMin, preference.RightAxisMax, preference.RightAxisAuto);
    BottomGroup->Load(preference.BottomAxisMin, preference.BottomAxisMax,
                      preference.BottomAxisAuto);
    LineWidth = new QSpinBox;
    LineWidth->setRange(1, 5);
    LineWidth->setValue(preference.LineWidth);
    auto* groups = new QHBoxLayout;
    groups->addWidget(LeftGroup);
    groups->addWidget(RightGroup);
    groups->addWidget(BottomGroup);
    auto* width = new QHBoxLayout;
    width->addWidget(new QLabel("Line Width"));
    width->addWidget(LineWidth);
    width->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Lists);
    layout->addLayout(groups);
    layout->addLayout(width);
    layout->addWidget(OkCancel(this));
    // Moving a variable between the lists re-evaluates which axis groups are usable.
    connect(Lists, &TReactantLists::Moved, this, &TTimeCourseGraphPreferenceDialog::UpdateGroups);
    UpdateGroups();
}

void TTimeCourseGraphPreferenceDialog::DisableLists() {
    Lists->setEnabled(false);
    UpdateGroups();
}

void TTimeCourseGraphPreferenceDialog::UpdateGroups() {
    // The left group stays enabled when the lists are disabled or the left list has items. The
    // right group needs enabled lists with at least one right item, so after DisableLists only the
    // left group is on.
    LeftGroup->setEnabled(!Lists->isEnabled() || !Lists->LeftItems().empty());
    RightGroup->setEnabled(Lists->isEnabled() && !Lists->RightItems().empty());
}

void TTimeCourseGraphPreferenceDialog::accept() {
    // All three groups are checked before anything is stored. The left axis reports its minimum
    // first, the others their maximum first.
    if (!LeftGroup->Check(ui_, true) || !RightGroup->Check(ui_, false) ||
        !BottomGroup->Check(ui_, false))
        return;
    preference_.LeftAxisVariables = Lists->LeftItems();
    preference_.RightAxisVariables = Lists->RightItems();
    LeftGroup->Store(preference_.LeftAxisMin, preference_.LeftAxisMax, preference_.LeftAxisAuto);
    RightGroup->Store(preference_.RightAxisMin, preference_.RightAxisMax,
                      preference_.RightAxisAuto);
    BottomGroup->Store(preference_.BottomAxisMin, preference_.BottomAxisMax,
                       preference_.BottomAxisAuto);
    preference_.LineWidth = LineWidth->value();
    // Closes the dialog and emits accepted, which TGraphForm answers with a rebuild.
    QDialog::accept();
}

TPhasePlanePreferenceDialog::TPhasePlanePreferenceDialog(TPhasePlaneDiagramPreference& preference,
                                                         Interaction& ui, QWidget* parent)
    : QDialog(parent), preference_(preference), ui_(ui) {
    setWindowTitle("Phase Plane Diagram Preference");
    LeftGroup = new TAxisGroup("Left Axis", "Left Axis Scale Automatic");
    BottomGroup = new TAxisGroup("Bottom Axis", "Bottom Axis Scale Automatic");
    LeftGroup->Load(preference.LeftAxisMin, preference.LeftAxisMax, preference.LeftAxisAuto);
    BottomGroup->Load(preference.BottomAxisMin, preference.BottomAxisMax,
                      preference.BottomAxisAuto);
    auto* groups = new QHBoxLayout;
    groups->addWidget(LeftGroup);
    groups->addWidget(BottomGroup);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(OkCancel(this));
}

void TPhasePlanePreferenceDialog::accept() {
    // Same order as the time-course dialog: validate both groups, then store.
    if (!LeftGroup->Check(ui_, true) || !BottomGroup->Check(ui_, false)) return;
    LeftGroup->Store(preference_.LeftAxisMin, preference_.LeftAxisMax, preference_.LeftAxisAuto);
    BottomGroup->Store(preference_.BottomAxisMin, preference_.BottomAxisMax,
                       preference_.BottomAxisAuto);
    QDialog::accept();
}

} // namespace kr
