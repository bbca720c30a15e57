// The document commands of the main window: new, open, merge, save, drop, autosave, the
// save-changes question and the shutdown.
#include "ui/shell/MainForm.h"

#include "document/Document.h"
#include "document/Libraries.h"
#include "document/UndoBuffer.h"
#include "engine/ConfigurationDataset.h"
#include "exchange/SBMLImport.h"
#include "expression/RandomGenerator.h"
#include "platform/Folders.h"
#include "settings/Options.h"
#include "ui/editor/SymbolHint.h"
#include "ui/shell/ShellDialogs.h"
#include "ui/shell/SymbolExplorer.h"

#include <QCloseEvent>
#include <QMimeData>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>

namespace kr {

namespace {

constexpr const char* DocumentFilter = "WinKINO-RAX Documents (*.krm)";

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

void TKINORAXMainForm::NewDocument() {
    if (!BeginCommand() || !AskSaveChanges()) return;
    ResetToNewScheme();
    AddNewLayer();
    RefreshTitle();
    UpdateActions();
}

void TKINORAXMainForm::OpenDocument() {
    if (!BeginCommand() || !AskSaveChanges()) return;
    const QString path = dialogs_.ChooseOpenFile(this, DocumentFilter);
    if (path.isEmpty()) return;
    ReadDocumentFile(path.toStdString(), false);
    UpdateActions();
}

bool TKINORAXMainForm::OpenDocumentFile(const QString& path) {
    const bool ok = ReadDocumentFile(path.toStdString(), false);
    UpdateActions();
    return ok;
}

bool TKINORAXMainForm::ReadDocumentFile(const std::filesystem::path& path, bool legacyNames) {
    ResetToNewScheme();
    TDocumentContext context{ui_, &libraries_};
    context.ConvertLegacyNames = legacyNames;
    TDocumentReadResult result = ReadDocument(dataset_.Scheme, path, context);
    if (dataset_.Scheme.Layers.empty()) dataset_.Scheme.AddLayer("Layer 1");
    if (result.Ok) {
        path_ = path;
        readOnly_ = result.ReadOnly;
        dataset_.Numerical = result.Numerical;
    }
    AfterDocumentRead();
    return result.Ok;
}

void TKINORAXMainForm::AfterDocumentRead() {
    TReactionScheme& scheme = dataset_.Scheme;
    RebuildTabs();
    QStringList lines;
    for (const std::string& line : scheme.Comments) lines << QString::fromStdString(line);
    comments_->blockSignals(true);
    comments_->setPlainText(lines.join("\n"));
    comments_->blockSignals(false);
    commentsModified_ = false;
    centreSplitter_->widget(1)->setVisible(scheme.Flags.CommentsChecked);
    globalContainer_->setVisible(scheme.Flags.GlobalParametersChecked);
    Action("CommentsAction")->setChecked(scheme.Flags.CommentsChecked);
    Action("GlobalKineticParametersAction")->setChecked(scheme.Flags.GlobalParametersChecked);
    symbolHint_ = true;
    modified_ = false;
    undo_->Clear();
    scheme.RecomputeUsedGlobals();
    explorer_->Rebuild(scheme);
    RefreshTitle();
}

void TKINORAXMainForm::MergeDocument() {
    if (!BeginCommand()) return;
    if (ui_.ask("\r\nAre you sure merge an existing reaction scheme document ?\t\r\n\t\r\nIf "
                "reactant symbols with the same name exist, the reactant symbol in the reaction "
                "\t\r\nscheme being merged is automatically replaced with a shortcut "
                "symbol.\t\r\nIf reaction step symbols with the same name exist, a prime (') is "
                "added to the \t\r\nsymbol name of the reaction step symbol in the reaction "
                "scheme being merged.\t\r\nIf the setting values of global variables contained "
                "in the merged symbols differ, \t\r\nthe values in the reaction scheme being "
                "created take precedence.") != Interaction::Answer::Yes)
        return;
    const QString path = dialogs_.ChooseOpenFile(this, DocumentFilter);
    if (path.isEmpty()) return;
    TDocumentContext context{ui_, &libraries_};
    const size_t before = dataset_.Scheme.Layers.size();
    if (!::kr::MergeDocument(dataset_.Scheme, path.toStdString(), context)) return;
    for (size_t i = before; i < dataset_.Scheme.Layers.size(); ++i)
        AddTab(*dataset_.Scheme.Layers[i]);
    layerCounter_ = static_cast<int>(dataset_.Scheme.Layers.size());
    ClearUndoHistory();
    MarkModified();
    SymbolsChanged();
}

bool TKINORAXMainForm::WriteTo(const std::filesystem::path& path) {
    TReactionScheme& scheme = dataset_.Scheme;
    scheme.Comments.clear();
    const QString text = comments_->toPlainText();
    if (!text.isEmpty())
        for (const QString& line : text.split('\n')) scheme.Comments.push_back(line.toStdString());
    scheme.Flags.CommentsChecked = Action("CommentsAction")->isChecked();
    scheme.Flags.GlobalParametersChecked = Action("GlobalKineticParametersAction")->isChecked();
    scheme.Flags.SymbolHintChecked = symbolHint_;
    if (!WriteDocument(scheme, dataset_.Numerical, path, ui_)) return false;
    path_ = path;
    modified_ = false;
    readOnly_ = false;
    commentsModified_ = false;
    RefreshTitle();
    UpdateActions();
    return true;
}

bool TKINORAXMainForm::Save() {
    if (!BeginCommand()) return false;
    if (!path_.empty() && !readOnly_ && path_ != AutosavePath()) return WriteTo(path_);
    return SaveAs();
}

bool TKINORAXMainForm::SaveAs() {
    if (!BeginCommand()) return false;
    const QString path = dialogs_.ChooseSaveFile(this, DocumentFilter, "krm");
    if (path.isEmpty()) return false;
    return WriteTo(path.toStdString());
}

bool TKINORAXMainForm::AskSaveChanges() {
    const bool needed = modified_ || commentsModified_ || path_ == AutosavePath();
    if (!needed) return true;
    const std::string name = path_.empty() || path_ == AutosavePath()
                                 ? std::string("a new reaction scheme document")
                                 : "'" + path_.filename().string() + "'";
    switch (dialogs_.AskYesNoCancel(this, "\r\nDo you want to save changes made to " + name +
                                              " ?" + "\t")) {
    case Interaction::Answer::Yes:
        Save();
        return !modified_;
    case Interaction::Answer::No:
        return true;
    default:
        return false;
    }
}

void TKINORAXMainForm::DropFiles(const QStringList& paths) {
    if (paths.isEmpty() || !BeginCommand() || !AskSaveChanges()) return;
    const std::filesystem::path path = paths.front().toStdString();
    const std::string extension = Lower(path.extension().string());
    if (extension == ".krm") {
        ReadDocumentFile(path, false);
    } else if (extension == ".xml") {
        ResetToNewScheme();
        dataset_.Scheme.AddLayer("Layer 1");
        TSBMLInformation information;
        TRandomGenerator random(1);
        TSBMLImportResult result =
            ImportSBML(path, SBMLParameterModeFromText(options_.SBMLParameters)
                                 .value_or(SBMLParameterMode::Incorporate),
                       dataset_.Scheme, information, random);
        if (dataset_.Scheme.Layers.empty()) dataset_.Scheme.AddLayer("Layer 1");
        AfterDocumentRead();
        if (!result.Ok) ui_.error("\r\n" + result.ShortError + "\t");
        else modified_ = true;
    } else {
        ui_.error("\r\nThis document is not a WinKINO-RAX document or a SBML document.\t");
    }
    UpdateActions();
}

void TKINORAXMainForm::Autosave() {
    ShowStatus("Autosaving...");
    statusTimer_.start();
    WriteAutosave(dataset_.Scheme, dataset_.Numerical, AutosavePath(), ui_);
}

void TKINORAXMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TKINORAXMainForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    DropFiles(paths);
}

void TKINORAXMainForm::closeEvent(QCloseEvent* event) {
    if (!CommandGuard()) {
        event->ignore();
        return;
    }
    LeaveModes();
    const bool close = AskSaveChanges();
    std::error_code ec;
    if (logOff_)
        logOff_ = false;
    else
        std::filesystem::remove(AutosavePath(), ec);
    if (!close) {
        event->ignore();
        return;
    }
    TWindowPlacement placement;
    const QRect g = normalGeometry();
    placement.left = g.left();
    placement.top = g.top();
    placement.width = g.right() + 1;
    placement.height = g.bottom() + 1;
    placement.state = isMaximized() ? 2 : 0;
    placement.cwidth = width();
    placement.cheight = height();
    options_.WriteMainWindowPlacement(placement);
    hint_->HideHint();
    event->accept();
}

void TKINORAXMainForm::CleanUpTemporaryFiles() {
    static const char* const Files[] = {"Clipboard.krm", "SDE.c", "SDE.so", "ARE.c", "ARE.so",
                                        "EVE.c",         "EVE.so", "VL.CSV"};
    if (folders_.temporary.empty()) return;
    for (const char* name : Files) {
        std::error_code ec;
        const std::filesystem::path file = folders_.temporary / name;
        if (std::filesystem::exists(file, ec) && !std::filesystem::remove(file, ec))
            ui_.error("\r\nFile I/O error.\t");
    }
}

void TKINORAXMainForm::ExitCommand() {
    close();
}

void TKINORAXMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
}

} // namespace kr
