/*
 * Lists the definitions of one library and lets the user create, change or remove them. New and
 * Modify both build a TDefinitionDialog through RunDialog, which runs it through the replaceable
 * RunDefinition hook. Only when the dialog reports that it wrote the definition does RunDialog
 * refill the list and emit LibraryChanged with the dialog's detached count. Delete calls
 * DeleteDefinition directly and emits LibraryChanged(0) when it succeeds. The list is rebuilt from
 * the library after every change, so the selection is cleared and Modify and Delete go back to
 * disabled.
 */
#include "ui/dialogs/LibraryManagerDialog.h"

#include "document/LibraryEntries.h"
#include "ui/dialogs/DefinitionDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kr {

namespace {
// Maps the library kind to the window title; any kind other than algebraic equation or event gets
// the reaction step caption.
const char* Caption(EquationKind library) {
    switch (library) {
    case EquationKind::AlgebraicEquation:
        return "Algebraic Equation Library Manager";
    case EquationKind::Event:
        return "Event Library Manager";
    default:
        return "Reaction Step Library Manager";
    }
}
} // namespace

TLibraryManagerDialog::TLibraryManagerDialog(EquationKind library, TDefinitionEditContext context,
                                             QWidget* parent)
    : QDialog(parent), library_(library), context_(context) {
    setWindowTitle(Caption(library));
    setObjectName("LibraryManagerDialog");
    // By default the definition dialog runs modally. RunDialog ignores the returned code and reads
    // the dialog's Result instead, so a replacement only has to drive the dialog to an outcome.
    RunDefinition = [](TDefinitionDialog& dialog) { return dialog.exec(); };
    list_ = new QListWidget(this);
    list_->setObjectName("DefinitionList");
    auto* newButton = new QPushButton("New", this);
    modify_ = new QPushButton("Modify", this);
    delete_ = new QPushButton("Delete", this);
    auto* ok = new QPushButton("Ok", this);
    newButton->setObjectName("NewButton");
    modify_->setObjectName("ModifyButton");
    delete_->setObjectName("DeleteButton");
    ok->setObjectName("OkButton");
    connect(newButton, &QPushButton::clicked, this, &TLibraryManagerDialog::New);
    connect(modify_, &QPushButton::clicked, this, &TLibraryManagerDialog::Modify);
    connect(delete_, &QPushButton::clicked, this, &TLibraryManagerDialog::Delete);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Modify and Delete stay enabled only while an item is selected. A double-click reaches
    // Modify, which acts on the current item.
    connect(list_, &QListWidget::itemSelectionChanged, this, &TLibraryManagerDialog::UpdateButtons);
    connect(list_, &QListWidget::itemDoubleClicked, this, &TLibraryManagerDialog::Modify);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {newButton, modify_, delete_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(420, 320);
    // FillList ends with UpdateButtons, so this call also sets the starting enabled state of the
    // buttons.
    FillList();
}

void TLibraryManagerDialog::FillList() {
    list_->clear();
    for (const std::string& name : context_.Libraries.DefinitionNames(library_))
        list_->addItem(QString::fromStdString(name));
    UpdateButtons();
}

void TLibraryManagerDialog::UpdateButtons() {
    bool selected = !list_->selectedItems().isEmpty();
    modify_->setEnabled(selected);
    delete_->setEnabled(selected);
}

void TLibraryManagerDialog::RunDialog(const TDefinitionFields& fields) {
    TDefinitionDialog dialog(fields, context_, this);
    RunDefinition(dialog);
    // Only a Written outcome refreshes anything; a cancelled or refused dialog leaves the list and
    // the palette as they were.
    if (dialog.Result().Outcome == TDefinitionOutcome::Written) {
        FillList();
        emit LibraryChanged(dialog.Result().Detached);
    }
}

void TLibraryManagerDialog::New() {
    RunDialog(NewDefinitionFields(library_));
}

void TLibraryManagerDialog::Modify() {
    QListWidgetItem* item = list_->currentItem();
    if (!item) return;
    // The definition is looked up by the item's displayed text. A name the library no longer holds
    // yields an empty node, and Modify then does nothing.
    pugi::xml_node definition = context_.Libraries.Definition(library_, item->text().toStdString());
    if (definition.empty()) return;
    TDefinitionFields fields = FieldsFromDefinition(library_, definition);
    // The fields read back from an existing definition are marked as not new before the dialog
    // opens.
    fields.IsNew = false;
    RunDialog(fields);
}

void TLibraryManagerDialog::Delete() {
    QListWidgetItem* item = list_->currentItem();
    if (!item) return;
    // DeleteDefinition is also given the scheme and the interaction object. A false result leaves
    // the list unchanged and emits nothing.
    if (DeleteDefinition(context_.Libraries, library_, item->text().toStdString(), context_.Scheme,
                         context_.UI)) {
        FillList();
        emit LibraryChanged(0);
    }
}

} // namespace kr
