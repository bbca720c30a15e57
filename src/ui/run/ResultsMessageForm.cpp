/*
 * Formats a calculation time and builds the results dialog: a bold, centred, word-wrapped outcome,
 * then the time line, then an Ok button that accepts the dialog.
 */
#include "ui/run/ResultsMessageForm.h"

#include "platform/NumberFormat.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kr {

QString CalculationTimeText(std::uint32_t milliseconds) {
    // Dividing by 1000.0 keeps the fraction; e.g. 1234 ms gives "1.234 " followed by "sec".
    return QString::fromStdString(FormatFixed(milliseconds / 1000.0, 3) + " ") + "sec";
}

TResultsMessageForm::TResultsMessageForm(const std::string& outcome, std::uint32_t milliseconds,
                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Time Course Calculation Results");
    Outcome = new QLabel(QString::fromStdString(outcome));
    Outcome->setAlignment(Qt::AlignCenter);
    Outcome->setWordWrap(true);
    QFont bold = Outcome->font();
    bold.setBold(true);
    Outcome->setFont(bold);
    auto* caption = new QLabel("Calculation time:");
    Time = new QLabel(CalculationTimeText(milliseconds));
    // Stretches on both sides centre the caption and the time as one pair.
    auto* time = new QHBoxLayout;
    time->addStretch();
    time->addWidget(caption);
    time->addWidget(Time);
    time->addStretch();
    OkButton = new QPushButton("Ok");
    // The default button, so Enter accepts the dialog.
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* ok = new QHBoxLayout;
    ok->addStretch();
    ok->addWidget(OkButton);
    ok->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(Outcome);
    layout->addLayout(time);
    layout->addLayout(ok);
    setMinimumWidth(360);
}

} // namespace kr
