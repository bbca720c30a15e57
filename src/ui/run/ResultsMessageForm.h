#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace kr {

// The "Time Course Calculation Results" window: the outcome of the run and its
// calculation time, centred, with "Ok".
class TResultsMessageForm : public QDialog {
    Q_OBJECT
public:
    TResultsMessageForm(const std::string& outcome, std::uint32_t milliseconds,
                        QWidget* parent = nullptr);

    QLabel* Outcome = nullptr;
    QLabel* Time = nullptr;
    QPushButton* OkButton = nullptr;
};

// "0.125 " followed by "sec": the seconds with 3 decimals.
QString CalculationTimeText(std::uint32_t milliseconds);

} // namespace kr
