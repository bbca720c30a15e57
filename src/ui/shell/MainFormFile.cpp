// The document commands of the main window: new, open, merge, save, drop, autosave, the
// save-changes question and the shutdown. The open document decides; the window follows.
#include "ui/shell/MainForm.h"

#include "engine/ConfigurationDataset.h"
#include "platform/Errors.h"
#include "settings/Options.h"
#include "ui/editor/SymbolHint.h"
#include "ui/shell/ShellDialogs.h"

#include <QCloseEvent>
#include <QMimeData>
#include <QTextEdit>
#include <QUrl>

namespace kr {

namespace {

// The filter shared by the open, merge and save dialogs of this file; the save dialog also gets
// the default extension "krm".
constexpr const char* DocumentFilter = "WinKINO-RAX Documents (*.krm)";

} // namespace

// Returns nullopt when the dialog is cancelled. The comments and panel flags are copied into the
// scheme only once a path is chosen, so they match the window at that moment. The document's save,
// save-changes and close calls receive this as their path callback.
std::optional<std::filesystem::path> TKINORAXMainForm::ChooseSavePath() {
    const QString path = dialogs_.ChooseSaveFile(this, DocumentFilter, "krm");
    if (path.isEmpty()) return std::nullopt;
    StoreCommentsInScheme();
    return path.toStdString();
}

// Rebuilds the comment list from scratch, one entry per line of the text. For example, "a\nb"
// gives "a" and "b", while "a\n" gives "a" and an empty entry. Empty text gives no entries at all.
void TKINORAXMainForm::StoreCommentsInScheme() {
    TReactionScheme& scheme = dataset_.Scheme;
    scheme.Comments.clear();
    const QString text = comments_->toPlainText();
    if (!text.isEmpty())
        for (const QString& line : text.split('\n'))
            scheme.Comments.push_back(line.toStdString());
    scheme.Flags.CommentsChecked = Action("CommentsAction")->isChecked();
    scheme.Flags.GlobalParametersChecked = Action("GlobalKineticParametersAction")->isChecked();
    scheme.Flags.SymbolHintChecked = symbolHint_;
}

// Pending panel edits and comments are recorded first, so the document's question covers them. The
// title and actions are refreshed because a save may have happened. Returns false when the user
// chooses to stay.
bool TKINORAXMainForm::AskSaveChanges() {
    NoteUnsavedEdits();
    StoreCommentsInScheme();
    const bool goOn = document_.AskToSaveChanges([this] { return ChooseSavePath(); });
    RefreshTitle();
    UpdateActions();
    return goOn;
}

// The tabs go before the document is reset, and SyncFromDocument then rebuilds the window from the
// new document.
void TKINORAXMainForm::NewDocument() {
    if (!BeginCommand() || !AskSaveChanges()) return;
    DropTabs();
    document_.New();
    SyncFromDocument();
}

void TKINORAXMainForm::OpenDocument() {
    if (!BeginCommand() || !AskSaveChanges()) return;
    const QString path = dialogs_.ChooseOpenFile(this, DocumentFilter);
    if (path.isEmpty()) return;
    OpenDocumentFile(path);
}

// The window is synced even when the open fails, so it shows whatever the document holds
// afterwards.
bool TKINORAXMainForm::OpenDocumentFile(const QString& path) {
    DropTabs();
    const bool ok = document_.Open(path.toStdString());
    SyncFromDocument();
    return ok;
}

// A merge appends layers, so the layer count taken before it marks where the new ones start. With
// 3 layers and 2 merged, indices 3 and 4 get tabs. A failed merge adds no tabs.
void TKINORAXMainForm::MergeDocument() {
    if (!BeginCommand() || !document_.AskMerge()) return;
    const QString path = dialogs_.ChooseOpenFile(this, DocumentFilter);
    if (path.isEmpty()) return;
    const size_t before = dataset_.Scheme.Layers.size();
    if (!document_.Merge(path.toStdString())) return;
    for (size_t i = before; i < dataset_.Scheme.Layers.size(); ++i)
        AddTab(*dataset_.Scheme.Layers[i]);
    SymbolsChanged();
}

// ChooseSavePath is passed as a callback, so the dialog appears only if the document asks for a
// path.
bool TKINORAXMainForm::Save() {
    if (!BeginCommand()) return false;
    NoteUnsavedEdits();
    StoreCommentsInScheme();
    const bool saved = document_.Save([this] { return ChooseSavePath(); });
    RefreshTitle();
    UpdateActions();
    return saved;
}

// Unlike Save, the path dialog is always shown, and a cancel returns false before the document is
// touched.
bool TKINORAXMainForm::SaveAs() {
    if (!BeginCommand()) return false;
    const std::optional<std::filesystem::path> path = ChooseSavePath();
    if (!path) return false;
    const bool saved = document_.SaveAs(*path);
    RefreshTitle();
    UpdateActions();
    return saved;
}

// Only the first dropped path is used. An empty list returns before any command or question.
void TKINORAXMainForm::DropFiles(const QStringList& paths) {
    if (paths.isEmpty() || !BeginCommand() || !AskSaveChanges()) return;
    const std::filesystem::path path = paths.front().toStdString();
    switch (document_.ClassifyDroppedFile(path)) {
    case TDroppedFile::Document:
        OpenDocumentFile(paths.front());
        break;
    case TDroppedFile::SBML:
        ImportSBMLFile(paths.front());
        break;
    case TDroppedFile::Unknown:
        break; // the open document has told the user
    }
}

// Runs without BeginCommand or the save-changes question; only the comments are refreshed in the
// scheme beforehand.
void TKINORAXMainForm::Autosave() {
    ShowStatus("Autosaving...");
    statusTimer_.start();
    StoreCommentsInScheme();
    document_.Autosave();
}

// Any drag that carries URLs is accepted here; local files and file kinds are sorted out on the
// drop.
void TKINORAXMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Non-local URLs are skipped. The drop is accepted even if no path remains, and DropFiles then
// returns at once.
void TKINORAXMainForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    DropFiles(paths);
}

