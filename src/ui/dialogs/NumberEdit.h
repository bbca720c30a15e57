#pragma once

#include <QLineEdit>

namespace kr {

// A number field: typing is limited to the characters of a number; when the field is left
// its text is read (thousands separators ignored, an empty text or a lone sign reads as 0)
// and held to the limits, then shown again in general form.
class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    TNumberEdit(double minimum, double maximum, QWidget* parent = nullptr);

    double Value() const;
    void SetValue(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Normalise();

    double minimum_, maximum_;
};

} // namespace kr
