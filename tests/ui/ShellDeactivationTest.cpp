// Editor modes end when another window takes over from the main window.
#include "ShellTestSupport.h"

#include <QApplication>

namespace kr {
namespace {

using testing_support::ShellFixture;

class ShellDeactivationTest : public ShellFixture {
protected:
    void ActivateMainWindow() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QCoreApplication::processEvents();
    }
    // Another top-level window becomes active, as when the user turns to it.
    void ActivateOther(QWidget& other) {
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        QCoreApplication::processEvents();
    }
};

TEST_F(ShellDeactivationTest, PlacementAndSelectionEndWhenAnotherWindowIsActivated) {
    Start();
    ActivateMainWindow();
    Place(0, "Reactant", {100, 100});
    Area().Select(&*Layer().Reactants[0]);
    ASSERT_TRUE(Area().HasSelection());
    TPalette* palette = form->Palette(0);
    QTest::mouseClick(
        palette->viewport(), Qt::LeftButton, {},
        palette->visualItemRect(palette->item(palette->IndexOf("Reactant"))).center());
    ASSERT_TRUE(Area().InPlacement());

    QWidget other;
    ActivateOther(other);
    EXPECT_FALSE(Area().InPlacement());
    EXPECT_FALSE(Area().HasSelection());
    // Nothing was placed by leaving.
    EXPECT_EQ(Layer().Reactants.size(), 1u);

    // Back in the main window, placement starts again as usual.
    ActivateMainWindow();
    Place(0, "Reactant", {300, 100});
    EXPECT_EQ(Layer().Reactants.size(), 2u);
}

TEST_F(ShellDeactivationTest, AModalWindowOverTheMainWindowLeavesTheModeAlone) {
    Start();
    ActivateMainWindow();
    TPalette* palette = form->Palette(0);
    QTest::mouseClick(
        palette->viewport(), Qt::LeftButton, {},
        palette->visualItemRect(palette->item(palette->IndexOf("Reactant"))).center());
    ASSERT_TRUE(Area().InPlacement());
    // A window the editor asks with (the number of symbols, a message) is modal.
    QDialog ask(form.get());
    ask.setModal(true);
    ActivateOther(ask);
    ASSERT_EQ(QApplication::activeModalWidget(), &ask);
    EXPECT_TRUE(Area().InPlacement());
    ask.hide();
    ActivateMainWindow();
    EXPECT_TRUE(Area().InPlacement());
}

} // namespace
} // namespace kr
