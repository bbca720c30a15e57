#pragma once

#include <QLineEdit>

namespace kr {

// A numeric entry field: typing is limited to the characters of a number; when the field
// is left, its text is read (thousands separators ignored, an empty text or a lone sign
// reads as 0) and a value outside the limits is replaced by the nearest limit.
class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    TNumberEdit(double minimum, double maximum, bool integer, QWidget* parent = nullptr);
    double Value() const;
    void SetValue(double value);
    // Reads, limits and shows the text again, as leaving the field does.
    void Normalise();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    double minimum_, maximum_;
    bool integer_;
};

} // namespace kr
