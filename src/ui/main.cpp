// The desktop program: creates the application objects once, hands them to the main
// window and runs the event loop.
#include "document/Libraries.h"
#include "document/OpenDocument.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Folders.h"
#include "platform/InstanceFolder.h"
#include "platform/InterruptCleanup.h"
#include "settings/Options.h"
#include "ui/common/TerminationSignals.h"
#include "ui/shell/AboutBox.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellDialogs.h"
#include "ui/shell/ShellInteraction.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Any error that reaches the event loop ends the program after one message.
class TKINORAXApplication : public QApplication {
public:
    using QApplication::QApplication;
    kr::Interaction* UI = nullptr;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            if (UI)
                UI->error(std::string("\r\nAn anticipated error: ") + e.what() + "\t" + "\r\n" +
                          "Application will terminate." + "\t");
            std::exit(1);
        }
    }
};

constexpr const char* kUsage =
    "usage: kinorax [FILE.krm]\n"
    "\n"
    "The desktop program: edits reaction schemes and runs their time courses, scans and\n"
    "estimations. FILE, a document, is opened at the start.\n"
    "Qt's own options (-platform NAME, ...) are accepted before FILE.\n"
    "  --help      this text\n"
    "  --version   the program's version\n"
    "kinorax-cli runs the same calculations without a display.\n";

// Qt ends a program it cannot give a window system with a fatal message and an abort. While
// the application object is made, its messages are held back: a fatal one becomes one line
// that says what is missing and ends the program with status 1; the others are passed on
// once the application stands.
std::vector<std::pair<QtMsgType, QString>> heldMessages;
QtMessageHandler passOn = nullptr;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages.emplace_back(type, text);
        return;
    }
    std::fputs("kinorax: no display: the desktop program needs a window system (DISPLAY or "
               "WAYLAND_DISPLAY); kinorax-cli runs models without one\n",
               stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char* argv[]) {
    // A stop signal leaves no temporary output file, work folder or compiler behind.
    kr::interrupt_cleanup::InstallDefaultHandlers();
    // Help and version need no window system.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kinorax %s\n", kr::TAboutBox::Version().toStdString().c_str());
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }
    passOn = qInstallMessageHandler(HoldStartupMessage);
    TKINORAXApplication app(argc, argv);
    qInstallMessageHandler(passOn);
    for (const auto& [type, text] : heldMessages)
        passOn ? passOn(type, QMessageLogContext(), text) : qt_message_output(type, {}, text);
    heldMessages.clear();
    QApplication::setApplicationName("WinKINO-RAX");
    kr::TShellInteraction ui(nullptr);
    app.UI = &ui;
    try {
        kr::Folders folders = kr::Folders::FromEnvironment(
            std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()));
        // Each running program has its own autosave, clipboard and work files; the autosave
        // document of a program that ended without closing is offered at this start.
        kr::TInstanceFolder instance(folders.temporary);
        instance.AdoptLeftFile(kr::TOpenDocument::AutosaveFileName);
        folders.temporary = instance.path();
        kr::TOptions options(folders, ui, kr::TCompilerSearch::FromEnvironment());
        kr::TConfigurationDataset dataset(ui);
        dataset.Numerical = options.Numerical;
        kr::TLibraries libraries;
        libraries.LoadStandardSymbols(folders.program / kr::StandardSymbolsFileName, ui);
        libraries.LoadLibraries(options, folders, ui);
        kr::TQtShellDialogs dialogs;
        kr::TKINORAXMainForm form(folders, options, dataset, libraries, ui, dialogs);
        std::optional<QString> argument;
        if (argc > 1) argument = QString::fromLocal8Bit(argv[1]);
        // SIGTERM and SIGHUP end the program as a close does, without questions; unsaved
        // work stays in the autosave document, which the next start offers.
        kr::TTerminationSignals termination;
        QObject::connect(&termination, &kr::TTerminationSignals::Received, &form, [&] {
            if (form.EndSession()) instance.KeepAtExit();
            QApplication::exit(0);
        });
        form.show();
        form.Startup(argument);
        const int code = form.isVisible() ? app.exec() : 1;
        try {
            options.Flush();
        } catch (const std::exception& e) {
            ui.error(std::string("\r\n") + e.what() + "\t");
        }
        return code;
    } catch (const std::exception& e) {
        ui.error(std::string("\r\nAn anticipated error: ") + e.what() + "\t" + "\r\n" +
                 "Application will terminate." + "\t");
        return 1;
    }
}
