#pragma once

#include "document/LibraryDefinitions.h"
#include "document/UndoBuffer.h"
#include "model/ReactionScheme.h"
#include "platform/Interaction.h"
#include "settings/NumericalSettings.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kr {

class TRandomGenerator;
class TSBMLInformation;
struct TSBMLImportResult;
enum class SBMLParameterMode;

namespace messages {
inline constexpr const char* AutosaveFound =
    "\r\nAn autosaved reaction scheme document is found.\t\r\n"
    "Could you load the autosaved reaction scheme document ?";
inline constexpr const char* MergeQuestion =
    "\r\nAre you sure merge an existing reaction scheme document ?\t\r\n\t\r\n"
    "If reactant symbols with the same name exist, the reactant symbol in the reaction \t\r\n"
    "scheme being merged is automatically replaced with a shortcut symbol.\t\r\n"
    "If reaction step symbols with the same name exist, a prime (') is added to the \t\r\n"
    "symbol name of the reaction step symbol in the reaction scheme being merged.\t\r\n"
    "If the setting values of global variables contained in the merged symbols differ, \t\r\n"
    "the values in the reaction scheme being created take precedence.";
inline constexpr const char* NotADocumentOrSBML =
    "\r\nThis document is not a WinKINO-RAX document or a SBML document.\t";
inline constexpr const char* BlankLayerName = "\r\nA blank is not accepted in the layer name.\t";
inline constexpr const char* LayerNameTooLong = "\r\nThe layer name is up to 30 characters.\t";
inline constexpr const char* TemporaryFileFailed = "\r\nFile I/O error.\t";
// "\r\nDo you want to save changes made to 'name.krm' ?\t" (or "... to a new reaction
// scheme document ?\t" when `fileName` is empty).
std::string SaveChangesQuestion(const std::string& fileName);
// Asked before "&Save" replaces a file that another program (or another copy of this one)
// changed after it was opened or saved here: Yes overwrites, No saves under another name.
std::string ChangedOnDiskQuestion(const std::string& fileName);
// The words after the file name in that question, by which the desktop offers its third answer.
inline constexpr const char* ChangedOnDiskWords =
    "' was changed by another program after it was opened or saved here.";
// "\r\n" name " has already existed.\t"
std::string LayerNameTaken(const std::string& name);
// "\r\nAre you sure delete the layer named [" name "] ?\t"
std::string DeleteLayerQuestion(const std::string& name);
} // namespace messages

// Asks the user for a file; nothing when the user cancelled.
using TPathChooser = std::function<std::optional<std::filesystem::path>()>;

// Unsaved changes held outside the scheme's modified flag. The windows that hold them set
// them; reading and saving a document clear them.
struct TUnsavedEdits {
    bool Comments = false;        // the comment field
    bool PropertySheet = false;   // a property sheet or the global parameter panel
    bool SignalGenerator = false; // the Virtual Lab's signal generator window
    bool SymbolList = false;      // the symbol list window

    bool Any() const { return Comments || PropertySheet || SignalGenerator || SymbolList; }
    void Clear() { *this = TUnsavedEdits{}; }
};

// How a rename of a layer ended.
enum class TLayerRename {
    Renamed,   // renamed; the history is cleared and the document modified
    Unchanged, // the name is the layer's own: nothing happens
    Blank,     // refused with BlankLayerName (the dialog stays open)
    TooLong,   // refused with LayerNameTooLong (the dialog stays open)
    Taken,     // refused with LayerNameTaken(name)
};

// What a file dropped on the edit area is.
enum class TDroppedFile { Document, SBML, Unknown };

// The number of kinetic parameter values written exactly "unknown": the global kinetic
// parameters and the local parameters of every symbol that is not a shortcut.
int CountUnknownValues(const TReactionScheme& scheme);

// The keys the "Input Layer Name" field takes: Ctrl+C, Ctrl+V, Ctrl+X, backspace, space,
// ! " # % & ( ) + , - . / @, digits, letters and "_".
bool IsLayerNameKey(char key);

// The open reaction scheme document: its path and flags, the window title, Save versus
// Save As, the autosave and clipboard documents of the temporary folder, the question about
// unsaved changes, the layer commands, the undo history and the validity of results.
//
// It works on the scheme and numerical values it is given (normally those of the
// application's TConfigurationDataset) and asks and tells the user through `ui`. The main
// window calls the file commands after its command guard and after leaving the editor
// modes; it keeps the comment text in the scheme before a save, and rebuilds its layer
// tabs, panels and explorer after each command (or in the SchemeReset hook).
class TOpenDocument {
public:
    static constexpr const char* ApplicationTitle = "WinKINO-RAX";
    static constexpr const char* AutosaveFileName = "Autosave.krm";
    static constexpr const char* ClipboardFileName = "Clipboard.krm";
    static constexpr size_t MaxLayerNameLength = 30;

    // `temporaryFolder` is the program's private temporary folder; `libraries` decides the
    // kinds of equation-defined symbols and runs the load check (null: neither).
    TOpenDocument(TReactionScheme& scheme, TNumericalSettings& numerical,
                  std::filesystem::path temporaryFolder, Interaction& ui,
                  const TLibraryDefinitions* libraries = nullptr);

