// The options dialog driven as a user does, over settings in a private folder.
#include "ui/dialogs/NumberEdit.h"
#include "ui/dialogs/OptionsDialog.h"

#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "settings/Options.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Each test gets options and settings stored in a private folder whose name starts with
// "kr-options-".
class OptionsDialogTest : public ::testing::Test {
protected:
    // The compiler search path points at a folder this fixture never creates.
    OptionsDialogTest() : temp(::testing::TempDir(), "kr-options-") {
        folders.configuration = temp.path() / "config";
        folders.documents = temp.path() / "Documents";
        fs::create_directories(folders.documents);
        search.searchPath = (temp.path() / "nobin").string();
        // Messages from loading the options go to startUp, so they never count in the tests' ui
        // checks.
        RecordingInteraction startUp;
        options = std::make_unique<TOptions>(folders, startUp, search);
        // The second value is the one the MaxStepSize field edits: 0.01 here, 50 after the second
        // test.
        numerical = TNumericalSettings{"Gear", 0.01, 0.001, false, 0};
    }
    template <class T> T* Find(const char* name) {
        T* widget = dialog->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Each call builds a new dialog over the same options and numerical settings, so a second Open
    // sees what the first one stored. ChooseFile is replaced, so every Browse button takes
    // chosenFile without a file dialog.
    void Open() {
        dialog = std::make_unique<TOptionsDialog>(*options, numerical, ui);
        dialog->ChooseFile = [this](const QString&, const QString&, const QString&) {
            return chosenFile;
        };
        dialog->show();
    }
    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }

    TPrivateFolder temp;
    Folders folders;
    TCompilerSearch search;
    std::unique_ptr<TOptions> options;
    TNumericalSettings numerical;
    RecordingInteraction ui;
    // Declared after options, numerical and ui, so the dialog is destroyed before what it refers
    // to.
    std::unique_ptr<TOptionsDialog> dialog;
    QString chosenFile;
};

TEST_F(OptionsDialogTest, AMissingCompilerIsRefusedWithItsMessage) {
    Open();
    Find<QCheckBox>("UseCompiler")->click();
    // This path lies under a folder that never exists.
    chosenFile = QString::fromStdString((temp.path() / "nowhere" / "bin" / "cc").string());
    Click("CompilerBrowse");
    EXPECT_EQ(Find<QLineEdit>("CompilerPath")->text(), chosenFile);
    Click("OkButton");
    // The dialog accepts, but the missing compiler switches to interpreter mode. UseCompiler is
    // off and the path is empty in memory and in the ini. The "?" default tells a missing key from
    // an empty value.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nThe Borland C++ Compiler has not installed correctly.\t\r\n"
                            "Change to interpreter mode.");
    EXPECT_FALSE(options->UseCompiler);
    EXPECT_EQ(options->BCCBinFile, "");
    EXPECT_EQ(options->Ini().ReadString("Compiler", "BCCBinFile", "?"), "");

    // A complete installation is taken.
    fs::create_directories(temp.path() / "tools" / "bin");
    fs::create_directories(temp.path() / "tools" / "include");
    fs::create_directories(temp.path() / "tools" / "lib");
    fs::path cc = temp.path() / "tools" / "bin" / "cc";
    // The copied file runs and exits with success. It sits beside include and lib folders, as a
    // complete installation needs.
    fs::copy_file("/bin/true", cc);
    ui.errors.clear();
    Open();
    Find<QCheckBox>("UseCompiler")->click();
    chosenFile = QString::fromStdString(cc.string());
    Click("CompilerBrowse");
    Click("OkButton");
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_TRUE(options->UseCompiler);
    // The include path comes from the chosen binary's folder: tools/bin/cc gives tools/include.
    EXPECT_EQ(options->BCCIncPath, (temp.path() / "tools" / "include").string());
}

