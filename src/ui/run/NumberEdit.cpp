/*
 * Line edit for a bounded number. A validator limits typing, Value parses the text, and SetValue
 * limits and rewrites it; Normalise runs both on editingFinished and on focus loss.
 */
#include "ui/run/NumberEdit.h"

#include "platform/NumberFormat.h"

#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

namespace kr {

TNumberEdit::TNumberEdit(double minimum, double maximum, bool integer, QWidget* parent)
    : QLineEdit(parent), minimum_(minimum), maximum_(maximum), integer_(integer) {
    const char* pattern = integer ? "[-+]?[0-9,]*" : "[-+]?[0-9,]*\\.?[0-9]*([eE][-+]?[0-9]*)?";
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::editingFinished, this, &TNumberEdit::Normalise);
}

double TNumberEdit::Value() const {
    QString text = this->text();
    text.remove(',');
    // Text that ParseNumber rejects also reads as 0.
    if (text.isEmpty() || text == "-" || text == "+") return 0.0;
    return ParseNumber(text.toStdString()).value_or(0.0);
}

void TNumberEdit::SetValue(double value) {
    // Limiting comes before rounding; e.g. with limits 0..10 and integer set, 12.6 becomes 10 and
    // 2.5 becomes 3.
    value = std::clamp(value, minimum_, maximum_);
    if (integer_)
        setText(QString::number(static_cast<long long>(std::llround(value))));
    else
        setText(QString::fromStdString(FormatGeneral(value, 15)));
}

void TNumberEdit::Normalise() {
    SetValue(Value());
}

void TNumberEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Normalise();
}

} // namespace kr
