#pragma once

#include "model/ReactionScheme.h"

#include <QDialog>

class QFormLayout;

namespace kr {

// "Reaction Step Information", "Algebraic Equation Information" and "Event Information":
// a placed equation symbol's definition, read-only, with one colour button per substrate
// and modifier slot, in the colour of the slot (as its button and lines on the face), the
// connected symbol's name as the tip.
class TEquationInformationDialog : public QDialog {
    Q_OBJECT
public:
    TEquationInformationDialog(const TMathematicalEquation& equation, QWidget* parent = nullptr);

    // The text of a field by its caption, or an empty text.
    QString FieldText(const QString& caption) const;

private:
    void AddField(const QString& caption, const QString& text, bool enabled = true);
    struct TSlotButton {
        const TReactant* Symbol;
        QColor Colour;
    };
    void AddSlots(const QString& caption, const std::vector<TSlotButton>& entries, char prefix);

    QFormLayout* form_;
};

} // namespace kr