    // Hooks the main window may set; all optional.
    std::function<void()> RestartAutosaveTimer; // after reset, open, save, start-up
    std::function<void()> NumericalValuesReset; // after the values went back to defaults
    std::function<void()> SchemeReset;          // after Reset: close results, clear panels

    TReactionScheme& Scheme() { return scheme_; }
    const TReactionScheme& Scheme() const { return scheme_; }
    TNumericalSettings& Numerical() { return numerical_; }

    // ---- State --------------------------------------------------------------------------
    const std::filesystem::path& Path() const { return path_; } // empty for a new document
    bool Modified() const { return modified_; }
    void MarkModified() { modified_ = true; }
    bool ReadOnly() const { return readOnly_; }
    int LayerCounter() const { return layerCounter_; }
    TUnsavedEdits Edits;

    std::filesystem::path AutosavePath() const { return temporaryFolder_ / AutosaveFileName; }
    std::filesystem::path ClipboardPath() const { return temporaryFolder_ / ClipboardFileName; }
    bool IsAutosaveDocument() const; // the path is the autosave file (after recovery)
    // "&Save" is enabled: the scheme or another window holds unsaved changes.
    bool HasUnsavedChanges() const { return modified_ || Edits.Any(); }
    // Closing or replacing the document asks first: unsaved changes, or a recovered
    // autosave document that has no name yet.
    bool NeedsSaving() const { return HasUnsavedChanges() || IsAutosaveDocument(); }
    // Save behaves as Save As: no path, a read-only document, or the autosave file.
    bool SaveAsksForPath() const { return path_.empty() || readOnly_ || IsAutosaveDocument(); }
    // "&Paste" is enabled while the clipboard document exists.
    bool ClipboardAvailable() const;

    // ---- Window title -------------------------------------------------------------------
    // "WinKINO-RAX" without a path or for the autosave file (or the caption of an SBML
    // import); otherwise "WinKINO-RAX - " + file name, plus " [Read Only]".
    std::string Title() const;
    // The title as above; when the document has a path and the scheme exactly one layer
    // named "Layer 1", that layer is renamed to the file name without its extension (the
    // main window then refreshes the tab caption).
    std::string RefreshTitle();

    // ---- Start-up and file commands -----------------------------------------------------
    // Start-up after the libraries were read: reset; offer a found autosave document
    // (AutosaveFound; Yes recovers it); otherwise drop a stale autosave file and open the
    // command-line document (".krm" only, else NotADocument and a new scheme) or start with
    // one new layer.
    void StartUp(const std::optional<std::filesystem::path>& argument);
    // A new scheme without layers: flags, path, layer counter, undo history, results,
    // numerical values and the global parameters back to their start; symbol hint on.
    void Reset();
    // "&New": Reset and one layer "Layer 1".
    void New();
    // Asks SaveChangesQuestion when NeedsSaving(). Yes saves (asking for a path where Save
    // would) and goes on only when nothing is left unsaved; No goes on; Cancel stops.
    // Returns true when the command may go on.
    bool AskToSaveChanges(const TPathChooser& chooseSavePath);
    // "&Open...": reset and read the document. A failure leaves a new scheme with one layer.
    bool Open(const std::filesystem::path& path);
    // Reads the autosave document as a recovered, unnamed and modified document.
    bool RecoverAutosave();
    // "&Save": writes to the path, or asks for one where SaveAsksForPath(). False when the
    // user cancelled or the write failed (the user was told).
    bool Save(const TPathChooser& chooseSavePath);
    // "Save &As..." to a chosen path; the path becomes the document's on success.
    bool SaveAs(const std::filesystem::path& path);
    // "&Merge...": asks MergeQuestion; true when the user agreed.
    bool AskMerge();
    // Merges a document into the open scheme; clears the history, marks modified.
    bool Merge(const std::filesystem::path& path);
    // "&Import": a version-1 document becomes a new unnamed, modified document whose one
    // layer is "Layer 1".
    bool ImportVersion1(const std::filesystem::path& path);
    // The legacy-names import: reads a document with S1..S9, M1..M9, G1..G9, V1..Vn names
    // converted; the document keeps its path and is marked modified.
    bool ImportLegacyNames(const std::filesystem::path& path);
    // "Import SBML...": a new unnamed, modified document whose title is the import's caption
    // ("WinKINO-RAX - file (model)"). On failure the open document stays as it was and
    // ImportFailure() tells why.
    const std::string& ImportFailure() const { return lastImportFailure_; }
    bool ImportSBML(const std::filesystem::path& path, SBMLParameterMode start,
                    TSBMLInformation& information, TRandomGenerator& random);
    // The same for a model held in memory; `fileName` stands for its file in texts.
    bool ImportSBMLText(const std::string& text, const std::string& fileName,
                        SBMLParameterMode start, TSBMLInformation& information,
                        TRandomGenerator& random);
    // A file dropped on the edit area: ".krm" and ".xml" (ignoring case) are accepted; any
    // other file gets NotADocumentOrSBML.
    TDroppedFile ClassifyDroppedFile(const std::filesystem::path& path);
    // The autosave timer: writes the whole scheme to the autosave file when it has at least
    // one symbol. Changes no flag and no path. True when written.
    bool Autosave();

