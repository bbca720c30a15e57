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
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellDialogs.h"
#include "ui/shell/ShellInteraction.h"

#include <QApplication>

#include <exception>
#include <filesystem>
#include <optional>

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

} // namespace

int main(int argc, char* argv[]) {
    // A stop signal leaves no temporary output file, work folder or compiler behind.
    kr::interrupt_cleanup::InstallDefaultHandlers();
    TKINORAXApplication app(argc, argv);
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
