/*
 * Builds and runs the dialog that defines an algebraic equation, an event or a reaction step. The
 * constructor lays out only the rows that the kind uses, so the optional widget pointers stay null
 * for other kinds and every later method tests them. Key filters drop characters a field does not
 * accept. Fields reads the widgets back over a copy of the initial fields. accept compares that
 * copy with the opening values and passes it to AcceptDefinition, whose outcome keeps the dialog
 * open with focus on the refused field, closes it accepted, or closes it rejected.
 */
#include "ui/dialogs/DefinitionDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kr {

namespace {

// Discards the typed characters a definition field does not take.
class TKeyFilter : public QObject {
public:
    TKeyFilter(bool (*accepts)(char), QObject* parent) : QObject(parent), accepts_(accepts) {}

protected:
    // Only single printable characters typed without Ctrl are checked, so navigation, deletion and
    // shortcuts such as Ctrl+C pass through. Anything above 127 is refused outright, since
    // accepts_ takes a plain char.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            QString text = key->text();
            if (text.size() == 1 && text[0].isPrint() && !(key->modifiers() & Qt::ControlModifier))
                if (text[0].unicode() > 127 || !accepts_(static_cast<char>(text[0].unicode())))
                    return true;
        }
        // Returning true above swallows the key press, so the character never reaches the field.
        return QObject::eventFilter(object, event);
    }

private:
    bool (*accepts_)(char);
};

// Any kind other than an algebraic equation or an event gets the reaction step caption.
const char* Caption(EquationKind library) {
    switch (library) {
    case EquationKind::AlgebraicEquation:
        return "Define Algebraic Equation";
    case EquationKind::Event:
        return "Define Event";
    default:
        return "Define Reaction Step";
    }
}

// Index 0 is "False" and index 1 is "True"; Fields reads a combo as true only at index 1.
QComboBox* FalseTrue(bool value, const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems({"False", "True"});
    box->setCurrentIndex(value ? 1 : 0);
    return box;
}

// The box runs from 0 to the given maximum, so QSpinBox clamps a stored value outside that range.
QSpinBox* Spin(int maximum, int value, const char* name, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, maximum);
    spin->setValue(value);
    spin->setObjectName(name);
    return spin;
}

} // namespace

