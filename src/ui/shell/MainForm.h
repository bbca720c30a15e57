#pragma once

#include "document/ConnectionProtocol.h"
#include "document/DetachSymbols.h"
#include "document/OpenDocument.h"
#include "exchange/SBMLInformation.h"
#include "expression/RandomGenerator.h"
#include "ui/editor/EditArea.h"
#include "ui/editor/EditAreaHost.h"

#include <pugixml.hpp>

#include <QMainWindow>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QToolBox;
class QUrl;

namespace kr {

struct Folders;
class TOptions;
class TAnalysisWindows;
class TConfigurationDataset;
class TGlobalParameterPanel;
class TLibraries;
class TPropertySheet;
class TResultWindows;
class TSymbolListDialog;
class TShellDialogs;
class TSymbolExplorer;
class TSymbolHint;
class TPalette;
class TUndoBuffer;

// The main window: owns the open document's state (path, flags, undo history, layer tabs)
// and routes every menu and toolbar command.
class TKINORAXMainForm : public QMainWindow, public TEditAreaHost {
    Q_OBJECT

public:
    TKINORAXMainForm(const Folders& folders, TOptions& options, TConfigurationDataset& dataset,
                     TLibraries& libraries, Interaction& ui, TShellDialogs& dialogs,
                     QWidget* parent = nullptr);
    ~TKINORAXMainForm() override;

    // The start-up after the window exists: palettes, reset, autosave recovery and the
    // document of the command line. `libraries` must already be read.
    void Startup(const std::optional<QString>& commandLineDocument);

    // Commands, as the menu runs them.
    void NewDocument();
    void OpenDocument();
    bool OpenDocumentFile(const QString& path); // after the save question
    void MergeDocument();
    bool Save();
    bool SaveAs();
    void Undo();
    void Redo();
    void CreateNewLayer();
    void RenameLayer(int index);
    void DeleteLayer(int index);
    void DropFiles(const QStringList& paths);
    void Autosave();
    void PlacePaletteEntry(pugi::xml_node entry);
    void CreateShortcutOfSelection();
    void FindTargetReactant();
    void FindShortcut();
    void SelectInExplorer(const QString& name);
    // Asks to save changes; false when the user cancelled.
    bool AskSaveChanges();
    // The system ends the program (SIGTERM, SIGHUP): nobody is asked anything; unsaved work
    // goes into the autosave document for the next start, the window placement and the
    // settings are written, and the window closes. True when the autosave document holds
    // unsaved work and must be kept.
    bool EndSession();
    void ShowSymbolList();
    void ShowLibraryManager(EquationKind library);
    // "Add ... Library": the selected equation symbol's definition into its library.
    void AddSelectionToLibrary(EquationKind library);
    void ShowOptions();
    void ImportVersion1();
    void ImportSBML();
    bool ImportSBMLFile(const QString& path); // after the save question
    // "Open PEtab Problem...": its model as a new document, then the estimation windows
    // filled with what of the problem they hold.
    void OpenPetabProblem();
    bool OpenPetabProblemFile(const QString& path); // after the save question
    void ExportSBML();
    void ExportOctave();
    void ImportLegacyNames();
    void ShowDocumentation();
    void ShowAbout();
    // "Reaction Step Information", "Algebraic Equation Information", "Event Information".
    void ShowEquationInformation();

