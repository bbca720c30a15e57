/*
 * Shows the hover hint after a delay. Arm sets the text and position at once but only starts a
 * half-second single-shot timer. The timer's timeout sizes the label to its text and shows it.
 * HideHint stops the timer and hides the window. The remembered symbol is kept apart from the
 * window so callers can compare or forget it.
 */
#include "ui/editor/SymbolHint.h"

namespace kr {

TSymbolHint::TSymbolHint(QWidget* parent)
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("SymbolHint");
    // With the tool-tip and no-focus flags, showing the hint leaves keyboard focus with the editor
    // window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet("QLabel { background: #FFFFE1; color: black; border: 1px solid #767676;"
                  " padding: 4px 6px; }");
    setTextFormat(Qt::PlainText);
    timer_.setSingleShot(true);
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] {
        adjustSize();
        show();
    });
}

void TSymbolHint::Arm(const TSymbol* symbol, const QString& text, QPoint globalPosition) {
    symbol_ = symbol;
    QString shown = text;
    // The hint text joins its lines with CR LF, and only LF is kept for the label.
    shown.replace("\r\n", "\n");
    setText(shown);
    move(globalPosition + QPoint(10, 10));
    // Re-arming while the timer runs keeps the first deadline. Moving across symbols then updates
    // text and place without postponing the hint.
    if (!timer_.isActive()) timer_.start();
}

void TSymbolHint::HideHint() {
    timer_.stop();
    hide();
}

} // namespace kr