TDefinitionDialog::TDefinitionDialog(const TDefinitionFields& fields,
                                     TDefinitionEditContext context, QWidget* parent)
    : QDialog(parent), initial_(fields), context_(context) {
    setWindowTitle(Caption(fields.Library));
    setObjectName("DefinitionDialog");
    form_ = new QFormLayout;
    const bool reactionStep = fields.Library == EquationKind::ReactionStep;
    const bool event = fields.Library == EquationKind::Event;

    name_ = AddLine(NameLabel(fields.Library), "Name", &IsDefinitionNameKey);
    name_->setText(QString::fromStdString(fields.Name));
    defaultName_ = new QLineEdit(this);
    defaultName_->setObjectName("DefaultSymbolName");
    // The filter is parented to the field it filters, so it is deleted along with the field.
    defaultName_->installEventFilter(new TKeyFilter(&IsDefinitionNameKey, defaultName_));
    defaultName_->setText(QString::fromStdString(fields.DefaultSymbolName));
    defaultName_->setMaxLength(MaxDefaultSymbolNameLength);
    {
        // The length note stands next to the field.
        auto* row = new QHBoxLayout;
        row->addWidget(defaultName_);
        auto* note = new QLabel("(Up to 5 characters)", this);
        note->setObjectName("DefaultSymbolNameNote");
        row->addWidget(note);
        form_->addRow("Default Symbol Name", row);
    }
    // The name and default symbol name can be edited only for a new definition; for an existing
    // one they stay read-only.
    name_->setReadOnly(!fields.IsNew);
    defaultName_->setReadOnly(!fields.IsNew);
    if (reactionStep) {
        substrates_ = Spin(MaxSlotCount, fields.NumberOfSubstrates, "NumberOfSubstrates", this);
        form_->addRow("Number of Substrates", substrates_);
    }
    // The modifier and kinetic parameter boxes exist for every kind, so Fields reads them without
    // null checks.
    modifiers_ = Spin(MaxSlotCount, fields.NumberOfModifiers, "NumberOfModifiers", this);
    form_->addRow("Number of Modifiers", modifiers_);
    parameters_ = Spin(MaxKineticParameterCount, fields.NumberOfKineticParameters,
                       "NumberOfKineticParameters", this);
    form_->addRow("Number of Kinetic Parameters", parameters_);
    if (event) {
        execute_ = new QComboBox(this);
        execute_->setObjectName("Execute");
        execute_->addItems({"State Transition", "Always"});
        // If the stored text matches neither item, setCurrentText leaves the first item, "State
        // Transition", selected.
        execute_->setCurrentText(QString::fromStdString(fields.Execute));
        form_->addRow("Execute", execute_);
        connect(execute_, &QComboBox::currentIndexChanged, this,
                &TDefinitionDialog::UpdateEnabling);
        // For an event the trigger row comes before the equation row; for a reaction step it
        // follows the switch. Either way, trigger_ is set only for these two kinds.
        trigger_ = AddLine("Trigger Equation", "TriggerEquation", &IsDefinitionTriggerKey);
    }
    equation_ = AddLine("Mathematical Equation", "MathematicalEquation", &IsDefinitionEquationKey);
    equation_->setText(QString::fromStdString(fields.MathematicalEquation));
    if (reactionStep) {
        biochemicalSwitch_ = new QCheckBox("         Biochemical Switch ", this);
        biochemicalSwitch_->setObjectName("BiochemicalSwitch");
        biochemicalSwitch_->setChecked(fields.BiochemicalSwitch);
        form_->addRow(biochemicalSwitch_);
        connect(biochemicalSwitch_, &QCheckBox::toggled, this, &TDefinitionDialog::UpdateEnabling);
        trigger_ = AddLine("Trigger Equation", "TriggerEquation", &IsDefinitionTriggerKey);
    }
    // The else row exists exactly when a trigger row does, which UpdateEnabling relies on when it
    // enables elseEquation_.
    if (trigger_) {
        trigger_->setText(QString::fromStdString(fields.TriggerEquation));
        elseEquation_ = AddLine("Else", "ElseEquation", &IsDefinitionTriggerKey);
        elseEquation_->setText(QString::fromStdString(fields.ElseEquation));
    }
    if (reactionStep) {
        stochasticity_ = FalseTrue(fields.Stochasticity, "Stochasticity", this);
        form_->addRow("Stochasticity", stochasticity_);
        // The stochasticity row starts visible only when the value is already true; Ctrl+F12 in
        // keyPressEvent toggles it.
        stochasticityShown_ = fields.Stochasticity;
        form_->setRowVisible(stochasticity_, stochasticityShown_);
    }
    if (fields.Library == EquationKind::AlgebraicEquation) {
        priority_ = Spin(MaxAlgebraicPriority, fields.Priority, "Priority", this);
        form_->addRow("Priority", priority_);
        // The priority row is built but hidden, so its stored value still passes through Fields
        // unchanged.
        form_->setRowVisible(priority_, false);
    }
    if (event) {
        delay_ = AddLine("Delay", "Delay", &IsDefinitionEquationKey);
        delay_->setText(QString::fromStdString(fields.Delay));
        useTriggerValues_ =
            FalseTrue(fields.UseValuesFromTriggerTime, "UseValuesFromTriggerTime", this);
        form_->addRow("Use Values From Trigger Time", useTriggerValues_);
        stateBeforeTime0_ = FalseTrue(fields.StateBeforeTime0, "StateBeforeTime0", this);
        form_->addRow("State Before Time 0", stateBeforeTime0_);
        // State Before Time 0, Persistent and the priority equation are hidden the same way and
        // still read back by Fields.
        form_->setRowVisible(stateBeforeTime0_, false);
        persistent_ = FalseTrue(fields.Persistent, "Persistent", this);
        form_->addRow("Persistent", persistent_);
        form_->setRowVisible(persistent_, false);
        priorityEquation_ = AddLine("Priority", "Priority", &IsDefinitionEquationKey);
        priorityEquation_->setText(QString::fromStdString(fields.PriorityEquation));
        form_->setRowVisible(priorityEquation_, false);
    }

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Ok", QDialogButtonBox::AcceptRole)->setObjectName("OkButton");
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &TDefinitionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TDefinitionDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form_);
    layout->addWidget(buttons);
    // A width of 520 with the height the layout needs.
    resize(520, sizeHint().height());
    // Run once here so the enabled rows match the loaded values before any edit.
    UpdateEnabling();
}

QLineEdit* TDefinitionDialog::AddLine(const QString& caption, const char* name,
                                      bool (*keyFilter)(char)) {
    auto* line = new QLineEdit(this);
    line->setObjectName(name);
    line->installEventFilter(new TKeyFilter(keyFilter, line));
    form_->addRow(caption, line);
    return line;
}

// For a reaction step, the trigger and else rows follow the switch. For an event, Else is enabled
// only for "Always" and Use Values From Trigger Time only for the other choice; for example,
// "State Transition" disables Else and enables the trigger-values box.
void TDefinitionDialog::UpdateEnabling() {
    if (biochemicalSwitch_) {
        trigger_->setEnabled(biochemicalSwitch_->isChecked());
        elseEquation_->setEnabled(biochemicalSwitch_->isChecked());
    }
    if (execute_) {
        bool always = execute_->currentText() == "Always";
        elseEquation_->setEnabled(always);
        useTriggerValues_->setEnabled(!always);
    }
}