    // ---- Shutdown -----------------------------------------------------------------------
    // Closing the main window after the command guard: asks about unsaved changes; when
    // the close goes on, the autosave file is deleted unless a log-off was announced.
    // Returns false when the close is cancelled (the autosave file then stays).
    bool QueryClose(const TPathChooser& chooseSavePath);
    // The system asked to end the session: the next close keeps the autosave file.
    void SessionEnding() { logOff_ = true; }
    // Deletes the clipboard document and the generated-code and Virtual Lab files from
    // the temporary folder; a failure shows TemporaryFileFailed once.
    void DeleteTemporaryFiles();

    // ---- Layers -------------------------------------------------------------------------
    // "Create New Layer": clears the history, appends "Layer N" (N the incremented layer
    // counter, skipping names already taken) and marks modified.
    TLayer& CreateLayer();
    // "Rename Layer" on "Ok"; shows the refusal messages itself.
    TLayerRename RenameLayer(TLayer& layer, const std::string& name);
    // "Delete Layer": asks DeleteLayerQuestion; Yes removes the layer with its symbols,
    // clears the history, adds a new layer when none is left and marks modified.
    bool DeleteLayer(TLayer& layer);
    // A layer tab dropped at another position: clears the history, marks modified.
    void MoveLayer(size_t from, size_t to);

    // ---- Undo history -------------------------------------------------------------------
    const TUndoBuffer& UndoHistory() const { return undo_; }
    // Before an editing action: records the drawing with `view` and marks modified. A
    // snapshot that cannot be built is dropped silently; returns false then.
    bool TakeSnapshot(const TEditorView& view);
    bool CanUndo() const { return undo_.CanUndo(); }
    bool CanRedo() const { return undo_.CanRedo(); }
    // "&Undo": at the last snapshot first records `present`; then runs `guard` (the command
    // guard; false stops here) and restores the previous snapshot. Returns the restored
    // current layer and selection, or nothing when nothing was restored.
    std::optional<TRestoredView> Undo(const TEditorView& present,
                                      const std::function<bool()>& guard = {});
    // "Red&o": runs `guard`, restores the next snapshot and drops the last one.
    std::optional<TRestoredView> Redo(const std::function<bool()>& guard = {});
    // Takes back the snapshot just taken (a connection the rules refused changed nothing);
    // the modified flag returns to `wasModified`.
    void DropSnapshot(bool wasModified);
    void ClearUndoHistory() { undo_.Clear(); }
    // Values committed in a property sheet, the global parameter panel, the symbol list
    // or the signal generator: not undoable, so the history is cleared.
    void PropertyValuesChanged();

    // ---- Results ------------------------------------------------------------------------
    // A calculation produced results: remembers the count of "unknown" values.
    void ResultsProduced();
    // Results exist and the count of "unknown" values is unchanged since.
    bool ResultsValid() const;
    void DiscardResults() { hasResults_ = false; }

private:
    // The document file as it was when read or last written here: size and modification
    // time, so that a save does not silently replace what another program wrote since.
    struct TFileStamp {
        std::filesystem::file_time_type Time{};
        std::uintmax_t Size = 0;
        bool Known = false;
        bool operator==(const TFileStamp&) const = default;
    };
    static TFileStamp StampOf(const std::filesystem::path& path);
    // True when the file at the path exists and is not the one read or written here.
    bool ChangedOnDisk() const;

    // Makes an imported scheme the open one, or keeps the open one and the failure's text.
    bool TakeImported(TReactionScheme& imported, const TSBMLImportResult& result,
                      const TSBMLInformation& information);
    // Resets without dropping the autosave file or running the hooks' timer restart.
    void ResetState();
    // Appends "Layer N" without touching history or flags.
    TLayer& AppendLayer();
    // After a document was read: counters, flags and path.
    void AdoptReadDocument(const std::filesystem::path& path, bool readOnly,
                           const TFileStamp& stamp);
    bool WriteTo(const std::filesystem::path& path);
    void DeleteAutosaveFile();
    void AutosaveTimerRestart();
    std::optional<TRestoredView> Restore(const std::string& snapshot);

    TReactionScheme& scheme_;
    TNumericalSettings& numerical_;
    std::filesystem::path temporaryFolder_;
    Interaction& ui_;
    const TLibraryDefinitions* libraries_;

    std::filesystem::path path_;
    TFileStamp stamp_;
    bool modified_ = false;
    bool readOnly_ = false;
    bool logOff_ = false;
    int layerCounter_ = 0;
    std::string importCaption_; // the title after an SBML import, until the next path
    std::string lastImportFailure_;
    TUndoBuffer undo_;
    bool hasResults_ = false;
    int resultsUnknowns_ = 0;
};

} // namespace kr
