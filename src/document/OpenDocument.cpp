/*
 * Connects the open reaction scheme to its file, the autosave file in the temporary folder, the
 * window title and the questions asked through `ui_`. Open, RecoverAutosave and ImportLegacyNames
 * clear the state, read into `scheme_` and then pass the path, stamp and flags to
 * AdoptReadDocument. Every write goes through WriteTo, which records a new stamp so that a later
 * Save can tell, through ChangedOnDisk, whether another program changed the file. The autosave
 * file is kept until the work is stored elsewhere or the document is closed without a log-off.
 */
#include "document/OpenDocument.h"

#include "document/Document.h"
#include "document/DocumentMessages.h"
#include "platform/NumberFormat.h"

#include <system_error>

namespace kr {

namespace fs = std::filesystem;

// An empty name stands for an unnamed document: "a.krm" gives "...made to 'a.krm' ?\t", and ""
// gives "...made to a new reaction scheme document ?\t".
std::string messages::SaveChangesQuestion(const std::string& fileName) {
    return std::string("\r\nDo you want to save changes made to ") +
           (fileName.empty() ? std::string("a new reaction scheme document")
                             : "'" + fileName + "'") +
           " ?\t";
}

TOpenDocument::TOpenDocument(TReactionScheme& scheme, TNumericalSettings& numerical,
                             fs::path temporaryFolder, Interaction& ui,
                             const TLibraryDefinitions* libraries)
    : scheme_(scheme), numerical_(numerical), temporaryFolder_(std::move(temporaryFolder)), ui_(ui),
      libraries_(libraries) {}

// The comparison is between the two paths as written, so the same file reached by a differently
// spelled path does not count as the autosave document.
bool TOpenDocument::IsAutosaveDocument() const {
    return !path_.empty() && path_ == AutosavePath();
}

// The error_code overload means a folder that cannot be examined counts as having no clipboard
// document, and no exception is thrown.
bool TOpenDocument::ClipboardAvailable() const {
    std::error_code ec;
    return fs::exists(ClipboardPath(), ec);
}

// The import caption is shown only while there is no real path; WriteTo clears it.
std::string TOpenDocument::Title() const {
    if (path_.empty() || IsAutosaveDocument())
        return importCaption_.empty() ? ApplicationTitle : importCaption_;
    std::string title = std::string(ApplicationTitle) + " - " + path_.filename().string();
    if (readOnly_) title += " [Read Only]";
    return title;
}

// Only the default single layer is renamed: opening "model.krm" with one "Layer 1" renames it to
// "model", and later calls leave it unchanged.
std::string TOpenDocument::RefreshTitle() {
    if (!path_.empty() && !IsAutosaveDocument() && scheme_.Layers.size() == 1 &&
        scheme_.Layers.front()->Name == "Layer 1")
        scheme_.Layers.front()->Name = path_.stem().string();
    return Title();
}

// This leaves `logOff_`, `lastImportFailure_` and `resultsUnknowns_` alone, so a pending log-off
// survives a reset.
void TOpenDocument::ResetState() {
    scheme_.Reset();
    layerCounter_ = 0;
    modified_ = false;
    readOnly_ = false;
    path_.clear();
    stamp_ = {};
    importCaption_.clear();
    Edits.Clear();
    undo_.Clear();
    hasResults_ = false;
    numerical_ = TNumericalSettings{};
    scheme_.Flags.SymbolHintChecked = true;
}

// This check must come before ResetState, because ResetState clears `path_` and IsAutosaveDocument
// would then be false.
void TOpenDocument::Reset() {
    // Leaving a recovered autosave document: its file has served.
    if (IsAutosaveDocument()) DeleteAutosaveFile();
    ResetState();
    if (NumericalValuesReset) NumericalValuesReset();
    if (SchemeReset) SchemeReset();
    AutosaveTimerRestart();
}

void TOpenDocument::New() {
    Reset();
    AppendLayer();
    RefreshTitle();
}

// The recovery branch returns at once because RecoverAutosave restarts the timer and sets the
// title itself. A declined or absent autosave file is deleted so that it is not offered again.
void TOpenDocument::StartUp(const std::optional<fs::path>& argument) {
    Reset();
    std::error_code ec;
    if (fs::exists(AutosavePath(), ec) &&
        ui_.ask(messages::AutosaveFound) == Interaction::Answer::Yes) {
        RecoverAutosave();
        return;
    }
    DeleteAutosaveFile();
    AutosaveTimerRestart();
    if (argument && HasDocumentExtension(*argument)) {
        Open(*argument);
        return;
    }
    if (argument) ui_.error(messages::NotADocument);
    AppendLayer();
    RefreshTitle();
}

// A new or recovered autosave document has no file name of its own, so the question uses the
// wording for a new document.
bool TOpenDocument::AskToSaveChanges(const TPathChooser& chooseSavePath) {
    if (!NeedsSaving()) return true;
    const std::string name =
        path_.empty() || IsAutosaveDocument() ? std::string() : path_.filename().string();
    switch (ui_.ask(messages::SaveChangesQuestion(name))) {
    case Interaction::Answer::Yes:
        Save(chooseSavePath);
        // A cancelled or failed save keeps the document: the command must not go on.
        return !NeedsSaving();
    case Interaction::Answer::No:
        return true;
    case Interaction::Answer::Cancel:
        break;
    }
    return false;
}

std::string messages::ChangedOnDiskQuestion(const std::string& fileName) {
    return "\r\n'" + fileName + ChangedOnDiskWords +
           "\t\r\nDo you want to overwrite it ? (No: save the reaction scheme under another "
           "name)\t";
}

// Separate error codes mean a failure to read either the time or the size leaves the stamp
// unknown, and ChangedOnDisk never objects to an unknown stamp.
TOpenDocument::TFileStamp TOpenDocument::StampOf(const fs::path& path) {
    std::error_code timeError, sizeError;
    TFileStamp stamp;
    stamp.Time = fs::last_write_time(path, timeError);
    stamp.Size = fs::file_size(path, sizeError);
    stamp.Known = !timeError && !sizeError;
    return stamp;
}

bool TOpenDocument::ChangedOnDisk() const {
    if (!stamp_.Known) return false;
    const TFileStamp now = StampOf(path_);
    // A file removed since is not overwritten by the save: nothing of another program's is lost.
    return now.Known && now != stamp_;
}

// The numerical values are not set here; each caller copies them from its read result.
void TOpenDocument::AdoptReadDocument(const fs::path& path, bool readOnly,
                                      const TFileStamp& stamp) {
    path_ = path;
    stamp_ = stamp;
    readOnly_ = readOnly;
    modified_ = false;
    Edits.Clear();
    // Every layer read counts as created, so that "Create New Layer" continues after them.
    layerCounter_ = static_cast<int>(scheme_.Layers.size());
}

// On a failed read `path_` stays empty, and the layer counter follows the layers that reached the
// scheme, so new layer names continue after them.
bool TOpenDocument::Open(const fs::path& path) {
    Reset();
    TDocumentContext context{ui_, libraries_};
    // Taken before reading: a change while the file is read is seen at the next save.
    const TFileStamp stamp = StampOf(path);
    TDocumentReadResult result = ReadDocument(scheme_, path, context);
    if (result.Ok) {
        AdoptReadDocument(path, result.ReadOnly, stamp);
        numerical_ = result.Numerical;
        DeleteAutosaveFile();
    } else {
        layerCounter_ = static_cast<int>(scheme_.Layers.size());
    }
    AutosaveTimerRestart();
    RefreshTitle();
    return result.Ok;
}

// ResetState is used instead of Reset, which deletes the autosave file when it is the open
// document; that file is about to be read. An empty stamp makes ChangedOnDisk false, and Save asks
// for a path anyway.
bool TOpenDocument::RecoverAutosave() {
    ResetState();
    TDocumentContext context{ui_, libraries_};
    TDocumentReadResult result = ReadDocument(scheme_, AutosavePath(), context);
    if (result.Ok) {
        AdoptReadDocument(AutosavePath(), false, {});
        numerical_ = result.Numerical;
        // Not yet saved anywhere. The file itself stays until the document is saved,
        // replaced or closed, so that a second failure can still recover it.
        modified_ = true;
    } else {
        layerCounter_ = static_cast<int>(scheme_.Layers.size());
    }
    AutosaveTimerRestart();
    RefreshTitle();
    return result.Ok;
}

// State changes only after a successful write. The stamp is taken after the write, so this
// program's own write never counts as an outside change.
bool TOpenDocument::WriteTo(const fs::path& path) {
    // A failed write keeps everything, the autosave file included: it may be the only
    // other copy of the work.
    if (!WriteDocument(scheme_, numerical_, path, ui_)) return false;
    path_ = path;
    stamp_ = StampOf(path);
    modified_ = false;
    readOnly_ = false;
    importCaption_.clear();
    Edits.Clear();
    // The saved file now holds the work; the autosave copy has served (unless the user
    // chose the autosave file itself).
    if (!IsAutosaveDocument()) DeleteAutosaveFile();
    AutosaveTimerRestart();
    RefreshTitle();
    return true;
}

// With a known, writable path the file is written, after asking if it changed on disk. "No", a
// missing chooser or a cancelled chooser falls through to the path choice or returns false.
bool TOpenDocument::Save(const TPathChooser& chooseSavePath) {
    if (!SaveAsksForPath()) {
        if (!ChangedOnDisk()) return WriteTo(path_);
        switch (ui_.ask(messages::ChangedOnDiskQuestion(path_.filename().string()))) {
        case Interaction::Answer::Yes:
            return WriteTo(path_);
        case Interaction::Answer::No:
            break; // under another name, below
        case Interaction::Answer::Cancel:
            return false;
        }
    }
    std::optional<fs::path> chosen = chooseSavePath ? chooseSavePath() : std::nullopt;
    return chosen && SaveAs(*chosen);
}

bool TOpenDocument::SaveAs(const fs::path& path) {
    return WriteTo(path);
}

bool TOpenDocument::AskMerge() {
    return ui_.ask(messages::MergeQuestion) == Interaction::Answer::Yes;
}

// The history is cleared before merging, so it is gone even when the merge is refused. A refusal
// leaves the modified flag as it was.
bool TOpenDocument::Merge(const fs::path& path) {
    undo_.Clear();
    TDocumentContext context{ui_, libraries_};
    if (!MergeDocument(scheme_, path, context)) return false; // the scheme is as before
    modified_ = true;
    return true;
}

// This is the same sequence as Open, with the read converting legacy names.
bool TOpenDocument::ImportLegacyNames(const fs::path& path) {
    Reset();
    TDocumentContext context{ui_, libraries_};
    context.ConvertLegacyNames = true;
    const TFileStamp stamp = StampOf(path);
    TDocumentReadResult result = ReadDocument(scheme_, path, context);
    if (result.Ok) {
        AdoptReadDocument(path, result.ReadOnly, stamp);
        numerical_ = result.Numerical;
        modified_ = true; // the converted names are not stored yet
        DeleteAutosaveFile();
    } else {
        layerCounter_ = static_cast<int>(scheme_.Layers.size());
    }
    AutosaveTimerRestart();
    RefreshTitle();
    return result.Ok;
}

// Lower-casing the extension lets "MODEL.KRM" count as a document.
TDroppedFile TOpenDocument::ClassifyDroppedFile(const fs::path& path) {
    const std::string extension = ToLowerAscii(path.extension().string());
    if (extension == ".krm") return TDroppedFile::Document;
    if (extension == ".xml") return TDroppedFile::SBML;
    ui_.error(messages::NotADocumentOrSBML);
    return TDroppedFile::Unknown;
}

// An empty scheme writes nothing, and any existing autosave file stays as it was.
bool TOpenDocument::Autosave() {
    if (scheme_.SymbolCount() == 0) return false;
    return WriteAutosave(scheme_, numerical_, AutosavePath(), ui_);
}

// A log-off flag is used once: that close keeps the autosave file so that the next StartUp offers
// recovery, and the flag is reset.
bool TOpenDocument::QueryClose(const TPathChooser& chooseSavePath) {
    if (!AskToSaveChanges(chooseSavePath)) return false;
    if (logOff_)
        logOff_ = false;
    else
        DeleteAutosaveFile();
    return true;
}

// A name that does not exist is not an error for fs::remove, so only real removal failures count,
// and the message is shown at most once.
void TOpenDocument::DeleteTemporaryFiles() {
    static const char* const names[] = {ClipboardFileName, "SDE.c",  "SDE.o",  "SDE.so",
                                        "ARE.c",           "ARE.o",  "ARE.so", "EVE.c",
                                        "EVE.o",           "EVE.so", "VL.CSV"};
    bool failed = false;
    for (const char* name : names) {
        std::error_code ec;
        fs::remove(temporaryFolder_ / name, ec);
        failed = failed || ec;
    }
    if (failed) ui_.error(messages::TemporaryFileFailed);
}

void TOpenDocument::DeleteAutosaveFile() {
    std::error_code ignored; // a file that is not there is fine
    fs::remove(AutosavePath(), ignored);
}

// The hook is optional; without it nothing restarts the timer.
void TOpenDocument::AutosaveTimerRestart() {
    if (RestartAutosaveTimer) RestartAutosaveTimer();
}

} // namespace kr
