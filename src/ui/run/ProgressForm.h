#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kr {

class TRunControl;

// The progress window of a calculation: "Calculation progress:", a bar that follows the
// calculation, "Pause"/"Resume" and "Abort". It stays on top and keeps every other
// window of the program out of reach while shown; closing it asks for the abort.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    TProgressForm(TRunControl& control, QWidget* parent = nullptr);

    QProgressBar* Bar = nullptr;
    QPushButton* PauseButton = nullptr;
    QPushButton* AbortButton = nullptr;
    // Reads the control's percentage into the bar (a timer does it while shown).
    void Poll();

protected:
    void reject() override;

private:
    TRunControl& control_;
    QLabel* state_;
    QTimer* timer_;
};

} // namespace kr
