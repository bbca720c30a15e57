/*
 * Builds a read-only dialog that describes one mathematical equation. The equation's kind picks
 * the window caption, the fields listed and a base width. Each field is a read-only line edit
 * named after its caption, which lets FieldText find it again by that caption. Slot rows turn
 * substrate and modifier slots into small coloured buttons lettered SA, SB… or MA, MB…, each with
 * the connected symbol's name as its tooltip. The window width grows with the larger of the two
 * slot counts.
 */
#include "ui/shell/EquationInformation.h"

#include "ui/editor/SymbolFace.h"
#include "ui/editor/SymbolHintText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kr {

namespace {

QString TrueFalse(bool value) {
    return value ? "True" : "False";
}

// Any kind other than algebraic equation or event, reaction steps included, gets the reaction step
// caption.
QString Caption(EquationKind kind) {
    switch (kind) {
    case EquationKind::AlgebraicEquation:
        return "Algebraic Equation Information";
    case EquationKind::Event:
        return "Event Information";
    default:
        return "Reaction Step Information";
    }
}

} // namespace

TEquationInformationDialog::TEquationInformationDialog(const TMathematicalEquation& equation,
                                                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(Caption(equation.Kind));
    setObjectName("EquationInformation");
    auto* layout = new QVBoxLayout(this);
    form_ = new QFormLayout;
    layout->addLayout(form_);
    auto text = [](const std::string& s) { return QString::fromStdString(s); };

    std::vector<TSlotButton> modifiers;
    // Each modifier's colour depends on both its slot and its index k.
    for (size_t k = 0; k < equation.ModifierSlots.size(); ++k)
        modifiers.push_back({equation.ModifierSlots[k].Symbol,
                             ModifierColour(equation.ModifierSlots[k], static_cast<int>(k))});
    // This starts as the modifier count; for reaction steps it is raised to the substrate count
    // when that is larger.
    size_t slotCount = modifiers.size();
    int baseWidth = 234;
    switch (equation.Kind) {
    case EquationKind::AlgebraicEquation:
        AddField("Algebraic Equation Type", text(equation.SymbolType));
        AddField("Mathematical Equation", text(EquationDisplayForm(equation)));
        AddField("Priority", QString::number(equation.Priority));
        AddSlots("Modifiers", modifiers, 'M');
        break;
    case EquationKind::Event: {
        // For "Always" events the Else field is enabled and the three state flags are greyed out;
        // for any other Execute value it is the reverse.
        const bool always = equation.Execute == "Always";
        AddField("Event Type", text(equation.SymbolType));
        AddField("Execute", text(equation.Execute));
        AddField("Trigger Equation", text(equation.TriggerEquation));
        AddField("Mathematical Equation", text(EquationDisplayForm(equation)));
        AddField("Else", text(equation.ElseEquation), always);
        AddField("Delay", text(equation.DelayEquation));
        AddField("Priority", text(equation.PriorityEquation));
        AddField("State Before Time 0", TrueFalse(equation.StateBeforeTime0), !always);
        AddField("Use Values From Trigger Time", TrueFalse(equation.UseValuesFromTriggerTime),
                 !always);
        AddField("Persistent", TrueFalse(equation.Persistent), !always);
        AddSlots("Modifiers", modifiers, 'M');
        baseWidth = 254;
        break;
    }
    default: {
        AddField("Reaction Step Type", text(equation.SymbolType));
        AddField("Mathematical Equation", text(EquationDisplayForm(equation)));
        // The Stochasticity row appears only when the flag is set; there is no "False" row.
        if (equation.Stochasticity) AddField("Stochasticity", "True");
        AddField("Biochemical Switch", TrueFalse(equation.BiochemicalSwitch));
        // Trigger and Else are enabled only while the biochemical switch is on.
        AddField("Trigger Equation", text(equation.TriggerEquation), equation.BiochemicalSwitch);
        AddField("Else", text(equation.ElseEquation), equation.BiochemicalSwitch);
        std::vector<TSlotButton> substrates;
        for (size_t k = 0; k < equation.SubstrateSlots.size(); ++k)
            substrates.push_back(
                {equation.SubstrateSlots[k], SubstrateSlotColour(static_cast<int>(k))});
        AddSlots("Substrates", substrates, 'S');
        AddSlots("Modifiers", modifiers, 'M');
        slotCount = std::max(slotCount, substrates.size());
        baseWidth = 279;
        break;
    }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText("Ok");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Wide enough for ten slot buttons; more slots widen it by 40 pixels each.
    resize(slotCount <= 10 ? baseWidth + 400 : static_cast<int>(slotCount) * 40 + baseWidth,
           sizeHint().height());
}

void TEquationInformationDialog::AddField(const QString& caption, const QString& text,
                                          bool enabled) {
    auto* field = new QLineEdit(text, this);
    // The object name is the caption, so FieldText can look the field up by the caption alone.
    field->setObjectName(caption);
    field->setReadOnly(true);
    field->setEnabled(enabled);
    // Long equations show from their start rather than from the end.
    field->setCursorPosition(0);
    form_->addRow(caption, field);
}

void TEquationInformationDialog::AddSlots(const QString& caption,
                                          const std::vector<TSlotButton>& entries, char prefix) {
    // An empty slot list adds no row at all, not even the caption.
    if (entries.empty()) return;
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Letters count up from 'A' by index; for example, the third modifier is "MC".
        const QString name = QString(prefix) + QChar('A' + static_cast<int>(i));
        auto* button = new QPushButton(name, row);
        button->setObjectName(name);
        button->setFixedSize(36, 24);
        // The buttons only show colour and tooltip and never take the keyboard focus.
        button->setFocusPolicy(Qt::NoFocus);
        const QColor& fill = entries[i].Colour;
        button->setStyleSheet(
            QString("QPushButton { background: %1; color: %2; border: 1px solid #555; }")
                .arg(fill.name(), LabelColourOn(fill).name()));
        button->setToolTip(entries[i].Symbol ? QString::fromStdString(entries[i].Symbol->SymbolName)
                                             : QString("(not connected)"));
        layout->addWidget(button);
    }
    // The trailing stretch keeps the buttons packed to the left.
    layout->addStretch(1);
    form_->addRow(caption, row);
}

QString TEquationInformationDialog::FieldText(const QString& caption) const {
    // findChild searches all descendants by object name; if nothing matches, the result is an
    // empty text.
    auto* field = findChild<QLineEdit*>(caption);
    return field ? field->text() : QString();
}

} // namespace kr