// Settings errors reach the user only when tell is set; EndSession passes false.
void TKINORAXMainForm::FlushSettings(bool tell) {
    try {
        options_.Flush();
    } catch (const Error& e) {
        if (tell) ui_.error(std::string("\r\n") + e.what() + "\t");
    }
}

bool TKINORAXMainForm::EndSession() {
    LeaveModes();
    NoteUnsavedEdits();
    StoreCommentsInScheme();
    // The autosave file is kept only when there is unsaved work and the autosave succeeded;
    // otherwise it is removed and any removal error is ignored.
    const bool keep = document_.NeedsSaving() && document_.Autosave();
    if (!keep) {
        std::error_code ignored;
        std::filesystem::remove(AutosavePath(), ignored);
    }
    StoreWindowPlacement();
    FlushSettings(false);
    // Set before close() so that closeEvent accepts at once, without asking questions or storing
    // the placement a second time.
    sessionEnded_ = true;
    close();
    return keep;
}

void TKINORAXMainForm::closeEvent(QCloseEvent* event) {
    if (sessionEnded_) {
        hint_->HideHint();
        event->accept();
        return;
    }
    // A pending panel edit that cannot be committed keeps the window open.
    if (!CommandGuard()) {
        event->ignore();
        return;
    }
    LeaveModes();
    NoteUnsavedEdits();
    StoreCommentsInScheme();
    // A false answer from the document keeps the window open, with nothing stored.
    if (!document_.QueryClose([this] { return ChooseSavePath(); })) {
        event->ignore();
        return;
    }
    StoreWindowPlacement();
    FlushSettings();
    hint_->HideHint();
    event->accept();
}

// Goes through closeEvent, so Exit asks the same questions as closing the window.
void TKINORAXMainForm::ExitCommand() {
    close();
}

void TKINORAXMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
}

bool TKINORAXMainForm::event(QEvent* event) {
    // Modes end when another window takes over. A window the edit area itself opens modally
    // (the number of symbols to place, a message) leaves the mode it asks for alone; the
    // rest is checked once the activation has settled, so that a quick return changes
    // nothing.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) FrameKnown();
    if (event->type() == QEvent::WindowDeactivate && !QApplication::activeModalWidget())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isActiveWindow()) LeaveModes();
            },
            Qt::QueuedConnection);
    return QMainWindow::event(event);
}

// Expose on the native window is another point where the frame may become known.
bool TKINORAXMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle()) FrameKnown();
    // Wheel events on the tab bar are swallowed, so scrolling over it does not switch layers.
    if (event->type() == QEvent::Wheel && watched == tabs_->tabBar()) {
        event->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace kr
