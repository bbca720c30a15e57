/*
 * Implements the core's interaction calls as Qt message boxes over the parent widget. Each call
 * cleans its text with MessageBoxText, and OnGuiThread shows the box on the GUI thread, blocking a
 * worker caller until the answer is back; FromButton turns the pressed button into an Answer.
 */
#include "ui/common/QtInteraction.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

namespace kr {

QString MessageBoxText(const std::string& message) {
    QString text = QString::fromStdString(message);
    // Tab padding and Windows line breaks go before trimming: "\r\nText.\t" becomes "\nText." here
    // and "Text." after trimmed().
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
        // Any other button value counts as Cancel.
        return Interaction::Answer::Cancel;
    }
}

// A calculation running on a worker thread may report through the interaction; its
// message boxes are shown by the GUI thread while the worker waits for the answer.
template <typename F> auto OnGuiThread(F&& show) {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or when already on the GUI thread, the box is shown directly; a
    // blocking queued call made from the GUI thread itself would deadlock.
    if (!app || QThread::currentThread() == app->thread()) return show();
    // The queued lambda captures result and show by reference. This works because the blocking
    // connection keeps this frame alive until the GUI thread has run it.
    decltype(show()) result{};
    QMetaObject::invokeMethod(
        app, [&] { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

Interaction::Answer QtInteraction::ask(const std::string& message) {
    return OnGuiThread([&] {
        return FromButton(QMessageBox::question(parent_, "Confirmation", MessageBoxText(message),
                                                QMessageBox::Yes | QMessageBox::Cancel,
                                                QMessageBox::Yes));
    });
}

Interaction::Answer QtInteraction::askYesNoCancel(const std::string& message) {
    return OnGuiThread([&] {
        return FromButton(QMessageBox::question(
            parent_, "Confirmation", MessageBoxText(message),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes));
    });
}

void QtInteraction::inform(const std::string& message) {
    OnGuiThread(
        [&] { return QMessageBox::information(parent_, "Information", MessageBoxText(message)); });
}

void QtInteraction::error(const std::string& message) {
    OnGuiThread([&] { return QMessageBox::critical(parent_, "Error", MessageBoxText(message)); });
}

} // namespace kr
