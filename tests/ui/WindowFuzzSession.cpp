// The randomized user: steps from a seed, the window it plays them on, the checks after
// each step, and the shrinking of a failing list.
#include "WindowFuzzSession.h"

#include "SchemeConsistency.h"

#include "document/Document.h"
#include "document/UndoBuffer.h"
#include "platform/FileIO.h"
#include "ui/analyses/AnalysisWidgets.h"
#include "ui/analyses/AnalysisWindows.h"
#include "ui/analyses/EstimationProgressForm.h"
#include "ui/analyses/EstimationResultsForm.h"
#include "ui/analyses/VirtualLabForm.h"
#include "ui/properties/PropertySheet.h"
#include "ui/results/CalculationDataForm.h"
#include "ui/results/MassBalanceForm.h"
#include "ui/results/PhasePlaneDiagramForm.h"
#include "ui/results/ResultWindows.h"
#include "ui/results/SelectReactantsDialog.h"
#include "ui/results/TimeCourseGraphForm.h"
#include "ui/run/ProgressForm.h"
#include "ui/run/ResultsMessageForm.h"
#include "ui/run/TimeCourseConditionsForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>

#include <array>
#include <chrono>
#include <iostream>
#include <sstream>

namespace kr::testing_support {
namespace {

struct TActionInfo {
    TFuzzAction Action;
    const char* Name;
    int Weight; // how often a user does it, relative to the others
};

// The weights add up to 118. MakeSteps therefore draws Place with chance 16/118 and each weight-1
// action with chance 1/118. A name here is also the word written in step text.
constexpr std::array<TActionInfo, 34> Actions{{
    {TFuzzAction::Place, "Place", 16},
    {TFuzzAction::Connect, "Connect", 16},
    {TFuzzAction::Move, "Move", 6},
    {TFuzzAction::KeyMove, "KeyMove", 3},
    {TFuzzAction::Select, "Select", 8},
    {TFuzzAction::SelectAll, "SelectAll", 2},
    {TFuzzAction::Align, "Align", 2},
    {TFuzzAction::Delete, "Delete", 4},
    {TFuzzAction::Cut, "Cut", 3},
    {TFuzzAction::Copy, "Copy", 3},
    {TFuzzAction::Paste, "Paste", 4},
    {TFuzzAction::Undo, "Undo", 6},
    {TFuzzAction::Redo, "Redo", 4},
    {TFuzzAction::UndoRedoAll, "UndoRedoAll", 2},
    {TFuzzAction::CreateShortcut, "CreateShortcut", 2},
    {TFuzzAction::ChooseInExplorer, "ChooseInExplorer", 2},
    {TFuzzAction::NewLayer, "NewLayer", 2},
    {TFuzzAction::RenameLayer, "RenameLayer", 2},
    {TFuzzAction::DeleteLayer, "DeleteLayer", 1},
    {TFuzzAction::SwitchLayer, "SwitchLayer", 3},
    {TFuzzAction::MoveLayer, "MoveLayer", 1},
    {TFuzzAction::PropertyEdit, "PropertyEdit", 6},
    {TFuzzAction::GlobalParameterEdit, "GlobalParameterEdit", 1},
    {TFuzzAction::SymbolListEdit, "SymbolListEdit", 2},
    {TFuzzAction::LibraryDefinition, "LibraryDefinition", 1},
    {TFuzzAction::Save, "Save", 2},
    {TFuzzAction::CloseAndReopen, "CloseAndReopen", 1},
    {TFuzzAction::TimeCourse, "TimeCourse", 2},
    {TFuzzAction::Scan, "Scan", 2},
    {TFuzzAction::VirtualLab, "VirtualLab", 2},
    {TFuzzAction::ShowResults, "ShowResults", 3},
    {TFuzzAction::NewScheme, "NewScheme", 1},
    {TFuzzAction::OpenExample, "OpenExample", 2},
    {TFuzzAction::MergeExample, "MergeExample", 1},
}};

// A linear search of the table. An action not listed prints as "?", which ParseSteps would then
// reject.
const char* ActionName(TFuzzAction action) {
    for (const TActionInfo& info : Actions)
        if (info.Action == action) return info.Name;
    return "?";
}

// Compares pointers, so a symbol counts as on the layer only if that very object is in the layer's
// reactant or reaction list. An equal copy does not count.
bool InLayer(const TLayer& layer, const TSymbol* symbol) {
    for (const auto& r : layer.Reactants)
        if (r.get() == symbol) return true;
    for (const auto& r : layer.Reactions)
        if (r.get() == symbol) return true;
    return false;
}

} // namespace

// Gives text such as "Place:12", with the Choice written in decimal so that ParseSteps can read it
// back.
std::string StepText(const TFuzzStep& step) {
    return std::string(ActionName(step.Action)) + ":" + std::to_string(step.Choice);
}

// Joins the steps with single spaces, for example "Place:12 Undo:7". An empty list gives an empty
// string.
std::string StepsText(const std::vector<TFuzzStep>& steps) {
    std::string text;
    for (const TFuzzStep& step : steps)
        text += (text.empty() ? "" : " ") + StepText(step);
    return text;
}

// Each whitespace-separated word must be NAME:NUMBER. A missing colon, an unknown name ("Fly:2")
// or a number stoull rejects ("Place:" or "Place:x") makes the whole text invalid. An empty text
// gives an empty list, not nullopt.
std::optional<std::vector<TFuzzStep>> ParseSteps(const std::string& text) {
    std::vector<TFuzzStep> steps;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos) return std::nullopt;
        const std::string name = word.substr(0, colon);
        const TActionInfo* info = nullptr;
        for (const TActionInfo& candidate : Actions)
            if (name == candidate.Name) info = &candidate;
        if (!info) return std::nullopt;
        try {
            // stoull throws invalid_argument or out_of_range on bad digits, and both are caught
            // below as std::exception.
            steps.push_back({info->Action, std::stoull(word.substr(colon + 1))});
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return steps;
}

// Uses one generator, seeded once, for the whole list. For each step it draws the action pick
// first and then the choice, so a step's draws depend on the seed and on how many steps came
// before it.
std::vector<TFuzzStep> MakeSteps(std::uint64_t seed, int count) {
    int total = 0;
    for (const TActionInfo& info : Actions)
        total += info.Weight;
    TFuzzRandom random(seed);
    std::vector<TFuzzStep> steps;
    for (int i = 0; i < count; ++i) {
        // Subtracts weights in table order until the pick falls inside one. For example, with pick
        // 35, Place leaves 19, Connect leaves 3, and 3 < 6 lands on Move. The walk stays inside
        // the table only while the pick is below the total.
        int pick = random.Below(total);
        size_t k = 0;
        while (pick >= Actions[k].Weight)
            pick -= Actions[k++].Weight;
        // The Choice is a fresh draw. Play reseeds from it alone, so a step keeps its choices when
        // shrinking removes steps before it.
        steps.push_back({Actions[k].Action, random.Next()});
    }
    return steps;
}

// Every folder except the program folder lies inside the private temporary folder. The program
// folder is the resources folder of the source tree.
TFuzzSession::TFuzzSession() {
    folders_.temporary = temp_.path() / "tmp";
    folders_.documents = temp_.path() / "docs";
    folders_.configuration = temp_.path() / "cfg";
    folders_.program = std::filesystem::path(KR_SOURCE_DIR) / "resources";
    std::filesystem::create_directories(folders_.temporary);
    std::filesystem::create_directories(folders_.documents);
    TCompilerSearch search;
    // The compiler search path is a folder inside the temporary folder that this constructor does
    // not create.
    search.searchPath = (temp_.path() / "nobin").string();
    options_ = std::make_unique<TOptions>(folders_, ui_, search);
    options_->AutoSaveInterval = 60;
    // The standard symbols and the libraries are loaded before Start, because the window built
    // there receives libraries_.
    libraries_.LoadStandardSymbols(folders_.program / StandardSymbolsFileName, ui_);
    libraries_.LoadLibraries(*options_, folders_, ui_);
    // Every 5 ms the timer calls HandleModal. Timers also fire inside nested event loops, so modal
    // windows opened during a step are handled while the step is still blocked in them.
    QObject::connect(&modalTimer_, &QTimer::timeout, [this] { HandleModal(); });
    modalTimer_.start(5);
    Start(std::nullopt);
}

TFuzzSession::~TFuzzSession() {
    // The timer is stopped before the window is destroyed, so no HandleModal call arrives during
    // teardown.
    modalTimer_.stop();
    form_.reset();
}

void TFuzzSession::Start(const std::optional<QString>& argument) {
    // The window receives the dataset by reference, so the old window must go before the old
    // dataset is replaced on the next line.
    form_.reset();
    dataset_ = std::make_unique<TConfigurationDataset>(ui_);
    form_ = std::make_unique<TKINORAXMainForm>(folders_, *options_, *dataset_, libraries_, ui_,
                                               dialogs_);
    form_->show();
    form_->Startup(argument);
    form_->showNormal();
    form_->resize(1200, 800);
    // Lets the show and resize events be handled before the pace is set and any step runs.
    QCoreApplication::processEvents();
    form_->Analyses().VirtualLabPace = 0.01;
}

bool TFuzzSession::Enabled(const char* action) {
    // UpdateActions is called first so the enabled state matches the document as it is now, not as
    // it was at the last refresh. An unknown action name gives null and counts as disabled.
    form_->UpdateActions();
    QAction* a = form_->Action(action);
    return a && a->isEnabled();
}

bool TFuzzSession::Trigger(const char* action) {
    if (!Enabled(action)) return false;
    // The action is triggered as a menu entry would be, so it goes through the same enabling rule
    // a user meets.
    form_->Action(action)->trigger();
    return true;
}

std::string TFuzzSession::State() {
    // The panel flags ride along in the text but are no part of the drawing.
    TReactionScheme& scheme = dataset_->Scheme;
    // The flags are set aside and restored afterwards, so documents that differ only in panel
    // flags give the same text.
    const TDocumentFlags flags = scheme.Flags;
    scheme.Flags = TDocumentFlags{};
    RecordingInteraction quiet;
    std::string state = BuildSnapshot(scheme, TEditorView{0, {}, false}, quiet);
    scheme.Flags = flags;
    return state;
}

std::string TFuzzSession::Normalized(const std::string& state) {
    // The editor assigns reactants to compartments lazily (when it leaves its modes), so a
    // document and its normalised form count as one.
    RecordingInteraction quiet;
    TReactionScheme copy;
    // Round-trips the text through a fresh scheme, which leaves the live document untouched.
    // libraries_ is passed so the restore can use the libraries.
    RestoreSnapshot(copy, state, quiet, &libraries_);
    copy.NormalizeCompartments();
    return BuildSnapshot(copy, TEditorView{0, {}, false}, quiet);
}

void TFuzzSession::WaitUntilIdle() {
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::processEvents();
    // Waits in 2 ms slices, up to 60 s, while a modal window is open or a run is active. qWait
    // keeps events, and so the modal timer, going meanwhile.
    while ((QApplication::activeModalWidget() || form_->Results().Running()) &&
           waited.elapsed() < 60000)
        QTest::qWait(2);
    // Whatever is still open or running after the limit becomes a fault, with the window's title
    // for a modal window.
    if (QApplication::activeModalWidget())
        faults_.push_back("a window stays open: " +
                          QApplication::activeModalWidget()->windowTitle().toStdString());
    if (form_->Results().Running()) faults_.push_back("a run does not end");
    // Flushes widgets queued with deleteLater, so windows closed during the step are gone before
    // the checks inspect the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::optional<std::string> TFuzzSession::Play(const TFuzzStep& step) {
    // Reseeding from the step's own Choice makes the random choices of a step independent of the
    // steps played before it.
    random_ = TFuzzRandom(step.Choice);
    faults_.clear();
    // The actions set these flags during Act and the checks below read them, so they start cleared
    // for each step.
    multipleCreated_ = false;
    documentReplaced_ = false;
    // Captured before acting, so the change check and the undo history can compare the document
    // before and after the step.
    const std::string before = State();
    const TUndoBuffer& undo = form_->UndoBuffer();
    // Must be known before acting, because the Undo itself moves the buffer off its last snapshot.
    const bool undoFromLast = step.Action == TFuzzAction::Undo && undo.AtLast();
    const int countBefore = undo.Count();
    Act(step.Action);
    WaitUntilIdle();
    if (trace_)
        for (const std::string& message : ui_.errors)
            std::cerr << "  error shown:" << message << std::endl;
    // The scripted answers and recorded messages are emptied after each step. A script one step
    // left unused therefore cannot answer the next step.
    ui_.questions.clear();
    ui_.informations.clear();
    ui_.errors.clear();
    ui_.answers.clear();
    dialogs_.dialogScript.clear();
    dialogs_.layerNames.clear();
    dialogs_.saveFiles.clear();
    dialogs_.openFiles.clear();
    dialogs_.symbolCount.reset();
    // Each check runs only when nothing before it has found a fault.
    if (faults_.empty()) CheckWindow();
    if (faults_.empty()) FollowUndoHistory(before, undoFromLast, countBefore);
    // Counts each change per action for the summary. Unless the step replaced the document, a
    // change must leave NeedsSaving true.
    if (State() != before) {
        ++counts_[std::string("changed by ") + ActionName(step.Action)];
        // A change the document does not know of is lost at the next close.
        if (faults_.empty() && !documentReplaced_ && !form_->Document().NeedsSaving())
            faults_.push_back("the drawing changed but nothing asks to save it");
    }
    // Keeps the largest symbol count seen after any step, for the summary.
    largest_ = std::max(largest_, dataset_->Scheme.SymbolCount());
    if (faults_.empty()) return std::nullopt;
    // Joins all faults of the step, one per line.
    std::string message;
    for (const std::string& fault : faults_)
        message += (message.empty() ? "" : "\n") + fault;
    return message;
}

void TFuzzSession::CheckWindow() {
    TReactionScheme& scheme = dataset_->Scheme;
    for (const std::string& fault : SchemeFaults(scheme))
        faults_.push_back(fault);
    // Tabs are matched to layers by index, so a count mismatch ends the check before Layers could
    // be indexed out of range.
    if (form_->LayerCount() != static_cast<int>(scheme.Layers.size())) {
        faults_.push_back("tabs and layers differ in number");
        return;
    }
    for (int i = 0; i < form_->LayerCount(); ++i) {
        TEditAreaFrame* area = form_->EditAreaAt(i);
        const TLayer& layer = *scheme.Layers[static_cast<size_t>(i)];
        // Each tab must show the very layer object at its index, with the layer's name as its
        // caption. Its selected symbol, its multiple selection and its pending connection end must
        // all be on that layer.
        if (&area->Layer() != &layer)
            faults_.push_back("tab " + std::to_string(i) + " shows another layer");
        if (form_->LayerCaption(i).toStdString() != layer.Name)
            faults_.push_back("tab caption differs from layer name " + layer.Name);
        if (area->SelectedSymbol() && !InLayer(layer, area->SelectedSymbol()))
            faults_.push_back("selected symbol is not on its layer");
        for (const TSymbol* s : area->MultipleSelection())
            if (!InLayer(layer, s)) faults_.push_back("a selection member is not on its layer");
        if (area->PendingSymbol() && !InLayer(layer, area->PendingSymbol()))
            faults_.push_back("pending connection end is not on its layer");
    }
    // The property sheet may show a symbol from any layer, but that symbol must still be held by
    // one of them.
    if (const TSymbol* shown = form_->PropertySheet()->Symbol()) {
        bool live = false;
        for (const auto& layer : scheme.Layers)
            live = live || InLayer(*layer, shown);
        if (!live) faults_.push_back("property sheet shows a symbol that is gone");
    }
}

// Undo restores whole snapshots taken before each drawing change; the buffer keeps 10, and
// Undo from the last one first adds the present document. So, as far as the buffer reaches:
// undoing everything gives the document before the first snapshot since the history was
// last emptied (unless the capacity dropped it), and redoing everything gives the document
// from which the undoing started.
void TFuzzSession::FollowUndoHistory(const std::string& before, bool undoFromLast,
                                     int countBefore) {
    const TUndoBuffer& undo = form_->UndoBuffer();
    // Both documents are normalised, because compartments are assigned lazily and would otherwise
    // make equal documents compare unequal.
    const std::string after = Normalized(State());
    const std::string beforeNormalized = Normalized(before);
    const std::hash<std::string> hash;
    // An empty buffer means the history was emptied, so all tracking of it starts over.
    if (undo.Count() == 0) {
        startState_.reset();
        startKnown_ = false;
        overflowed_ = false;
        unseenStates_ = false;
        seen_.clear();
    } else if (countBefore == 0) {
        // The first snapshot holds the document before this step, unless the step took
        // several (symbols created at once).
        startState_ = beforeNormalized;
        startKnown_ = !multipleCreated_;
    }
    // Once the buffer has reached capacity it may have dropped its oldest snapshot. From then on
    // the starting document is not checked until the history empties again.
    if (undo.Count() >= TUndoBuffer::Capacity) overflowed_ = true;
    // Symbols created at once take a snapshot each, between states no step ended in.
    if (multipleCreated_ && undo.Count() > 0) unseenStates_ = true;
    // Stores hashes of the documents on both sides of every step. UndoRedoAll requires each undone
    // document to be among them.
    seen_.insert(hash(beforeNormalized));
    seen_.insert(hash(after));
    // At the last snapshot, or with nothing to undo, the present document is what redoing
    // everything gives. An Undo from the last snapshot stored the document before it, which
    // becomes that top. Otherwise the top stays unchanged.
    if (undo.Empty() || undo.AtLast())
        topState_ = after;
    else if (undoFromLast)
        topState_ = beforeNormalized;
}

void TFuzzSession::UndoRedoAll() {
    const std::hash<std::string> hash;
    const TUndoBuffer& undo = form_->UndoBuffer();
    // With Undo disabled there is no history to walk.
    if (!Enabled("UndoAction")) return;
    const std::string present = Normalized(State());
    // The document redoing everything gives (the present one when at the last snapshot).
    const std::string top = undo.AtLast() ? present : topState_;
    std::vector<std::string> undone;
    // Undoes until Undo disables, recording each document. The bound of Capacity + 1 undos ends
    // the loop even if Undo never disables, and the check after the loop reports that case.
    while (Enabled("UndoAction") && undone.size() <= static_cast<size_t>(TUndoBuffer::Capacity)) {
        Trigger("UndoAction");
        undone.push_back(Normalized(State()));
        // Unless some step created several snapshots at once, each undone document must equal one
        // seen around some step.
        if (!unseenStates_ && !seen_.contains(hash(undone.back()))) {
            faults_.push_back("Undo gave a document never seen before");
            return;
        }
    }
    if (Enabled("UndoAction")) faults_.push_back("Undo stays enabled beyond the capacity");
    // The last undone document must equal the starting one only when that start is known and no
    // snapshot may have been dropped.
    if (startKnown_ && !overflowed_ && startState_ && undone.back() != *startState_)
        faults_.push_back("undoing everything does not give the starting document");
    // Redo retraces the undone documents back to the present one, then on to the last.
    const size_t k = undone.size();
    // Example: three undos give u0, u1, u2 (k = 3). Redo 1 must give u1, Redo 2 must give u0, and
    // Redo 3 must give the present document. Further redos go on toward the top and are checked
    // only by the final comparison.
    for (size_t redone = 1;
         Enabled("RedoAction") && redone <= static_cast<size_t>(TUndoBuffer::Capacity) + 1;
         ++redone) {
        Trigger("RedoAction");
        const std::string state = Normalized(State());
        if ((redone < k && state != undone[k - 1 - redone]) || (redone == k && state != present)) {
            faults_.push_back("Redo does not retrace the undone documents");
            return;
        }
    }
    if (Enabled("RedoAction")) faults_.push_back("Redo stays enabled beyond the capacity");
    // After all redos, the document must be the top that was fixed before undoing began.
    if (Normalized(State()) != top)
        faults_.push_back("redoing everything does not give the last document");
}

std::string TFuzzSession::Summary() const {
    // The counts follow map order, which sorts them alphabetically by text, for example "largest
    // scheme 42 symbols; changed by Place 120".
    std::string text = "largest scheme " + std::to_string(largest_) + " symbols;";
    for (const auto& [name, count] : counts_)
        text += " " + name + " " + std::to_string(count);
    return text;
}

std::optional<TFuzzFailure> PlaySteps(const std::vector<TFuzzStep>& steps,
                                      const TFuzzOptions& options) {
    // A fresh session for each list, so every play and every shrinking attempt starts from a new
    // window and empty folders.
    TFuzzSession session;
    session.SetTrace(options.Trace);
    // Its destructor writes the summary on every return, including the early return on a failure.
    // It is declared after the session, so it is destroyed first and the session still exists
    // while it runs.
    struct TSummary {
        const TFuzzSession& Session;
        const TFuzzOptions& Options;
        ~TSummary() {
            if (Options.Summary) *Options.Summary = Session.Summary();
        }
    } summary{session, options};
    for (size_t i = 0; i < steps.size(); ++i) {
        if (options.Trace) std::cerr << "step " << i << ": " << StepText(steps[i]) << std::endl;
        std::optional<std::string> fault;
        // An exception from a step becomes that step's fault, instead of ending the whole test.
        try {
            fault = session.Play(steps[i]);
        } catch (const std::exception& e) {
            fault = std::string("exception: ") + e.what();
        }
        // Stops at the first failing step. Its index is where ShrinkSteps cuts the list.
        if (fault) return TFuzzFailure{i, *fault};
    }
    return std::nullopt;
}

std::vector<TFuzzStep> ShrinkSteps(std::vector<TFuzzStep> steps, const TFuzzFailure& failure,
                                   double budgetSeconds) {
    // Steps after the failing one cannot have caused the failure, so they are dropped before any
    // trial.
    steps.resize(failure.Step + 1);
    const auto start = std::chrono::steady_clock::now();
    auto inBudget = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
               budgetSeconds;
    };
    // Removes ever smaller chunks while the list still fails.
    for (size_t chunk = std::max<size_t>(steps.size() / 2, 1); chunk >= 1 && inBudget();) {
        bool removed = false;
        for (size_t at = 0; at < steps.size() && inBudget();) {
            std::vector<TFuzzStep> candidate = steps;
            candidate.erase(candidate.begin() + static_cast<long>(at),
                            candidate.begin() +
                                static_cast<long>(std::min(at + chunk, steps.size())));
            // Any failure counts, not only one with the original message. The candidate is cut
            // after its own failing step. `at` stays put, so the steps that moved into that
            // position are tried next.
            if (std::optional<TFuzzFailure> f = PlaySteps(candidate)) {
                candidate.resize(f->Step + 1);
                steps = std::move(candidate);
                removed = true;
            } else {
                // The chunk is needed for the failure, so it is kept and the next chunk is tried.
                at += chunk;
            }
        }
        if (!removed) {
            if (chunk == 1) break;
            chunk /= 2;
        }
    }
    return steps;
}

} // namespace kr::testing_support