    // State shown to the user.
    TEditAreaFrame* CurrentEditArea() const;
    TEditAreaFrame* EditAreaAt(int index) const;
    int LayerCount() const;
    QString LayerCaption(int index) const;
    TOpenDocument& Document() { return document_; }
    bool Modified() const { return document_.Modified(); }
    bool ReadOnly() const { return document_.ReadOnly(); }
    const std::filesystem::path& DocumentPath() const { return document_.Path(); }
    std::filesystem::path AutosavePath() const { return document_.AutosavePath(); }
    const TUndoBuffer& UndoBuffer() const { return document_.UndoHistory(); }
    QAction* Action(const QString& objectName) const;
    void UpdateActions();
    QString StatusText() const;
    TPalette* Palette(int index) const;
    TSymbolExplorer* Explorer() const { return explorer_; }
    QTextEdit* Comments() const { return comments_; }
    QTabWidget* Tabs() const { return tabs_; }
    // The containers the property sheet and the global parameter panel go into.
    QWidget* PropertySheetContainer() const { return propertyContainer_; }
    QWidget* GlobalParameterContainer() const { return globalContainer_; }
    TPropertySheet* PropertySheet() const { return propertySheet_; }
    TGlobalParameterPanel* GlobalParameters() const { return globalPanel_; }
    TSymbolListDialog* SymbolList() const { return symbolList_; }
    TResultWindows& Results() const { return *results_; }
    TAnalysisWindows& Analyses() const { return *analyses_; }
    // The result commands of the " View" menu.
    static constexpr int ResultCommandCount = 5;
    // The result commands may be used.
    bool ResultsValid() const;
    // The lines of the last SBML import or export.
    const TSBMLInformation& SBMLInformation() const { return sbmlInformation_; }
    // Where "Documentation" leads.
    QUrl DocumentationUrl() const;

    // The command guard: validates an edit pending in the property sheet or the global
    // parameter panel (false: the command does not run). Set by whoever shows those panels.
    void SetPendingEditGuard(std::function<bool()> guard) { pendingEditGuard_ = std::move(guard); }

    // TEditAreaHost
    TReactionScheme& Scheme() override;
    Interaction& UI() override { return ui_; }
    const TLibraries& Libraries() const override { return libraries_; }
    std::filesystem::path ClipboardPath() const override;
    void TakeSnapshot() override;
    void MarkModified() override;
    void SymbolsChanged() override;
    void SelectionChanged(TSymbol* symbol) override;
    void ShowStatus(const QString& text) override;
    bool CommandGuard() override;
    bool SymbolHintEnabled() const override { return symbolHint_; }
    std::optional<int> AskNumberOfSymbols(QPoint globalPosition) override;
    void ShowContextMenu(TEditAreaFrame& area, QPoint globalPosition) override;
    void EndShortcutHighlight() override;
    bool ShortcutsHighlighted() const override { return highlighting_; }
    TCopyGeometry& CopyGeometry() override { return copyGeometry_; }
    bool& PasteMode() override { return pasteMode_; }
    TConnectionProtocol& Connections() override { return connections_; }

signals:
    // The selected symbol changed (null: none); the property sheet follows it.
    void SelectedSymbolChanged(TSymbol* symbol);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildLayout();
    void BuildActions();
    QAction* MakeAction(const QString& name, const QString& caption, const QKeySequence& key,
                        void (TKINORAXMainForm::*slot)());
    void BuildPalettes();
    void BuildPanels();
    // A value committed in the property sheet or the global parameter panel.
    void PanelValuesChanged();
    // Moves the unsaved-edit flags of the panels and the symbol list into the document.
    void NoteUnsavedEdits();
    // A cell editor of the property sheet or the global parameter panel has the focus.
    bool PanelEditOpen() const;
    // The panels show the scheme as it is after a read or a reset.
    void RefreshPanels();
    // The sheet forgets a symbol that is no longer in the scheme.
    void ForgetRemovedSymbol();
    void RepaintLayers();
    // A library changed: palettes, colours, and detached symbols.
    void LibraryChanged(int detached);
    void ApplyEditAreaOptions();
    void ShowSBMLInformation();
    void BuildCalculations();
    // The window goes: a calculation still running ends first.
    void EndCalculations();
    // A new scheme: result windows close, calculation conditions start anew.
    void ResetCalculations();
    bool CalculationRunning() const;
    bool SignalGeneratorModified() const;
    // The result commands of the " View" menu, in menu order.
    void ShowResult(int command);
    // New calculation data, or a run started or ended.
    void FollowResults();
    // Results whose count of "unknown" values changed are no longer shown.
    void CheckResultsValid();
    void ShowGraphPreferences();
    void RunTimeCourse();
    void RunScan();
    void RunEstimation();
    void OpenVirtualLab();
    // The signal generator of a signal symbol ("Open..." in the sheet and the symbol list);
    // its window is built elsewhere and connected when it joins.
    void OpenSignalGenerator(TReactant* signal);
    // Leaves every editor mode before a command (ends highlighting first).
    void LeaveModes();
    // The command guard and leaving modes; false when the guard failed.
    bool BeginCommand(bool leavesModes = true);
    // The tabs go before a document command replaces the layers, and come back after it.
    void DropTabs();
    void SyncFromDocument();
    TEditorView CurrentView() const;
    std::optional<std::filesystem::path> ChooseSavePath();
    void ApplyRestoredView(const std::optional<TRestoredView>& view);
    void RebuildTabs();
    TEditAreaFrame* AddTab(TLayer& layer);
    void AddNewLayer();
    void RefreshTitle();
    void ClearUndoHistory();
    void StoreCommentsInScheme();
    // The window placement of the settings: the outer edges of the window with its frame
    // (title bar and borders), so that the whole window is where it was, on the screen.
    void RestoreWindowPlacement();
    void StoreWindowPlacement();
    // Puts the window's frame at `frame`, by the frame's margins as far as they are known.
    void ApplyFrameGeometry(const QRect& frame);
    // The window is shown with its frame: a placement waiting for the frame's margins is
    // applied again with them.
    void FrameKnown();
    // Settings reach the file as soon as they change; a failure is told when `tell`.
    void FlushSettings(bool tell = true);
    TGridOptions GridOptions() const;

