#include "ui/common/QtInteraction.h"

#include <QMessageBox>

namespace kr {

QString MessageBoxText(const std::string& message) {
    QString text = QString::fromStdString(message);
    text.replace("\r\n", "\n");
    text.remove('\t');
    return text.trimmed();
}

namespace {

Interaction::Answer FromButton(int button) {
    switch (button) {
    case QMessageBox::Yes:
        return Interaction::Answer::Yes;
    case QMessageBox::No:
        return Interaction::Answer::No;
    default:
        return Interaction::Answer::Cancel;
    }
}

} // namespace

Interaction::Answer QtInteraction::ask(const std::string& message) {
    return FromButton(QMessageBox::question(parent_, "Confirmation", MessageBoxText(message),
                                            QMessageBox::Yes | QMessageBox::Cancel,
                                            QMessageBox::Yes));
}

Interaction::Answer QtInteraction::askYesNoCancel(const std::string& message) {
    return FromButton(QMessageBox::question(
        parent_, "Confirmation", MessageBoxText(message),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes));
}

void QtInteraction::inform(const std::string& message) {
    QMessageBox::information(parent_, "Information", MessageBoxText(message));
}

void QtInteraction::error(const std::string& message) {
    QMessageBox::critical(parent_, "Error", MessageBoxText(message));
}

} // namespace kr
