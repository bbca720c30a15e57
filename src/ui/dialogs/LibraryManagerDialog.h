#pragma once

#include "document/LibraryEditing.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;

namespace kr {

class TDefinitionDialog;

// "Reaction Step Library Manager", "Algebraic Equation Library Manager" and "Event Library
// Manager": the definitions of one library with "New", "Modify", "Delete" and "Ok".
class TLibraryManagerDialog : public QDialog {
    Q_OBJECT
public:
    TLibraryManagerDialog(EquationKind library, TDefinitionEditContext context,
                          QWidget* parent = nullptr);

    // Runs a definition dialog; exec() by default, tests answer it themselves.
    std::function<int(TDefinitionDialog&)> RunDefinition;

    QListWidget* List() const { return list_; }
    void New();
    void Modify();
    void Delete();

signals:
    // The library changed: the palette is rebuilt; `detached` symbols were given types of
    // their own (the document is modified and the undo history must be cleared).
    void LibraryChanged(int detached);

private:
    void FillList();
    void RunDialog(const TDefinitionFields& fields);
    void UpdateButtons();

    EquationKind library_;
    TDefinitionEditContext context_;
    QListWidget* list_;
    QPushButton* modify_;
    QPushButton* delete_;
};

} // namespace kr
