// The library manager and definition dialogs over libraries in a private folder.
#include "ui/dialogs/DefinitionDialog.h"
#include "ui/dialogs/LibraryManagerDialog.h"

#include "document/Libraries.h"
#include "platform/Folders.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "LibraryFolderFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Each test runs over a private folder whose name starts with "kr-library-".
class LibraryDialogTest : public test::TLibraryFolderTest {
protected:
    LibraryDialogTest() : TLibraryFolderTest("kr-library-") {
        // Whatever definition dialog reaches RunDefinition is shown, filled from typed, and
        // confirmed with Ok. Its result code is returned, so New and Modify finish without a user.
        // Fields not listed in typed keep whatever the dialog opened with.
        manager.RunDefinition = [this](TDefinitionDialog& dialog) {
            dialog.show();
            for (const auto& [field, text] : typed) {
                if (auto* line = dialog.findChild<QLineEdit*>(field)) line->setText(text);
                if (auto* spin = dialog.findChild<QSpinBox*>(field)) spin->setValue(text.toInt());
            }
            QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
            return dialog.result();
        };
    }
    // The reaction step library is read from disk, so the checks see what was saved, not only the
    // manager's list.
    std::string LibraryText() {
        std::ifstream in(temp.path() / "ReactionStepLibrary.krm");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Base class members are built first, so the manager's context refers to libraries, scheme, ui
    // and stamps that already exist. The constructor body then sets RunDefinition before any test
    // calls New.
    TLibraryManagerDialog manager{EquationKind::ReactionStep,
                                  TDefinitionEditContext{libraries, scheme, ui, stamps, {}}};
    std::vector<std::pair<const char*, QString>> typed;
};

TEST_F(LibraryDialogTest, DefinitionsAreRefusedCreatedModifiedAndDeleted) {
    EXPECT_EQ(manager.windowTitle(), "Reaction Step Library Manager");
    struct Refusal {
        std::vector<std::pair<const char*, QString>> fields;
        std::string message;
    };
    // Each refusal types a little more than the one before it. The last one declares one kinetic
    // parameter, while Vm*SA/(Km+SA) names two (Vm and Km); declaring two is accepted below.
    const Refusal refusals[] = {
        {{}, "\r\nReaction Step Name does not input.\t\r\nPlease input the Reaction Step Name.\t"},
        {{{"Name", "Michaelis-Menten"}},
         "\r\nReaction Step Name [Michaelis-Menten] exists in the Standard Symbols.\t\r\n"
         "Please input other Reaction Step Name.\t"},
        {{{"Name", "Uptake"}},
         "\r\nDefault Symbol Name has not been input.\t\r\nPlease input Default Symbol Name.\t"},
        {{{"Name", "Uptake"},
          {"DefaultSymbolName", "Up"},
          {"NumberOfSubstrates", "1"},
          {"MathematicalEquation", "Vm*SA/(Km+SA)"},
          {"NumberOfKineticParameters", "1"}},
         "\r\nMathematical Equation parse error.\t\r\nPlease check Mathematical Equation and "
         "Number of Kinetic Parameters.\t"},
    };
    for (const Refusal& r : refusals) {
        ui.errors.clear();
        typed = r.fields;
        manager.New();
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_EQ(ui.errors[0], r.message);
        // Nothing is stored after a refusal.
        EXPECT_EQ(manager.List()->count(), 0);
    }

    ui.errors.clear();
    typed = {{"Name", "Uptake"},
             {"DefaultSymbolName", "Up"},
             {"NumberOfSubstrates", "1"},
             {"MathematicalEquation", "Vm*SA/(Km+SA)"},
             {"NumberOfKineticParameters", "2"}};
    manager.New();
    EXPECT_TRUE(ui.errors.empty());
    ASSERT_EQ(manager.List()->count(), 1);
    EXPECT_EQ(manager.List()->item(0)->text(), "Uptake");
    EXPECT_NE(LibraryText().find("Vm*SA/(Km+SA)"), std::string::npos);

    // Modify: the name stays, the equation changes.
    manager.List()->setCurrentRow(0);
    // Only the equation and its parameter count are typed, so the name the dialog opened with
    // stays.
    typed = {{"MathematicalEquation", "Vm*SA"}, {"NumberOfKineticParameters", "1"}};
    manager.Modify();
    EXPECT_TRUE(ui.errors.empty());
    // The surrounding > and < match only when the equation is the whole text between tags. The old
    // text Vm*SA/(Km+SA) therefore cannot satisfy the check.
    EXPECT_NE(LibraryText().find(">Vm*SA<"), std::string::npos);
    EXPECT_EQ(LibraryText().find("Km"), std::string::npos);

    manager.List()->setCurrentRow(0);
    manager.Delete();
    // Exactly one question is recorded; the empty list and file below show the deletion went
    // ahead.
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0],
              "\r\nAre you sure you want to delete the reaction step named [Uptake] ?\t");
    EXPECT_EQ(manager.List()->count(), 0);
    EXPECT_EQ(LibraryText().find("Uptake"), std::string::npos);
}

} // namespace
} // namespace kr
