#pragma once

#include <string>
#include <vector>

namespace kr {

// The questions, messages and progress of a user command. The desktop program
// answers with dialogs, the command-line front end with text, tests with
// scripted answers.
class Interaction {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Interaction() = default;
    // A confirmation with Yes and Cancel (or Yes/No/Cancel where the caller says so).
    virtual Answer ask(const std::string& message) = 0;
    virtual void inform(const std::string& message) = 0;
    virtual void error(const std::string& message) = 0;
    // Called by long calculations; raises AbortError when the user cancelled.
    virtual void progress(int percent) { (void)percent; }
};

// Answers every question with a fixed answer and keeps every message; used
// for batch work and tests.
class RecordingInteraction : public Interaction {
public:
    explicit RecordingInteraction(Answer answer = Answer::Yes) : answer_(answer) {}
    Answer ask(const std::string& message) override {
        questions.push_back(message);
        return answer_;
    }
    void inform(const std::string& message) override { informations.push_back(message); }
    void error(const std::string& message) override { errors.push_back(message); }

    std::vector<std::string> questions, informations, errors;

private:
    Answer answer_;
};

} // namespace kr
