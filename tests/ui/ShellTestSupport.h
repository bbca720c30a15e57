#pragma once
// A main window with its own folders, settings and scripted answers, driven as a user would.

#include "document/Libraries.h"
#include "engine/ConfigurationDataset.h"
#include "platform/Folders.h"
#include "settings/Options.h"
#include "ui/editor/EditArea.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/Palette.h"
#include "ui/shell/ShellDialogs.h"

#include <QAction>
#include <QDialog>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace kr::testing_support {

// Answers questions from a script (then with the default) and keeps every message.
class ScriptedInteraction : public Interaction {
public:
    Answer ask(const std::string& message) override {
        questions.push_back(message);
        if (answers.empty()) return fallback;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void inform(const std::string& message) override { informations.push_back(message); }
    void error(const std::string& message) override { errors.push_back(message); }

    std::deque<Answer> answers;
    Answer fallback = Answer::Yes;
    std::vector<std::string> questions, informations, errors;
};

class ScriptedDialogs : public TShellDialogs {
public:
    QString ChooseOpenFile(QWidget*, const QString&) override { return Take(openFiles); }
    QString ChooseSaveFile(QWidget*, const QString&, const QString&) override {
        ++saveChooserShown;
        return Take(saveFiles);
    }
    std::optional<QString> AskLayerName(QWidget*, const QString& current) override {
        layerNamesShown << current;
        if (layerNames.empty()) return std::nullopt;
        QString name = layerNames.front();
        layerNames.pop_front();
        return name;
    }
    std::optional<int> AskNumberOfSymbols(QWidget*, QPoint) override { return symbolCount; }
    // Each window shown is handled by the next step of the script (which may click in it
    // and returns its result); without a step it is closed as by Cancel.
    int RunDialog(QDialog& dialog) override {
        shownDialogs << dialog.windowTitle();
        if (dialogScript.empty()) return QDialog::Rejected;
        auto step = std::move(dialogScript.front());
        dialogScript.pop_front();
        dialog.show();
        QCoreApplication::processEvents();
        return step(dialog);
    }
    void OpenUrl(const QUrl& url) override { openedUrls.push_back(url); }

    std::deque<std::function<int(QDialog&)>> dialogScript;
    QStringList shownDialogs;
    QStringList layerNamesShown; // the text each layer name question started with
    std::vector<QUrl> openedUrls;
    std::deque<QString> openFiles, saveFiles, layerNames;
    std::optional<int> symbolCount;
    int saveChooserShown = 0;

private:
    static QString Take(std::deque<QString>& queue) {
        if (queue.empty()) return {};
        QString value = queue.front();
        queue.pop_front();
        return value;
    }
};

inline std::filesystem::path TempBase() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() {
        folders.temporary = temp.path() / "tmp";
        folders.documents = temp.path() / "docs";
        folders.configuration = temp.path() / "cfg";
        folders.program = std::filesystem::path(KR_SOURCE_DIR) / "resources";
        std::filesystem::create_directories(folders.temporary);
        std::filesystem::create_directories(folders.documents);
        TCompilerSearch search;
        search.searchPath = (temp.path() / "nobin").string();
        options = std::make_unique<TOptions>(folders, ui, search);
        options->AutoSaveInterval = 60;
        libraries.LoadStandardSymbols(folders.program / StandardSymbolsFileName, ui);
        libraries.LoadLibraries(*options, folders, ui);
    }

    // A fresh main window over the same folders (a program start).
    TKINORAXMainForm& Start(const std::optional<QString>& argument = std::nullopt) {
        form.reset();
        dataset = std::make_unique<TConfigurationDataset>(ui);
        form =
            std::make_unique<TKINORAXMainForm>(folders, *options, *dataset, libraries, ui, dialogs);
        form->resize(1600, 1000);
        form->show();
        form->Startup(argument);
        // Start-up sizes the window to the screen; the tests want room for the layer.
        form->showNormal();
        form->resize(1600, 1000);
        QCoreApplication::processEvents();
        (void)QTest::qWaitForWindowExposed(form.get());
        return *form;
    }

    TEditAreaFrame& Area() { return *form->CurrentEditArea(); }
    QWidget* View() { return Area().viewport(); }
    TLayer& Layer() { return Area().Layer(); }

    void Trigger(const char* action) {
        QAction* a = form->Action(action);
        ASSERT_NE(a, nullptr) << action;
        form->UpdateActions();
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    bool Enabled(const char* action) {
        form->UpdateActions();
        return form->Action(action)->isEnabled();
    }

    // Chooses a palette entry and clicks into the current layer at a view point.
    void Place(int palette, const QString& type, QPoint at,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        TPalette* p = form->Palette(palette);
        const int row = p->IndexOf(type);
        ASSERT_GE(row, 0) << type.toStdString();
        QTest::mouseClick(p->viewport(), Qt::LeftButton, {},
                          p->visualItemRect(p->item(row)).center());
        ASSERT_TRUE(Area().InPlacement());
        QTest::mouseMove(View(), at);
        QTest::mouseClick(View(), Qt::LeftButton, modifiers, at);
    }

    // Clicks the button of a symbol that plays `role`.
    void ClickButton(const TSymbol& symbol, const TButtonRole& role) {
        for (const TSymbolButton& b : SymbolButtons(symbol))
            if (b.Role == role) {
                const QPoint at = Area().ToView(QPoint(symbol.Left, symbol.Top) + b.Rect.center());
                QTest::mouseClick(View(), Qt::LeftButton, {}, at);
                return;
            }
        FAIL() << "no such button on " << symbol.SymbolName;
    }

    // Drags with the left button from one view point by a displacement.
    void Drag(QPoint from, QPoint by, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mousePress(View(), Qt::LeftButton, modifiers, from);
        QTest::mouseMove(View(), from + QPoint(by.x() / 2, by.y() / 2));
        QTest::mouseMove(View(), from + by);
        QTest::mouseRelease(View(), Qt::LeftButton, modifiers, from + by);
    }

    // A point on the symbol's face above its buttons (its name label).
    QPoint FaceOf(const TSymbol& s) {
        return Area().ToView(QPoint(s.Left + s.SymbolSize / 2, s.Top + 14));
    }

    TPrivateFolder temp{TempBase(), "kr-shell-test"};
    Folders folders;
    ScriptedInteraction ui;
    ScriptedDialogs dialogs;
    std::unique_ptr<TOptions> options;
    TLibraries libraries;
    std::unique_ptr<TConfigurationDataset> dataset;
    std::unique_ptr<TKINORAXMainForm> form;
};

} // namespace kr::testing_support
