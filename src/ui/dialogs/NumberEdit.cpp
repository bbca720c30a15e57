/*
 * A line edit that accepts only the characters of a number. Whenever editing finishes or focus
 * leaves, it parses its text, clamps the value to [minimum, maximum] and writes it back in general
 * form.
 */
#include "ui/dialogs/NumberEdit.h"

#include "platform/NumberFormat.h"

#include <QKeyEvent>

#include <algorithm>

namespace kr {

TNumberEdit::TNumberEdit(double minimum, double maximum, QWidget* parent)
    : QLineEdit(parent), minimum_(minimum), maximum_(maximum) {
    connect(this, &QLineEdit::editingFinished, this, &TNumberEdit::Normalise);
}

double TNumberEdit::Value() const {
    QString text = this->text();
    text.remove(',');
    // Commas are removed first, so "1,000" reads as 1000. Text that is empty, a lone sign or
    // unparsable reads as 0, and that 0 is still clamped, giving the minimum when the minimum is
    // above 0.
    if (text.isEmpty() || text == "+" || text == "-") return std::clamp(0.0, minimum_, maximum_);
    std::optional<double> value = ParseNumber(text.toStdString());
    return std::clamp(value.value_or(0.0), minimum_, maximum_);
}

void TNumberEdit::SetValue(double value) {
    setText(QString::fromStdString(FormatGeneral(std::clamp(value, minimum_, maximum_))));
}

void TNumberEdit::Normalise() {
    SetValue(Value());
}

void TNumberEdit::keyPressEvent(QKeyEvent* event) {
    QString text = event->text();
    // Only printable keys typed without Ctrl are filtered, so arrows, Backspace and shortcuts such
    // as Ctrl+V still reach the base class.
    if (text.size() == 1 && text[0].isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        QChar c = text[0];
        bool numberCharacter = c.isDigit() || QString("+-.,eE").contains(c);
        if (!numberCharacter) return;
    }
    QLineEdit::keyPressEvent(event);
}

void TNumberEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Normalise();
}

} // namespace kr
