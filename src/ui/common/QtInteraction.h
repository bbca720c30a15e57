#pragma once

#include "platform/Interaction.h"

#include <QString>

class QWidget;

namespace kr {

// The program's texts carry the line breaks and tab padding of their message boxes
// ("\r\nText.\t"); shown in a Qt message box they become plain lines.
QString MessageBoxText(const std::string& message);

// Questions, messages and progress of the core shown as Qt message boxes over `parent`;
// calls from a worker thread are shown by the GUI thread while the worker waits.
class QtInteraction : public Interaction {
public:
    explicit QtInteraction(QWidget* parent) : parent_(parent) {}
    // A confirmation with Yes and Cancel.
    Answer ask(const std::string& message) override;
    // A confirmation with Yes, No and Cancel (asking to save changes).
    Answer askYesNoCancel(const std::string& message);
    void inform(const std::string& message) override;
    void error(const std::string& message) override;

private:
    QWidget* parent_;
};

} // namespace kr
