// Editing through the main window: the edit area's host, undo and redo, the Edit menu,
// layers, palettes, shortcuts and the symbol explorer.
#include "ui/shell/MainForm.h"

#include "document/Libraries.h"
#include "document/UndoBuffer.h"
#include "engine/ConfigurationDataset.h"
#include "ui/editor/SymbolHint.h"
#include "ui/properties/GlobalParameterPanel.h"
#include "ui/properties/PropertySheet.h"
#include "ui/shell/ShellDialogs.h"
#include "ui/shell/SymbolExplorer.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

namespace kr {

// Records the active tab and the selection for undo. A multiple selection wins, and a single
// symbol is kept only when no connection is pending. With no edit area the selection stays empty.
TEditorView TKINORAXMainForm::CurrentView() const {
    TEditorView view;
    view.ActivePage = tabs_->currentIndex();
    if (TEditAreaFrame* area = CurrentEditArea()) {
        if (!area->MultipleSelection().empty())
            view.Selection = area->MultipleSelection();
        else if (area->SelectedSymbol() && !area->ConnectionPending())
            view.Selection = {area->SelectedSymbol()};
    }
    return view;
}

// The snapshot stores the current view with the scheme state. UpdateActions then enables Undo and
// refreshes Save.
void TKINORAXMainForm::TakeSnapshot() {
    document_.TakeSnapshot(CurrentView());
    UpdateActions();
}

void TKINORAXMainForm::MarkModified() {
    document_.MarkModified();
    UpdateActions();
}

void TKINORAXMainForm::ClearUndoHistory() {
    document_.ClearUndoHistory();
    UpdateActions();
}

// Does nothing on an empty view. Tabs are rebuilt only when the layers changed, but every tab's
// caption and extent are renewed either way. An active page outside the tab range is ignored. One
// symbol is selected outright, several are added one by one, and none leaves the selection alone.
// Used globals, the explorer and the global panel are then brought up to date with the restored
// scheme.
void TKINORAXMainForm::ApplyRestoredView(const std::optional<TRestoredView>& view) {
    if (!view) return;
    if (view->LayersChanged) RebuildTabs();
    for (int i = 0; i < tabs_->count(); ++i) {
        tabs_->setTabText(i, QString::fromStdString(EditAreaAt(i)->Layer().Name));
        EditAreaAt(i)->UpdateExtent();
    }
    if (view->ActivePage >= 0 && view->ActivePage < tabs_->count())
        tabs_->setCurrentIndex(view->ActivePage);
    if (TEditAreaFrame* area = CurrentEditArea()) {
        if (view->Selection.size() == 1)
            area->Select(view->Selection.front());
        else
            for (TSymbol* symbol : view->Selection)
                area->AddToSelection(symbol);
        area->viewport()->update();
    }
    dataset_.Scheme.RecomputeUsedGlobals();
    explorer_->Rebuild(dataset_.Scheme);
    ForgetRemovedSymbol();
    globalPanel_->Refresh();
}

// The edit areas forget their symbols before a snapshot replaces them.
static bool ForgetSymbols(TKINORAXMainForm& form) {
    // Each edit area leaves its modes. The function always returns true so it can follow
    // CommandGuard in an && chain, which means the modes are left only when the guard agrees.
    for (int i = 0; i < form.LayerCount(); ++i)
        form.EditAreaAt(i)->LeaveModes();
    return true;
}

void TKINORAXMainForm::Undo() {
    if (!document_.CanUndo()) return;
    hint_->HideHint();
    // Undo hands the present view to the document and Redo does not. The callback is CommandGuard
    // && ForgetSymbols, so the edit areas forget their symbols only when the guard allows the
    // change.
    const TEditorView present = CurrentView();
    ApplyRestoredView(
        document_.Undo(present, [this] { return CommandGuard() && ForgetSymbols(*this); }));
    UpdateActions();
}

void TKINORAXMainForm::Redo() {
    if (!document_.CanRedo()) return;
    hint_->HideHint();
    ApplyRestoredView(document_.Redo([this] { return CommandGuard() && ForgetSymbols(*this); }));
    UpdateActions();
}

// Global panel values are stored before the refresh that redraws the panel. The explorer is
// rebuilt first so it lists the symbols now in the scheme.
void TKINORAXMainForm::SymbolsChanged() {
    ForgetRemovedSymbol();
    explorer_->Rebuild(dataset_.Scheme);
    globalPanel_->StoreValues();
    globalPanel_->Refresh();
    UpdateActions();
}

void TKINORAXMainForm::SelectionChanged(TSymbol* symbol) {
    // The property sheet is reloaded only when the selected symbol differs from the one it already
    // shows. The signal and UpdateActions run every time.
    if (symbol != propertySheet_->Symbol()) propertySheet_->ShowSymbol(symbol);
    emit SelectedSymbolChanged(symbol);
    UpdateActions();
}

// With no pending-edit guard set, every command may go ahead. Otherwise the guard decides, and
// returning false cancels the command.
bool TKINORAXMainForm::CommandGuard() {
    return !pendingEditGuard_ || pendingEditGuard_();
}

std::optional<int> TKINORAXMainForm::AskNumberOfSymbols(QPoint globalPosition) {
    return dialogs_.AskNumberOfSymbols(this, globalPosition);
}

// The edit area passed in goes unused. The menu's enabling comes from CurrentEditArea and is
// recomputed just before the popup.
void TKINORAXMainForm::ShowContextMenu(TEditAreaFrame&, QPoint globalPosition) {
    UpdateActions();
    editAreaMenu_->popup(globalPosition);
}

void TKINORAXMainForm::LeaveModes() {
    EndShortcutHighlight();
    if (TEditAreaFrame* area = CurrentEditArea()) {
        area->LeaveModes();
        area->setFocus();
    }
    hint_->HideHint();
}

// Callers in this file pass no argument and so use the header's default for leavesModes. It is
// refused while a calculation runs or the guard declines.
bool TKINORAXMainForm::BeginCommand(bool leavesModes) {
    // Nothing changes the scheme while a calculation reads it.
    if (CalculationRunning() || !CommandGuard()) return false;
    NoteUnsavedEdits();
    if (leavesModes) LeaveModes();
    return true;
}

void TKINORAXMainForm::EditCut() {
    // Returning the void result of cut() leaves early. The comments path skips the UpdateActions
    // call below.
    if (comments_->hasFocus()) return comments_->cut();
    if (TEditAreaFrame* area = CurrentEditArea(); area && CommandGuard()) area->CutSelection();
    UpdateActions();
}

void TKINORAXMainForm::EditCopy() {
    if (comments_->hasFocus()) return comments_->copy();
    if (TEditAreaFrame* area = CurrentEditArea(); area && CommandGuard()) area->CopySelection();
    UpdateActions();
}

void TKINORAXMainForm::EditPaste() {
    if (comments_->hasFocus()) return comments_->paste();
    std::error_code ec;
    // A missing clipboard file, or an error while checking for it, ends the paste quietly. The
    // paste then starts at the mouse position mapped into the area's viewport.
    if (!std::filesystem::exists(ClipboardPath(), ec)) return;
    if (TEditAreaFrame* area = CurrentEditArea(); area && CommandGuard())
        area->StartPaste(area->viewport()->mapFromGlobal(QCursor::pos()));
}

void TKINORAXMainForm::EditDelete() {
    if (TEditAreaFrame* area = CurrentEditArea(); area && CommandGuard()) area->DeleteSelection();
    UpdateActions();
}

void TKINORAXMainForm::EditSelectAll() {
    // Unlike cut and delete, selecting all asks no CommandGuard.
    if (comments_->hasFocus()) return comments_->selectAll();
    EndShortcutHighlight();
    if (TEditAreaFrame* area = CurrentEditArea()) area->SelectAll();
    UpdateActions();
}

void TKINORAXMainForm::ToggleSymbolHint() {
    symbolHint_ = !symbolHint_;
    if (!symbolHint_) hint_->HideHint();
    ShowStatus(symbolHint_ ? "Symbol Hint On" : "Symbol Hint Off");
    statusTimer_.start();
    UpdateActions();
}

void TKINORAXMainForm::ToggleGlobalParameters() {
    globalContainer_->setVisible(Action("GlobalKineticParametersAction")->isChecked());
}

void TKINORAXMainForm::ToggleComments() {
    // Widget 1 of the centre splitter is the comments pane, shown or hidden to match the action's
    // check state.
    centreSplitter_->widget(1)->setVisible(Action("CommentsAction")->isChecked());
}

void TKINORAXMainForm::CreateNewLayer() {
    if (!BeginCommand()) return;
    AddNewLayer();
    UpdateActions();
}

// An out-of-range index or a refused BeginCommand does nothing. A blank, too long or already taken
// name asks again with the typed text. Cancelling, or any other result, ends the loop with no
// further change.
void TKINORAXMainForm::RenameLayer(int index) {
    if (index < 0 || index >= tabs_->count() || !BeginCommand()) return;
    TLayer& layer = EditAreaAt(index)->Layer();
    QString shown = QString::fromStdString(layer.Name);
    for (;;) {
        std::optional<QString> name = dialogs_.AskLayerName(this, shown);
        if (!name) return;
        switch (document_.RenameLayer(layer, name->toStdString())) {
        case TLayerRename::Blank:
        case TLayerRename::TooLong:
        case TLayerRename::Taken:
            shown = *name; // asked again with what was typed, to be corrected
            continue;
        case TLayerRename::Renamed:
            tabs_->setTabText(index, QString::fromStdString(layer.Name));
            UpdateActions();
            return;
        default:
            return;
        }
    }
}

// The document may refuse the deletion, and then the tab and edit area stay. If the last tab goes,
// a tab for the scheme's first layer is added so one edit area always shows.
void TKINORAXMainForm::DeleteLayer(int index) {
    if (index < 0 || index >= tabs_->count() || !BeginCommand()) return;
    TEditAreaFrame* area = EditAreaAt(index);
    TLayer& layer = area->Layer();
    area->LeaveModes();
    if (!document_.DeleteLayer(layer)) return;
    // The edit area goes at once with its layer, before anything repaints it.
    tabs_->removeTab(index);
    delete area;
    if (tabs_->count() == 0) AddTab(*dataset_.Scheme.Layers.front());
    explorer_->Rebuild(dataset_.Scheme);
    UpdateActions();
}

// A template that cannot be built is reported to the user instead of being passed on, and no
// placement starts.
void TKINORAXMainForm::PlacePaletteEntry(pugi::xml_node entry) {
    if (!BeginCommand()) return;
    TEditAreaFrame* area = CurrentEditArea();
    if (!area) return;
    try {
        area->StartPlacement(*libraries_.MakeTemplate(entry));
    } catch (const std::exception& e) {
        ui_.error(e.what());
    }
}

// Needs a shortcut template and a single selected reactant. The new shortcut is placed pointing at
// that reactant.
void TKINORAXMainForm::CreateShortcutOfSelection() {
    TEditAreaFrame* area = CurrentEditArea();
    if (!area || !shortcutTemplate_ || !CommandGuard()) return;
    TSymbol* selected = area->SelectedSymbol();
    if (!selected || selected->symbolClass() != SymbolClass::Reactant) return;
    area->StartPlacement(*shortcutTemplate_, static_cast<TReactant*>(selected));
}

// The target is looked up by the selected symbol's name. Each tab whose layer holds it becomes
// current and reveals and selects it. No match shows an error.
void TKINORAXMainForm::FindTargetReactant() {
    TEditAreaFrame* area = CurrentEditArea();
    TSymbol* selected = area ? area->SelectedSymbol() : nullptr;
    if (!selected || !BeginCommand()) return;
    TReactant* target = dataset_.Scheme.FindTarget(selected->SymbolName);
    if (!target) {
        ui_.error("\r\nThe target reactant cannot find !!\t");
        return;
    }
    for (int i = 0; i < tabs_->count(); ++i)
        if (&EditAreaAt(i)->Layer() == dataset_.Scheme.LayerOf(*target)) {
            tabs_->setCurrentIndex(i);
            EditAreaAt(i)->RevealAndSelect(*target);
        }
    UpdateActions();
}

// Reports how many shortcuts share the selected name. The tab captions are then saved, each found
// shortcut is flagged, and each tab holding any is tinted with its count. For example, a layer
// named Main with two such shortcuts becomes "Main (2)".
void TKINORAXMainForm::FindShortcut() {
    TEditAreaFrame* area = CurrentEditArea();
    TSymbol* selected = area ? area->SelectedSymbol() : nullptr;
    if (!selected || !BeginCommand()) return;
    const std::vector<TShortcut*> found = dataset_.Scheme.ShortcutsNamed(selected->SymbolName);
    ui_.inform("\r\nThe number of shortcut symbols is " + std::to_string(found.size()) + " !!" +
               "\t");
    if (found.empty()) return;
    blinkTimer_.start();
    savedCaptions_.clear();
    for (int i = 0; i < tabs_->count(); ++i)
        savedCaptions_ << tabs_->tabText(i);
    for (TShortcut* shortcut : found)
        shortcut->Highlighted = true;
    for (int i = 0; i < tabs_->count(); ++i) {
        int count = 0;
        for (TShortcut* shortcut : found)
            if (dataset_.Scheme.LayerOf(*shortcut) == &EditAreaAt(i)->Layer()) ++count;
        if (count == 0) continue;
        tabs_->tabBar()->setTabTextColor(i, QColor(0x00, 0x80, 0x80));
        tabs_->setTabText(i, savedCaptions_[i] + " (" + QString::number(count) + ")");
    }
    highlighting_ = true;
}

// Does nothing unless a highlight is on. Captions are restored only up to the smaller of the
// current tab count and the saved count. The Highlighted flag is cleared on every shortcut in
// every layer, not only on those found.
void TKINORAXMainForm::EndShortcutHighlight() {
    if (!highlighting_) return;
    highlighting_ = false;
    blinkTimer_.stop();
    for (int i = 0; i < tabs_->count() && i < savedCaptions_.size(); ++i) {
        tabs_->setTabText(i, savedCaptions_[i]);
        tabs_->tabBar()->setTabTextColor(i, QColor());
    }
    for (const auto& layer : dataset_.Scheme.Layers)
        for (const auto& reactant : layer->Reactants)
            if (reactant->symbolClass() == SymbolClass::Shortcut)
                static_cast<TShortcut*>(reactant.get())->Highlighted = false;
    if (TEditAreaFrame* area = CurrentEditArea()) area->viewport()->update();
}

// Searches targets first and then reactions by name, and among reactions the last one matching
// wins. Modes are left only when the tab actually changes, so the current area is not reset
// needlessly.
void TKINORAXMainForm::SelectInExplorer(const QString& name) {
    EndShortcutHighlight();
    const std::string wanted = name.toStdString();
    TSymbol* symbol = dataset_.Scheme.FindTarget(wanted);
    if (!symbol)
        for (TReaction* reaction : dataset_.Scheme.ReactionSymbols())
            if (reaction->SymbolName == wanted) symbol = reaction;
    if (!symbol) return;
    for (int i = 0; i < tabs_->count(); ++i)
        if (&EditAreaAt(i)->Layer() == dataset_.Scheme.LayerOf(*symbol)) {
            if (tabs_->currentIndex() != i) {
                CurrentEditArea()->LeaveModes();
                tabs_->setCurrentIndex(i);
            }
            EditAreaAt(i)->RevealAndSelect(*symbol);
        }
}

} // namespace kr
