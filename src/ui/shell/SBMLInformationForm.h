#pragma once

#include "exchange/SBMLInformation.h"

#include <QDialog>

class QTextEdit;

namespace kr {

// "SBML Information": the lines of the last SBML import or export, read-only, coloured by
// kind (notes black, conversions blue, warnings green, errors red), with "Ok".
class TSBMLInformationForm : public QDialog {
    Q_OBJECT
public:
    TSBMLInformationForm(const TSBMLInformation& information, QWidget* parent = nullptr);

    QTextEdit* Text() const { return text_; }

private:
    QTextEdit* text_;
};

} // namespace kr
