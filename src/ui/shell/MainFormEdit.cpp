// Editing through the main window: the edit area's host, undo and redo, the Edit menu,
// layers, palettes, shortcuts and the symbol explorer.
#include "ui/shell/MainForm.h"

#include "document/Libraries.h"
#include "document/UndoBuffer.h"
#include "engine/ConfigurationDataset.h"
#include "ui/editor/SymbolHint.h"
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

void TKINORAXMainForm::TakeSnapshot() {
    TEditorView view;
    view.ActivePage = tabs_->currentIndex();
    if (TEditAreaFrame* area = CurrentEditArea()) {
        if (!area->MultipleSelection().empty())
            view.Selection = area->MultipleSelection();
        else if (area->SelectedSymbol() && !area->ConnectionPending())
            view.Selection = {area->SelectedSymbol()};
    }
    try {
        undo_->Push(BuildSnapshot(dataset_.Scheme, view, ui_));
    } catch (const std::exception&) {
        // A snapshot that cannot be built is dropped without a message.
    }
    MarkModified();
}

void TKINORAXMainForm::MarkModified() {
    modified_ = true;
    UpdateActions();
}

void TKINORAXMainForm::ClearUndoHistory() {
    undo_->Clear();
    UpdateActions();
}

void TKINORAXMainForm::RestoreSnapshot(const std::string& snapshot) {
    QCursor wait(Qt::WaitCursor);
    setUpdatesEnabled(false);
    // The edit areas forget their symbols before the layers are read again.
    for (int i = 0; i < tabs_->count(); ++i) EditAreaAt(i)->LeaveModes();
    TRestoredView view = ::kr::RestoreSnapshot(dataset_.Scheme, snapshot, ui_, &libraries_);
    if (view.LayersChanged) RebuildTabs();
    for (int i = 0; i < tabs_->count(); ++i) {
        tabs_->setTabText(i, QString::fromStdString(EditAreaAt(i)->Layer().Name));
        EditAreaAt(i)->UpdateExtent();
    }
    if (view.ActivePage >= 0 && view.ActivePage < tabs_->count())
        tabs_->setCurrentIndex(view.ActivePage);
    if (TEditAreaFrame* area = CurrentEditArea()) {
        if (view.Selection.size() == 1)
            area->Select(view.Selection.front());
        else
            for (TSymbol* symbol : view.Selection) area->AddToSelection(symbol);
        area->viewport()->update();
    }
    dataset_.Scheme.RecomputeUsedGlobals();
    explorer_->Rebuild(dataset_.Scheme);
    setUpdatesEnabled(true);
    MarkModified();
}

void TKINORAXMainForm::Undo() {
    if (!undo_->CanUndo()) return;
    if (undo_->AtLast()) TakeSnapshot();
    hint_->HideHint();
    if (!CommandGuard()) return;
    if (const std::string* snapshot = undo_->StepBack()) RestoreSnapshot(*snapshot);
    UpdateActions();
}

void TKINORAXMainForm::Redo() {
    if (!undo_->CanRedo()) return;
    hint_->HideHint();
    if (!CommandGuard()) return;
    if (const std::string* snapshot = undo_->StepForward()) {
        const std::string copy = *snapshot;
        RestoreSnapshot(copy);
    }
    undo_->DropTop();
    UpdateActions();
}

void TKINORAXMainForm::SymbolsChanged() {
    explorer_->Rebuild(dataset_.Scheme);
    UpdateActions();
}

void TKINORAXMainForm::SelectionChanged(TSymbol* symbol) {
    propertyTitle_->setText(symbol ? " " + QString::fromStdString(symbol->SymbolName)
                                   : QString(" Property"));
    emit SelectedSymbolChanged(symbol);
    UpdateActions();
}

bool TKINORAXMainForm::CommandGuard() {
    return !pendingEditGuard_ || pendingEditGuard_();
}

std::optional<int> TKINORAXMainForm::AskNumberOfSymbols(QPoint globalPosition) {
    return dialogs_.AskNumberOfSymbols(this, globalPosition);
}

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

bool TKINORAXMainForm::BeginCommand(bool leavesModes) {
    if (!CommandGuard()) return false;
    if (leavesModes) LeaveModes();
    return true;
}

void TKINORAXMainForm::NotYetConnected() {
    // The windows of this command are built elsewhere and connected when they join.
    BeginCommand();
}

void TKINORAXMainForm::EditCut() {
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
    if (!std::filesystem::exists(ClipboardPath(), ec)) return;
    if (TEditAreaFrame* area = CurrentEditArea(); area && CommandGuard())
        area->StartPaste(area->viewport()->mapFromGlobal(QCursor::pos()));
}

void TKINORAXMainForm::EditDelete() {
    if (TEditAreaFrame* area = CurrentEditArea(); area && CommandGuard()) area->DeleteSelection();
    UpdateActions();
}

void TKINORAXMainForm::EditSelectAll() {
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
    centreSplitter_->widget(1)->setVisible(Action("CommentsAction")->isChecked());
}

void TKINORAXMainForm::CreateNewLayer() {
    if (!BeginCommand()) return;
    ClearUndoHistory();
    AddNewLayer();
    MarkModified();
}

void TKINORAXMainForm::RenameLayer(int index) {
    if (index < 0 || index >= tabs_->count() || !BeginCommand()) return;
    TLayer& layer = EditAreaAt(index)->Layer();
    const QString current = QString::fromStdString(layer.Name);
    for (;;) {
        std::optional<QString> name = dialogs_.AskLayerName(this, current);
        if (!name) return;
        if (name->isEmpty()) {
            ui_.error("\r\nA blank is not accepted in the layer name.\t");
            continue;
        }
        if (name->size() > 30) {
            ui_.error("\r\nThe layer name is up to 30 characters.\t");
            continue;
        }
        if (*name == current) return;
        for (const auto& other : dataset_.Scheme.Layers)
            if (other.get() != &layer && other->Name == name->toStdString()) {
                ui_.error("\r\n" + name->toStdString() + " has already existed." + "\t");
                return;
            }
        layer.Name = name->toStdString();
        tabs_->setTabText(index, *name);
        ClearUndoHistory();
        MarkModified();
        return;
    }
}

void TKINORAXMainForm::DeleteLayer(int index) {
    if (index < 0 || index >= tabs_->count() || !BeginCommand()) return;
    TEditAreaFrame* area = EditAreaAt(index);
    TLayer& layer = area->Layer();
    if (ui_.ask("\r\nAre you sure delete the layer named [" + layer.Name + "] ?" + "\t") !=
        Interaction::Answer::Yes)
        return;
    area->LeaveModes();
    tabs_->removeTab(index);
    delete area;
    dataset_.Scheme.RemoveLayer(layer);
    ClearUndoHistory();
    if (tabs_->count() == 0) AddNewLayer();
    dataset_.Scheme.RecomputeUsedGlobals();
    explorer_->Rebuild(dataset_.Scheme);
    MarkModified();
}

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

void TKINORAXMainForm::CreateShortcutOfSelection() {
    TEditAreaFrame* area = CurrentEditArea();
    if (!area || !shortcutTemplate_ || !CommandGuard()) return;
    TSymbol* selected = area->SelectedSymbol();
    if (!selected || selected->symbolClass() != SymbolClass::Reactant) return;
    area->StartPlacement(*shortcutTemplate_, static_cast<TReactant*>(selected));
}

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
    for (int i = 0; i < tabs_->count(); ++i) savedCaptions_ << tabs_->tabText(i);
    for (TShortcut* shortcut : found) shortcut->Highlighted = true;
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