TEST_F(OptionsDialogTest, OkStoresEverySectionAndTellsWhatChanged) {
    Open();
    EXPECT_FALSE(Find<QLabel>("DownloadNote")->isHidden());
    // Grid spacing is disabled until VisibleGrid is checked below.
    EXPECT_FALSE(Find<QSpinBox>("GridSpacing")->isEnabled());
    Find<QRadioButton>("MethodEuler")->click();
    // Choosing Euler disables the Convergence field.
    EXPECT_FALSE(Find<TNumberEdit>("Convergence")->isEnabled());
    auto* step = Find<TNumberEdit>("MaxStepSize");
    // A value no run can use is refused by the one check of numerical values, with its
    // message, and the dialog stays open on that field.
    step->setFocus();
    // Selecting all first makes the typed text replace the old value instead of adding to it.
    step->selectAll();
    QTest::keyClicks(step, "0");
    Click("OkButton");
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], "\r\nMaxStepSize is 0; it must be a number of at least 1E-12.\t");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // After a refusal nothing is stored, so the ini still holds Gear.
    EXPECT_EQ(options->Ini().ReadString("Gear", "Method", ""), "Gear");
    ui.errors.clear();
    step->setFocus();
    step->selectAll();
    QTest::keyClicks(step, "5x0"); // the letter is refused
    emit step->editingFinished();  // any number is kept for the check on "Ok"
    // The number edit dropped the letter, so "5x0" became "50".
    EXPECT_EQ(step->text(), "50");
    Find<QCheckBox>("VisibleGrid")->click();
    EXPECT_TRUE(Find<QSpinBox>("GridSpacing")->isEnabled());
    Find<QSpinBox>("AutoSaveInterval")->setValue(9);
    Find<QRadioButton>("AllParameters")->click();
    // LibraryBrowse1 sets LibraryPaths[1], stored under the [Library] key AlgebraicEquation.
    chosenFile = QString::fromStdString((folders.documents / "Other.krm").string());
    Click("LibraryBrowse1");
    Click("OkButton");

    // Only the library change needs a restart; the other changes add no message.
    ASSERT_EQ(ui.informations.size(), 1u);
    EXPECT_EQ(ui.informations[0],
              "\r\nThe change of Definition file of Algebraic Equation Library becomes effective "
              "after restart of WinKINO-RAX.\t\r\nPlease save the active reaction scheme and "
              "restart WinKINO-RAX.");
    EXPECT_EQ(options->LibraryPaths[1], chosenFile.toStdString());
    EXPECT_EQ(options->Ini().ReadString("Library", "AlgebraicEquation", ""),
              chosenFile.toStdString());
    EXPECT_TRUE(dialog->NumericalChanged());
    EXPECT_TRUE(dialog->AutoSaveChanged());
    // The numerical settings passed in are updated in place with the method and the new step size.
    EXPECT_EQ(numerical, (TNumericalSettings{"Euler", 50, 0.001, false, 0}));
    EXPECT_EQ(options->Ini().ReadString("Gear", "Method", ""), "Euler");
    EXPECT_TRUE(options->GridVisible);
    EXPECT_EQ(options->AutoSaveInterval, 9);
    EXPECT_EQ(options->SBMLParameters, "AllParameters");
    EXPECT_EQ(options->Ini().ReadString("SBML", "Parameters", ""), "AllParameters");

    // "Ok" without changes: nothing to restart, no numerical change.
    ui.informations.clear();
    // Reopening shows the values just stored, so Ok with no edits reports no change.
    Open();
    Click("OkButton");
    EXPECT_TRUE(ui.informations.empty());
    EXPECT_FALSE(dialog->NumericalChanged());
    EXPECT_FALSE(dialog->AutoSaveChanged());
}

TEST_F(OptionsDialogTest, CancelChangesNothing) {
    Open();
    Find<QRadioButton>("MethodRungeKutta")->click();
    Find<QCheckBox>("SnapToGrid")->click();
    Click("CancelButton");
    // Cancel stores nothing, in memory or in the ini.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(numerical.Method, "Gear");
    EXPECT_FALSE(options->GridSnap);
    EXPECT_EQ(options->Ini().ReadString("Gear", "Method", ""), "Gear");
}

} // namespace
} // namespace kr
