/*
 * Implements the shell's choosers with Qt: two file dialogs, two small modal input dialogs built
 * on the stack, and pass-throughs that run a dialog or open a URL. Both input dialogs return
 * nullopt for anything but Accepted, and their Ok buttons are relabelled "Ok".
 */
#include "ui/shell/ShellDialogs.h"

#include "ui/common/QtInteraction.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kr {

QString TQtShellDialogs::ChooseOpenFile(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, "Open", QString(), filter);
}

// A QFileDialog object is used so the default suffix applies: a name typed without one, such as
// "model" with suffix "krm", comes back as "model.krm". Cancel or an empty selection gives an
// empty string.
QString TQtShellDialogs::ChooseSaveFile(QWidget* parent, const QString& filter,
                                        const QString& defaultSuffix) {
    QFileDialog dialog(parent, "Save As", QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

std::optional<QString> TQtShellDialogs::AskLayerName(QWidget* parent, const QString& current) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Input Layer Name");
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(current);
    // The characters a layer name may hold.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(R"([ !"#%&()+,\-./0-9@A-Za-z_]*)"), edit));
    layout->addWidget(new QLabel("Layer Name"));
    layout->addWidget(edit);
    layout->addWidget(new QLabel("(Up to 30 characters)"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("Ok");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // All of the current name is selected, so typing replaces it.
    edit->selectAll();
    // Wide enough for the whole title and a name of 30 characters.
    dialog.setMinimumWidth(
        std::max(320, dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 160));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return edit->text();
}

// The spin box holds 1 to 100 and starts at 1; the dialog is moved to `globalPosition` before it
// is shown.
std::optional<int> TQtShellDialogs::AskNumberOfSymbols(QWidget* parent, QPoint globalPosition) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Input Number of Symbols");
    auto* layout = new QFormLayout(&dialog);
    auto* count = new QSpinBox;
    count->setRange(1, 100);
    count->setValue(1);
    layout->addRow("Number of Symbols", count);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("Ok");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    dialog.move(globalPosition);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return count->value();
}

// Returns exec's result code, which the main form compares with QDialog::Accepted.
int TQtShellDialogs::RunDialog(QDialog& dialog) {
    return dialog.exec();
}

void TQtShellDialogs::OpenUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

} // namespace kr
