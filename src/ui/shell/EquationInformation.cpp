#include "ui/shell/EquationInformation.h"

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

    std::vector<const TReactant*> modifiers;
    for (const TModifierSlot& slot : equation.ModifierSlots)
        modifiers.push_back(slot.Symbol);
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
        if (equation.Stochasticity) AddField("Stochasticity", "True");
        AddField("Biochemical Switch", TrueFalse(equation.BiochemicalSwitch));
        AddField("Trigger Equation", text(equation.TriggerEquation), equation.BiochemicalSwitch);
        AddField("Else", text(equation.ElseEquation), equation.BiochemicalSwitch);
        std::vector<const TReactant*> substrates(equation.SubstrateSlots.begin(),
                                                 equation.SubstrateSlots.end());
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
    field->setObjectName(caption);
    field->setReadOnly(true);
    field->setEnabled(enabled);
    field->setCursorPosition(0);
    form_->addRow(caption, field);
}

void TEquationInformationDialog::AddSlots(const QString& caption,
                                          const std::vector<const TReactant*>& symbols,
                                          char prefix) {
    if (symbols.empty()) return;
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (size_t i = 0; i < symbols.size(); ++i) {
        auto* button = new QPushButton(QString(prefix) + QChar('A' + static_cast<int>(i)), row);
        button->setFixedSize(36, 24);
        button->setFocusPolicy(Qt::NoFocus);
        if (const TReactant* symbol = symbols[i]) {
            const QColor fill(QRgb(symbol->FillColour));
            button->setStyleSheet(
                QString("QPushButton { background: %1; color: %2; border: 1px solid #555; }")
                    .arg(fill.name(), fill.lightness() < 128 ? "white" : "black"));
            button->setToolTip(QString::fromStdString(symbol->SymbolName));
        } else {
            button->setToolTip("(not connected)");
        }
        layout->addWidget(button);
    }
    layout->addStretch(1);
    form_->addRow(caption, row);
}

QString TEquationInformationDialog::FieldText(const QString& caption) const {
    auto* field = findChild<QLineEdit*>(caption);
    return field ? field->text() : QString();
}

} // namespace kr