TDefinitionFields TDefinitionDialog::Fields() const {
    // Starting from a copy of initial_ keeps the fields that have no widget here, such as Library
    // and IsNew.
    TDefinitionFields fields = initial_;
    fields.Name = name_->text().toStdString();
    fields.DefaultSymbolName = defaultName_->text().toStdString();
    if (substrates_) fields.NumberOfSubstrates = substrates_->value();
    fields.NumberOfModifiers = modifiers_->value();
    fields.NumberOfKineticParameters = parameters_->value();
    fields.MathematicalEquation = equation_->text().toStdString();
    if (biochemicalSwitch_) fields.BiochemicalSwitch = biochemicalSwitch_->isChecked();
    if (trigger_) fields.TriggerEquation = trigger_->text().toStdString();
    if (elseEquation_) fields.ElseEquation = elseEquation_->text().toStdString();
    if (execute_) fields.Execute = execute_->currentText().toStdString();
    if (delay_) fields.Delay = delay_->text().toStdString();
    if (useTriggerValues_) fields.UseValuesFromTriggerTime = useTriggerValues_->currentIndex() == 1;
    if (stochasticity_) fields.Stochasticity = stochasticity_->currentIndex() == 1;
    if (priority_) fields.Priority = priority_->value();
    if (priorityEquation_) fields.PriorityEquation = priorityEquation_->text().toStdString();
    if (stateBeforeTime0_) fields.StateBeforeTime0 = stateBeforeTime0_->currentIndex() == 1;
    if (persistent_) fields.Persistent = persistent_->currentIndex() == 1;
    return fields;
}

// Maps a refused field to the widget that should get focus. A field with no widget in this kind
// comes back null, and Priority prefers the event's priority equation over the algebraic spin box.
QWidget* TDefinitionDialog::FieldWidget(TDefinitionField field) const {
    switch (field) {
    case TDefinitionField::Name:
        return name_;
    case TDefinitionField::DefaultSymbolName:
        return defaultName_;
    case TDefinitionField::MathematicalEquation:
        return equation_;
    case TDefinitionField::TriggerEquation:
        return trigger_;
    case TDefinitionField::ElseEquation:
        return elseEquation_;
    case TDefinitionField::Delay:
        return delay_;
    case TDefinitionField::NumberOfKineticParameters:
        return parameters_;
    case TDefinitionField::Priority:
        if (priorityEquation_) return priorityEquation_;
        return priority_;
    default:
        return nullptr;
    }
}

// Ctrl+F12 shows or hides the stochasticity row of a reaction step. Every other key goes to
// QDialog, which handles Enter and Escape.
void TDefinitionDialog::keyPressEvent(QKeyEvent* event) {
    if (stochasticity_ && event->key() == Qt::Key_F12 &&
        (event->modifiers() & Qt::ControlModifier)) {
        stochasticityShown_ = !stochasticityShown_;
        form_->setRowVisible(stochasticity_, stochasticityShown_);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDefinitionDialog::accept() {
    TDefinitionFields fields = Fields();
    // changed is true when any of the compared fields differs from the value the dialog opened
    // with.
    bool changed =
        !(fields.Name == initial_.Name &&
          fields.MathematicalEquation == initial_.MathematicalEquation &&
          fields.NumberOfSubstrates == initial_.NumberOfSubstrates &&
          fields.NumberOfModifiers == initial_.NumberOfModifiers &&
          fields.NumberOfKineticParameters == initial_.NumberOfKineticParameters &&
          fields.BiochemicalSwitch == initial_.BiochemicalSwitch &&
          fields.TriggerEquation == initial_.TriggerEquation &&
          fields.ElseEquation == initial_.ElseEquation && fields.Execute == initial_.Execute &&
          fields.Delay == initial_.Delay &&
          fields.UseValuesFromTriggerTime == initial_.UseValuesFromTriggerTime &&
          fields.Stochasticity == initial_.Stochasticity && fields.Priority == initial_.Priority &&
          fields.PriorityEquation == initial_.PriorityEquation &&
          fields.StateBeforeTime0 == initial_.StateBeforeTime0 &&
          fields.Persistent == initial_.Persistent);
    result_ = AcceptDefinition(fields, changed, context_);
    switch (result_.Outcome) {
    case TDefinitionOutcome::Refused:
        // On refusal the dialog stays open, and focus moves to the named field if it has a widget
        // here.
        if (QWidget* field = FieldWidget(result_.Focus)) field->setFocus();
        return;
    case TDefinitionOutcome::Written:
        QDialog::accept();
        return;
    default:
        // Any other outcome closes the dialog as rejected, while result_ keeps the outcome for the
        // caller.
        QDialog::reject();
    }
}

} // namespace kr
