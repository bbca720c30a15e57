#pragma once

#include "platform/Interaction.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace kr::cli {

// Questions and messages of the core as plain lines on stderr. Nobody is there to answer
// in batch work, so every question is answered Yes (and the answer is shown).
class TConsoleInteraction : public Interaction {
public:
    explicit TConsoleInteraction(std::ostream& out);
    TConsoleInteraction();

    Answer ask(const std::string& message) override;
    void inform(const std::string& message) override;
    void error(const std::string& message) override;

    int errorCount() const { return errors_; }

    // The message box text as lines: CR LF becomes a line break, the padding tabs and
    // the leading and trailing breaks go.
    static std::string PlainText(const std::string& message);

private:
    std::ostream& out_;
    int errors_ = 0;
};

// The console for one core operation that tells its failure twice: as the desktop's
// message box text and as the reason the caller shows. Error messages are held back so
// that a command can show the reason alone; Show tells them after all.
class THeldErrors : public Interaction {
public:
    explicit THeldErrors(Interaction& console) : console_(console) {}

    Answer ask(const std::string& message) override { return console_.ask(message); }
    void inform(const std::string& message) override { console_.inform(message); }
    void error(const std::string& message) override { held_.push_back(message); }

    void Show() {
        for (const std::string& message : held_)
            console_.error(message);
        held_.clear();
    }

private:
    Interaction& console_;
    std::vector<std::string> held_;
};

} // namespace kr::cli
