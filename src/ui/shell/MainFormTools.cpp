// The symbol list, the library managers, "Add ... Library" and the options dialog, run
// from the main window.
#include "ui/shell/MainForm.h"

#include "document/LibraryEditing.h"
#include "document/LibraryEntries.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Errors.h"
#include "settings/Options.h"
#include "ui/dialogs/DefinitionDialog.h"
#include "ui/dialogs/LibraryManagerDialog.h"
#include "ui/dialogs/OptionsDialog.h"
#include "ui/properties/GlobalParameterPanel.h"
#include "ui/properties/SymbolListDialog.h"
#include "ui/shell/ShellDialogs.h"
#include "ui/shell/SymbolExplorer.h"

namespace kr {

namespace {

// Gathers the libraries, scheme, interaction, time-stamp source and clipboard path into the one
// context that both the library manager and the definition dialog below are built with.
TDefinitionEditContext DefinitionContext(TLibraries& libraries, TReactionScheme& scheme,
                                         Interaction& ui, TTimeStampSource& stamps,
                                         const std::filesystem::path& clipboard) {
    return TDefinitionEditContext{libraries, scheme, ui, stamps, clipboard};
}

} // namespace

// Does nothing for a scheme without symbols or when BeginCommand refuses; past that check,
// NoteUnsavedEdits and UpdateActions run whether the list was accepted or cancelled.
void TKINORAXMainForm::ShowSymbolList() {
    if (dataset_.Scheme.SymbolCount() == 0 || !BeginCommand()) return;
    symbolList_->Build();
    const bool accepted = dialogs_.RunDialog(*symbolList_) == QDialog::Accepted;
    if (accepted && (symbolList_->NamesChanged() || symbolList_->HasUnsavedEdits())) {
        // Values applied from the list are not undoable.
        document_.ClearUndoHistory();
    }
    NoteUnsavedEdits();
    if (accepted) {
        // Only on acceptance: shortcuts are resolved again before the explorer and global panel
        // are rebuilt from the scheme, and the layers are repainted last.
        ForgetRemovedSymbol();
        dataset_.Scheme.ResolveAllShortcuts(false);
        explorer_->Rebuild(dataset_.Scheme);
        globalPanel_->Refresh();
        RepaintLayers();
    }
    UpdateActions();
}

// Returns at once when BeginCommand refuses; otherwise the manager stays modal until closed, and
// UpdateActions runs after it.
void TKINORAXMainForm::ShowLibraryManager(EquationKind library) {
    if (!BeginCommand()) return;
    TLibraryManagerDialog manager(
        library,
        DefinitionContext(libraries_, dataset_.Scheme, ui_, timeStamps_, document_.ClipboardPath()),
        this);
    // Definition dialogs opened from inside the manager go through the same dialog runner as the
    // manager itself.
    manager.RunDefinition = [this](TDefinitionDialog& dialog) {
        return dialogs_.RunDialog(dialog);
    };
    // Each LibraryChanged the manager emits while it is open reaches this form's LibraryChanged,
    // so palettes and explorer follow every change as it happens.
    connect(&manager, &TLibraryManagerDialog::LibraryChanged, this,
            &TKINORAXMainForm::LibraryChanged);
    dialogs_.RunDialog(manager);
    UpdateActions();
}

// Acts only on a selected mathematical equation whose Kind equals `library`; for example, a
// selected Event does nothing when the ReactionStep library is asked for.
void TKINORAXMainForm::AddSelectionToLibrary(EquationKind library) {
    TEditAreaFrame* area = CurrentEditArea();
    TSymbol* selected = area ? area->SelectedSymbol() : nullptr;
    if (!selected || selected->symbolClass() != SymbolClass::MathematicalEquation) return;
    const auto& equation = static_cast<const TMathematicalEquation&>(*selected);
    if (equation.Kind != library || !CommandGuard()) return;
    TDefinitionFields fields;
    // A selection that cannot be turned into fields shows its error and stops before any mode is
    // left.
    try {
        fields = FieldsFromSymbol(equation);
    } catch (const Error& e) {
        ui_.error(e.what());
        return;
    }
    LeaveModes();
    TDefinitionDialog dialog(
        fields,
        DefinitionContext(libraries_, dataset_.Scheme, ui_, timeStamps_, document_.ClipboardPath()),
        this);
    dialogs_.RunDialog(dialog);
    // Only a definition that was written goes on to recolouring, the library refresh and the
    // manager.
    if (dialog.Result().Outcome != TDefinitionOutcome::Written) return;
    // The placed symbols of the type now have a library entry: they take its colour.
    if (RecolourSymbols(dataset_.Scheme, dialog.Fields().Name, true) > 0) document_.MarkModified();
    // The dialog reports how many symbols were detached; the manager then opens on the same
    // library, and BeginCommand is checked again there.
    LibraryChanged(dialog.Result().Detached);
    ShowLibraryManager(library);
}

// Palettes are rebuilt first, then the explorer and the layers; a detached count of zero or less
// leaves undo history and the modified flag alone.
void TKINORAXMainForm::LibraryChanged(int detached) {
    BuildPalettes();
    if (detached > 0) {
        // Detached symbols got types of their own; that cannot be undone.
        document_.ClearUndoHistory();
        document_.MarkModified();
    }
    explorer_->Rebuild(dataset_.Scheme);
    RepaintLayers();
    UpdateActions();
}

// Cancel leaves settings unflushed and the edit areas unchanged.
void TKINORAXMainForm::ShowOptions() {
    if (!BeginCommand()) return;
    TOptionsDialog dialog(options_, dataset_.Numerical, ui_, this);
    if (dialogs_.RunDialog(dialog) != QDialog::Accepted) return;
    FlushSettings();
    ApplyEditAreaOptions();
    // The numerical values travel with the document: a document on disk now differs.
    if (dialog.NumericalChanged() && !document_.Path().empty()) document_.MarkModified();
    RepaintLayers();
    UpdateActions();
}

} // namespace kr
