#pragma once
// One randomized user at a fresh main window: plays steps and checks the document after
// each (see WindowFuzz.h).

#include "ShellTestSupport.h"
#include "WindowFuzz.h"

#include <QElapsedTimer>
#include <QTimer>

#include <map>
#include <unordered_set>

namespace kr::testing_support {

class TFuzzSession {
public:
    TFuzzSession();
    ~TFuzzSession();

    // Plays one step; the first fault found after it, if any.
    std::optional<std::string> Play(const TFuzzStep& step);
    // What the steps did: the largest scheme, how many steps of each action changed it,
    // and how many runs and library definitions went through.
    std::string Summary() const;
    // Prints the messages each step showed.
    void SetTrace(bool on) { trace_ = on; }

private:
    // The environment: folders, settings, libraries and the window of one program start.
    void Start(const std::optional<QString>& argument);
    TEditAreaFrame& Area() { return *form_->CurrentEditArea(); }
    TLayer& Layer() { return Area().Layer(); }
    QWidget* View() { return Area().viewport(); }
    bool Enabled(const char* action);
    // Runs a command as its menu entry does; false when it is disabled.
    bool Trigger(const char* action);
    // The drawing as a snapshot stores it (no selection, first page).
    std::string State();
    // The same document with its compartments normalised, for comparing undone documents.
    std::string Normalized(const std::string& state);

    // The actions (WindowFuzzActions.cpp); each takes its choices from `random_`.
    void Act(TFuzzAction action);
    void Place();
    void Connect();
    void Move();
    void KeyMove();
    void Select();
    void Align();
    void Paste();
    void CreateShortcut();
    void RenameLayer();
    void DeleteLayer();
    void PropertyEdit();
    void GlobalParameterEdit();
    void SymbolListEdit();
    void LibraryDefinition();
    void Save();
    void CloseAndReopen();
    void UndoRedoAll();
    void OpenExample(const char* command);
    void Run(const char* command);
    TSymbol* RandomSymbol(bool visibleOnly = true);
    std::optional<QPoint> FaceOnView(const TSymbol& symbol);
    QPoint RandomViewPoint();
    std::string RandomValue();
    // Answers the modal windows of the runs (called by a timer, also inside their loops).
    void HandleModal();
    void WaitUntilIdle();

    // The checks after a step.
    void CheckWindow();
    void FollowUndoHistory(const std::string& before, bool undoFromLast, int countBefore);

    TPrivateFolder temp_{TempBase(), "kr-fuzz-"};
    Folders folders_;
    ScriptedInteraction ui_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TOptions> options_;
    TLibraries libraries_;
    std::unique_ptr<TConfigurationDataset> dataset_;
    std::unique_ptr<TKINORAXMainForm> form_;
    QTimer modalTimer_;
    bool inModal_ = false;
    QWidget* lingering_ = nullptr; // an unknown modal window, and since when it shows
    QElapsedTimer lingeringSince_;
    TFuzzRandom random_{0};
    std::vector<std::string> faults_;
    int fileCount_ = 0;
    bool trace_ = false;
    std::map<std::string, int> counts_;
    size_t largest_ = 0;

    // What was last saved, to compare after a reopen.
    QString savedPath_;
    std::string savedState_;
    // The undo history as the user has seen it since it was last emptied: the document
    // before its first snapshot (unknown when that step took several), whether the buffer
    // may have dropped snapshots at its capacity, the document redoing everything gives,
    // and every document seen (hashes).
    std::optional<std::string> startState_;
    bool startKnown_ = false;
    bool overflowed_ = false;
    std::string topState_;
    std::unordered_set<size_t> seen_;
    bool multipleCreated_ = false; // the step created several symbols (several snapshots)
    bool unseenStates_ = false;
    bool documentReplaced_ = false; // the step opened, started anew or saved a document    // the
                                    // buffer may hold documents no step ended in
};

} // namespace kr::testing_support
