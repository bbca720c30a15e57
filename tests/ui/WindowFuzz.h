#pragma once
// A randomized user of the main window: a seed gives a list of steps (place, connect, move,
// delete, cut, copy, paste, undo, redo, layers, property and symbol list edits, library
// definitions, save, close and reopen, short runs); each step is played on the window and
// the document is checked after it. A failing list is shrunk to a short one that still fails.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kr::testing_support {

// A small generator of its own (SplitMix64), so that a seed plays the same on every build.
class TFuzzRandom {
public:
    explicit TFuzzRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n); 0 when n <= 0.
    int Below(int n) {
        return n > 0 ? static_cast<int>(Next() % static_cast<std::uint64_t>(n)) : 0;
    }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::uint64_t state_;
};

enum class TFuzzAction {
    Place,
    Connect,
    Move,
    KeyMove,
    Select,
    SelectAll,
    Align,
    Delete,
    Cut,
    Copy,
    Paste,
    Undo,
    Redo,
    UndoRedoAll,
    CreateShortcut,
    ChooseInExplorer,
    NewLayer,
    RenameLayer,
    DeleteLayer,
    SwitchLayer,
    MoveLayer,
    PropertyEdit,
    GlobalParameterEdit,
    SymbolListEdit,
    LibraryDefinition,
    Save,
    CloseAndReopen,
    TimeCourse,
    Scan,
    VirtualLab,
    ShowResults,
    NewScheme,
    OpenExample,
    MergeExample,
};

// One step: what the user does, and the seed of its own choices (which symbol, where, ...).
// A step means the same in any state: its choices are taken among what exists.
struct TFuzzStep {
    TFuzzAction Action;
    std::uint64_t Choice;
};

std::string StepText(const TFuzzStep& step);
// "Place:123 Connect:77 ..." back into steps; nothing for a malformed text.
std::optional<std::vector<TFuzzStep>> ParseSteps(const std::string& text);
std::string StepsText(const std::vector<TFuzzStep>& steps);
// `count` steps from a seed, with the actions weighted as a user's are.
std::vector<TFuzzStep> MakeSteps(std::uint64_t seed, int count);

struct TFuzzFailure {
    size_t Step = 0; // index of the step after which the check failed
    std::string Message;
};

struct TFuzzOptions {
    bool Trace = false;             // print each step before it is played
    std::string* Summary = nullptr; // receives what the steps did
};

// Plays the steps on a fresh main window in its own folders; the first failure, if any.
std::optional<TFuzzFailure> PlaySteps(const std::vector<TFuzzStep>& steps,
                                      const TFuzzOptions& options = {});

// A shorter list that still fails (any failure), from one that failed at `failure`;
// gives up after `budgetSeconds`.
std::vector<TFuzzStep> ShrinkSteps(std::vector<TFuzzStep> steps, const TFuzzFailure& failure,
                                   double budgetSeconds);

} // namespace kr::testing_support
