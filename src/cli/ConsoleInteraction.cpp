/*
 * Shows the core's questions, notices and errors as plain lines on a stream (stderr by default),
 * answers every question Yes and counts the errors. Each message first passes through PlainText.
 */
#include "cli/ConsoleInteraction.h"

#include <iostream>

namespace kr::cli {

TConsoleInteraction::TConsoleInteraction(std::ostream& out) : out_(out) {}

TConsoleInteraction::TConsoleInteraction() : out_(std::cerr) {}

// Tabs are dropped, a CR or a CR LF becomes one LF, and the leading and trailing LFs are trimmed.
// "\r\n\tSaved\r\n" gives "Saved", and a message of only line breaks gives "".
std::string TConsoleInteraction::PlainText(const std::string& message) {
    std::string text;
    for (size_t i = 0; i < message.size(); ++i) {
        char c = message[i];
        if (c == '\t') continue;
        if (c == '\r') {
            if (i + 1 < message.size() && message[i + 1] == '\n') ++i;
            c = '\n';
        }
        text += c;
    }
    size_t begin = text.find_first_not_of('\n');
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of('\n');
    return text.substr(begin, end - begin + 1);
}

Interaction::Answer TConsoleInteraction::ask(const std::string& message) {
    out_ << PlainText(message) << "\n-> Yes\n";
    return Answer::Yes;
}

void TConsoleInteraction::inform(const std::string& message) {
    out_ << PlainText(message) << "\n";
}

void TConsoleInteraction::error(const std::string& message) {
    ++errors_;
    out_ << "error: " << PlainText(message) << "\n";
}

} // namespace kr::cli
