// Symbol faces, connection geometry, display forms and hints; screenshots on request.
#include "ShellTestSupport.h"

#include "ui/editor/SymbolHintText.h"
#include "ui/editor/SymbolPainter.h"

#include <QDir>

namespace kr {
namespace {

TEST(EditorFaceTest, ButtonsFollowTheSlotCountsAndModifierTypes) {
    TMathematicalEquation one("Step");
    one.SubstrateSlots.resize(1);
    std::vector<TSymbolButton> buttons = SymbolButtons(one);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].Rect, QRect(10, 25, 15, 15));
    EXPECT_EQ(buttons[1].Rect, QRect(25, 25, 15, 15));
    EXPECT_EQ(buttons[1].Colour, QColor(0x00, 0x80, 0x00));

    TMathematicalEquation modifiers("Step");
    modifiers.ModifierSlots.resize(2);
    modifiers.ModifierSlots[1].ModifierType = "Inhibitor";
    buttons = SymbolButtons(modifiers);
    EXPECT_EQ(buttons[0].Colour, QColor(0xDA, 0xA5, 0x20));
    EXPECT_EQ(buttons[1].Colour, QColor(0x00, 0x4E, 0x98));
    modifiers.ModifierSlots[1].ModifierType = "UserDefined";
    EXPECT_EQ(SymbolButtons(modifiers)[1].Colour, QColor(0xB9, 0x73, 0x73));
}

TEST(EditorFaceTest, ProductLineEndsOnTheProductsCircle) {
    // A step of size 50 at (0,0) and a product of size 80 whose centre is 200 to the right.
    const QPoint end = TSymbolPainter::LineEnd({25, 25}, {225, 25}, 80 / 2);
    EXPECT_EQ(end, QPoint(185, 25));
    EXPECT_EQ(TSymbolPainter::LineEnd({5, 5}, {5, 5}, 25), QPoint(5, 5));
}

TEST(EditorFaceTest, DisplayFormsAndHints) {
    TMathematicalEquation e("Switch");
    e.MathematicalEquation = "k1*SA";
    EXPECT_EQ(EquationDisplayForm(e), "k1*SA");
    e.SwitcherSlots.push_back({nullptr, "On", "GB", ""});
    EXPECT_EQ(EquationDisplayForm(e), "(k1*SA) * On(Switcher > GB)");
    e.SwitcherSlots[0] = {nullptr, "Band", "Local", "Local"};
    EXPECT_EQ(EquationDisplayForm(e), "(k1*SA) * On(Low < Switcher < High)");

    TReactionScheme scheme;
    TReactant parameter("Parameter");
    parameter.SymbolName = "P1";
    parameter.LocalParameters = {{"Value", "2.5"}, {"Coefficient", "1"}};
    EXPECT_EQ(SymbolHintText(scheme, parameter),
              "Symbol Type: Parameter\r\nSymbol Name: P1\r\nValue: 2.5");
}

// Screenshots of the main window with each example (KR_SCREENSHOT_DIR names the folder).
class EditorScreenshotTest : public testing_support::ShellFixture {};

TEST_F(EditorScreenshotTest, MainWindowWithEachExample) {
    const char* folder = std::getenv("KR_SCREENSHOT_DIR");
    if (!folder) GTEST_SKIP() << "KR_SCREENSHOT_DIR not set";
    QDir examples(QString(KR_SOURCE_DIR) + "/examples");
    for (const QString& name : examples.entryList({"*.krm"})) {
        Start(examples.filePath(name));
        form->resize(1400, 900);
        // A selected symbol shows its property sheet.
        const std::vector<TReactant*> reactants = dataset->Scheme.NonShortcutReactants();
        if (!reactants.empty())
            form->SelectInExplorer(QString::fromStdString(reactants[0]->SymbolName));
        QCoreApplication::processEvents();
        const QString out = QString(folder) + "/main-window-" + QFileInfo(name).baseName() + ".png";
        EXPECT_TRUE(form->grab().save(out)) << out.toStdString();
    }
}

} // namespace
} // namespace kr
