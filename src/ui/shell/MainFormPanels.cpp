// The property sheet and the global kinetic parameter panel in the main window's
// information area: selection, the command guard, committed values and unsaved edits.
#include "ui/shell/MainForm.h"

#include "document/Libraries.h"
#include "engine/ConfigurationDataset.h"
#include "settings/Options.h"
#include "ui/properties/GlobalParameterPanel.h"
#include "ui/properties/PropertySheet.h"
#include "ui/properties/SymbolListDialog.h"
#include "ui/shell/PanelStyle.h"
#include "ui/shell/SymbolExplorer.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

namespace kr {

namespace {

void StyleTitles(QWidget& panel) {
    for (QLabel* title : panel.findChildren<QLabel*>("GridTitle"))
        title->setStyleSheet(PanelTitleStyle);
}

bool SchemeHolds(const TReactionScheme& scheme, const TSymbol* symbol) {
    for (const auto& layer : scheme.Layers) {
        for (const auto& reactant : layer->Reactants)
            if (reactant.get() == symbol) return true;
        for (const auto& reaction : layer->Reactions)
            if (reaction.get() == symbol) return true;
    }
    return false;
}

} // namespace

void TKINORAXMainForm::BuildPanels() {
    TReactionScheme& scheme = dataset_.Scheme;
    propertySheet_ = new TPropertySheet(scheme, ui_);
    propertySheet_->setObjectName("PropertySheet");
    StyleTitles(*propertySheet_);
    propertyContainer_->layout()->addWidget(propertySheet_);
    globalPanel_ = new TGlobalParameterPanel(scheme, ui_);
    globalPanel_->setObjectName("GlobalParameterPanel");
    StyleTitles(*globalPanel_);
    globalContainer_->layout()->addWidget(globalPanel_);
    connect(propertySheet_, &TPropertySheet::SchemeChanged, this,
            &TKINORAXMainForm::PanelValuesChanged);
    connect(globalPanel_, &TGlobalParameterPanel::SchemeChanged, this,
            &TKINORAXMainForm::PanelValuesChanged);
    connect(propertySheet_, &TPropertySheet::OpenSignalGenerator, this,
            &TKINORAXMainForm::OpenSignalGenerator);

    // The symbol list is created once; its tabs are built each time it is shown, and its
    // unsaved-edit flag lives on between showings.
    symbolList_ = new TSymbolListDialog(scheme, libraries_.StandardPaletteTypes(), ui_, this);
    connect(symbolList_, &TSymbolListDialog::OpenSignalGenerator, this,
            &TKINORAXMainForm::OpenSignalGenerator);

    // Every command first commits a value being edited in either panel.
    SetPendingEditGuard([this] {
        return propertySheet_->CommitPendingEdit() && globalPanel_->CommitPendingEdit();
    });
    // A value being typed may be saved: "Save" follows the opening of a cell editor.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && PanelEditOpen()) UpdateActions();
    });
}

bool TKINORAXMainForm::PanelEditOpen() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (propertySheet_->Grid()->viewport()->isAncestorOf(focus) ||
                     globalPanel_->Grid()->viewport()->isAncestorOf(focus));
}

void TKINORAXMainForm::PanelValuesChanged() {
    // Property values are not undoable: the history goes, the document is modified.
    document_.PropertyValuesChanged();
    document_.MarkModified();
    NoteUnsavedEdits();
    RepaintLayers();
    explorer_->Rebuild(dataset_.Scheme);
    UpdateActions();
}

void TKINORAXMainForm::NoteUnsavedEdits() {
    if (propertySheet_->HasUnsavedEdits() || globalPanel_->HasUnsavedEdits())
        document_.Edits.PropertySheet = true;
    if (symbolList_->HasUnsavedEdits()) document_.Edits.SymbolList = true;
    if (SignalGeneratorModified()) document_.Edits.SignalGenerator = true;
    propertySheet_->ClearUnsavedEdits();
    globalPanel_->ClearUnsavedEdits();
    symbolList_->ClearUnsavedEdits();
}

void TKINORAXMainForm::RefreshPanels() {
    propertySheet_->ShowSymbol(nullptr);
    globalPanel_->Refresh();
    // A read or reset document has no unsaved edits of the old one.
    propertySheet_->ClearUnsavedEdits();
    globalPanel_->ClearUnsavedEdits();
    symbolList_->ClearUnsavedEdits();
}

void TKINORAXMainForm::ForgetRemovedSymbol() {
    if (TSymbol* shown = propertySheet_->Symbol(); shown && !SchemeHolds(dataset_.Scheme, shown))
        propertySheet_->ShowSymbol(nullptr);
}

void TKINORAXMainForm::RepaintLayers() {
    for (int i = 0; i < tabs_->count(); ++i)
        EditAreaAt(i)->viewport()->update();
}

void TKINORAXMainForm::ApplyEditAreaOptions() {
    for (int i = 0; i < tabs_->count(); ++i)
        EditAreaAt(i)->SetGridOptions(GridOptions());
    tabs_->tabBar()->setStyleSheet(
        QString("QTabBar::tab { min-width: %1px; }").arg(std::max(0, options_.TabWidth - 24)));
    // A changed period restarts the timer; an unchanged one leaves it running.
    const int period = std::max(1, options_.AutoSaveInterval) * 60000;
    if (autosaveTimer_.interval() != period) autosaveTimer_.setInterval(period);
}

} // namespace kr
