#pragma once

#include "document/LibraryEditing.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace kr {

// "Define Reaction Step", "Define Algebraic Equation" and "Define Event": the fields of one
// library definition. "Ok" runs the library's checks; a refusal shows its message and
// focuses the field, an accepted definition is written to the library at once.
class TDefinitionDialog : public QDialog {
    Q_OBJECT
public:
    TDefinitionDialog(const TDefinitionFields& fields, TDefinitionEditContext context,
                      QWidget* parent = nullptr);

    TDefinitionFields Fields() const;
    const TDefinitionResult& Result() const { return result_; }

    void accept() override;

    // Whether the "Stochasticity" row of the reaction step dialog is shown (Ctrl+F12).
    bool StochasticityShown() const { return stochasticityShown_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* AddLine(const QString& caption, const char* name, bool (*keyFilter)(char));
    QWidget* FieldWidget(TDefinitionField field) const;
    void UpdateEnabling();

    TDefinitionFields initial_;
    TDefinitionEditContext context_;
    TDefinitionResult result_;
    class QFormLayout* form_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* defaultName_ = nullptr;
    QSpinBox* substrates_ = nullptr;
    QSpinBox* modifiers_ = nullptr;
    QSpinBox* parameters_ = nullptr;
    QLineEdit* equation_ = nullptr;
    QCheckBox* biochemicalSwitch_ = nullptr;
    QComboBox* execute_ = nullptr;
    QLineEdit* trigger_ = nullptr;
    QLineEdit* elseEquation_ = nullptr;
    QLineEdit* delay_ = nullptr;
    QComboBox* useTriggerValues_ = nullptr;
    // Rows kept hidden: stochasticity (reaction steps, Ctrl+F12 shows it), the priorities
    // and the event's state before time 0 and persistence.
    QComboBox* stochasticity_ = nullptr;
    QSpinBox* priority_ = nullptr;
    QLineEdit* priorityEquation_ = nullptr;
    QComboBox* stateBeforeTime0_ = nullptr;
    QComboBox* persistent_ = nullptr;
    bool stochasticityShown_ = false;
};

} // namespace kr
