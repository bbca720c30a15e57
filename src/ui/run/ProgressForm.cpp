/*
 * Progress dialog working on a TRunControl. Its buttons set pause and abort on the control from
 * the GUI thread, and a 50 ms timer copies the control's percentage into the bar. The title-only
 * window flags leave no close button, and reject sends Escape through the Abort button.
 */
#include "ui/run/ProgressForm.h"

#include "ui/run/RunControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kr {

TProgressForm::TProgressForm(TRunControl& control, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      control_(control) {
    setWindowTitle("Time Course Calculation");
    setWindowModality(Qt::ApplicationModal);
    Bar = new QProgressBar;
    Bar->setRange(0, 100);
    Bar->setValue(0);
    Bar->setMinimumWidth(300);
    state_ = new QLabel;
    PauseButton = new QPushButton("Pause");
    AbortButton = new QPushButton("Abort");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(state_);
    buttons->addStretch();
    buttons->addWidget(PauseButton);
    buttons->addWidget(AbortButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Calculation progress:"));
    layout->addWidget(Bar);
    layout->addLayout(buttons);
    connect(PauseButton, &QPushButton::clicked, this, [this] {
        // The toggle reads the control's state rather than the button text, so the button and
        // label follow the control.
        const bool pause = !control_.Paused();
        control_.SetPaused(pause);
        PauseButton->setText(pause ? "Resume" : "Pause");
        state_->setText(pause ? "Paused" : "");
    });
    connect(AbortButton, &QPushButton::clicked, this, [this] {
        control_.RequestAbort();
        // Both buttons are disabled because an abort cannot be taken back; a later reject then
        // clicks a disabled button, which does nothing.
        AbortButton->setEnabled(false);
        PauseButton->setEnabled(false);
        state_->setText("Aborting...");
    });
    timer_ = new QTimer(this);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &TProgressForm::Poll);
    timer_->start();
}

void TProgressForm::Poll() {
    // Held to 0..100; e.g. a reported 104 shows as 100 and -3 as 0.
    Bar->setValue(std::min(100, std::max(0, control_.Percent())));
}

void TProgressForm::reject() {
    // Escape or the close box: the calculation is aborted; the window goes when it ends.
    AbortButton->click();
}

} // namespace kr
