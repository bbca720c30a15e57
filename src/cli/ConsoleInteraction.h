#pragma once

#include "platform/Interaction.h"

#include <iosfwd>
#include <string>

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

} // namespace kr::cli
