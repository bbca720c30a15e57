#pragma once

#include <QLabel>
#include <QTimer>

namespace kr {

class TSymbol;

// The small borderless window that describes the symbol under the pointer; it shows half a
// second after it was armed.
class TSymbolHint : public QLabel {
    Q_OBJECT

public:
    explicit TSymbolHint(QWidget* parent = nullptr);

    // Remembers the symbol, places the window and arms the timer with the text.
    void Arm(const TSymbol* symbol, const QString& text, QPoint globalPosition);
    void HideHint();
    const TSymbol* HintedSymbol() const { return symbol_; }
    void ForgetSymbol() { symbol_ = nullptr; }
    bool Armed() const { return timer_.isActive(); }

private:
    QTimer timer_;
    const TSymbol* symbol_ = nullptr;
};

} // namespace kr