    void ToggleSymbolHint();
    void ToggleGlobalParameters();
    void ToggleComments();
    void ExitCommand();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void EditDelete();
    void EditSelectAll();

    const Folders& folders_;
    TOptions& options_;
    TConfigurationDataset& dataset_;
    TLibraries& libraries_;
    Interaction& ui_;
    TShellDialogs& dialogs_;

    TOpenDocument document_;
    TConnectionProtocol connections_;
    std::unique_ptr<TSymbolHint> hint_;
    bool symbolHint_ = true;
    bool highlighting_ = false;
    bool pasteMode_ = false;
    bool sessionEnded_ = false;
    // The frame a restored placement asked for and the geometry it gave the window, until
    // the window shows with its frame.
    struct TPendingFrame {
        QRect Frame;
        QRect Client;
    };
    std::optional<TPendingFrame> pendingFrame_;
    QMetaObject::Connection focusWatch_;
    TCopyGeometry copyGeometry_;
    std::unique_ptr<TSymbol> shortcutTemplate_;
    QStringList savedCaptions_;
    std::function<bool()> pendingEditGuard_;
    TSBMLInformation sbmlInformation_;
    TRandomGenerator random_;
    TSystemTimeStamps timeStamps_;

    QTabWidget* tabs_ = nullptr;
    QToolBox* paletteBox_ = nullptr;
    std::vector<TPalette*> palettes_;
    QTextEdit* comments_ = nullptr;
    QSplitter* centreSplitter_ = nullptr;
    QWidget* propertyContainer_ = nullptr;
    QWidget* globalContainer_ = nullptr;
    TPropertySheet* propertySheet_ = nullptr;
    TGlobalParameterPanel* globalPanel_ = nullptr;
    TSymbolListDialog* symbolList_ = nullptr;
    TResultWindows* results_ = nullptr;
    TAnalysisWindows* analyses_ = nullptr;
    bool resultsShown_ = false; // the result commands were enabled
    TSymbolExplorer* explorer_ = nullptr;
    QLabel* status_ = nullptr;
    QMenu* editAreaMenu_ = nullptr;
    QMenu* tabMenu_ = nullptr;
    std::map<QString, QAction*> actions_;
    QTimer autosaveTimer_;
    QTimer statusTimer_;
    QTimer blinkTimer_;
};

} // namespace kr
