/*
 * A read-only main window showing a configuration dataset's mass-balance text in a monospace
 * editor that does not wrap lines. Save, copy, select-all and exchange commands sit in the menus,
 * and save and exchange also sit on the toolbar. Refresh pulls the lines from the dataset's
 * MassBalanceView according to the byStep flag. That flag is held by reference outside the window.
 * The exchange command flips it and refreshes. SaveAs writes whatever text is currently shown.
 */
#include "ui/results/MassBalanceForm.h"

#include "engine/ConfigurationDataset.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Interaction.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>

namespace kr {

TMassBalanceForm::TMassBalanceForm(const TConfigurationDataset& dataset, bool& byStep,
                                   Interaction& ui, QWidget* parent)
    : QMainWindow(parent), dataset_(dataset), byStep_(byStep), ui_(ui) {
    setWindowTitle("Mass Balance Equations");
    text_ = new QPlainTextEdit;
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font("Monospace", 9);
    font.setStyleHint(QFont::TypeWriter);
    text_->setFont(font);
    setCentralWidget(text_);

    SaveAction = new QAction("Save &As...", this);
    SaveAction->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ExitAction = new QAction("E&xit", this);
    CopyAction = new QAction("&Copy", this);
    CopyAction->setShortcut(QKeySequence::Copy);
    SelectAllAction = new QAction("Select &All", this);
    SelectAllAction->setShortcut(QKeySequence::SelectAll);
    ExchangeAction = new QAction("&Exchange Equations", this);
    ExchangeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2));
    ExchangeAction->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    QMenu* file = menuBar()->addMenu(" File ");
    file->addAction(SaveAction);
    file->addSeparator();
    file->addAction(ExitAction);
    QMenu* edit = menuBar()->addMenu(" Edit ");
    edit->addAction(CopyAction);
    edit->addAction(SelectAllAction);
    edit->addSeparator();
    edit->addAction(ExchangeAction);
    QToolBar* bar = addToolBar("Tool Bar");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(SaveAction);
    bar->addAction(ExchangeAction);
    addAction(ExchangeAction);

    connect(SaveAction, &QAction::triggered, this, [this] {
        // ChooseFile is a public member, so another chooser can be put in its place; an empty path
        // is treated as a cancel and nothing is written.
        QString path = ChooseFile(this, "Save As", "Text Documents (*.txt)");
        if (!path.isEmpty()) SaveAs(path);
    });
    connect(ExitAction, &QAction::triggered, this, &QWidget::close);
    connect(CopyAction, &QAction::triggered, text_, &QPlainTextEdit::copy);
    connect(SelectAllAction, &QAction::triggered, text_, &QPlainTextEdit::selectAll);
    connect(ExchangeAction, &QAction::triggered, this, [this] {
        // byStep_ refers to the caller's flag, so the choice is kept there rather than in this
        // window.
        byStep_ = !byStep_;
        Refresh();
    });
    resize(720, 420);
}

void TMassBalanceForm::Refresh() {
    // Exchange is enabled only when the model has equation symbols; this is checked again on every
    // refresh.
    ExchangeAction->setEnabled(dataset_.Model.HasEquationSymbols);
    QStringList lines;
    for (const std::string& line : dataset_.MassBalanceView(byStep_))
        lines << QString::fromStdString(line);
    text_->setPlainText(lines.join('\n'));
}

QString TMassBalanceForm::Text() const {
    return text_->toPlainText();
}

bool TMassBalanceForm::SaveAs(const QString& path) {
    try {
        std::string text = text_->toPlainText().toStdString();
        // A non-empty text gets a trailing newline so the file ends with one; an empty view writes
        // an empty file.
        if (!text.empty()) text += '\n';
        WriteFileAtomically(path.toStdString(), text);
        return true;
    } catch (const Error&) {
        ui_.error("\r\nFile I/O Error !!");
        return false;
    }
}

} // namespace kr
