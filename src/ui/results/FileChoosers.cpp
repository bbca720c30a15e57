/*
 * Default file and colour choosers on Qt's standard dialogs, kept as plain functions so windows
 * can swap them.
 */
#include "ui/results/FileChoosers.h"

#include <QColorDialog>
#include <QFileDialog>

namespace kr {

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& filter) {
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The extension of the chosen filter when the name has none.
    QString first = filter.section('(', 1).section(')', 0, 0).section(' ', 0, 0);
    // From "Bitmap Images (*.bmp);;PNG Images (*.png)" the first pattern is "*.bmp", and the
    // suffix after its '.' is "bmp".
    dialog.setDefaultSuffix(first.section('.', 1));
    // Keeps the default suffix in step with whichever filter the user picks.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(
            f.section('(', 1).section(')', 0, 0).section(' ', 0, 0).section('.', 1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QColor ChooseColour(QWidget* parent, const QColor& initial) {
    return QColorDialog::getColor(initial, parent);
}

} // namespace kr
