// Symbol faces, connection geometry, display forms and hints; screenshots on request.
#include "ShellTestSupport.h"

#include "ui/editor/SymbolHint.h"
#include "ui/editor/SymbolHintText.h"
#include "ui/editor/SymbolPainter.h"

#include <QDir>
#include <QPainter>

#include <functional>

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

// The edit area keeps painted tiles and symbol faces between repaints. After every kind of
// change, its repaint must show exactly what an edit area painting the layer for the first
// time shows.
class EditorRepaintTest : public testing_support::ShellFixture {
protected:
    static QImage Paint(TEditAreaFrame& area, const QRect& layerArea) {
        QImage image(layerArea.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.translate(-layerArea.topLeft());
        area.PaintLayer(painter, layerArea);
        return image;
    }
};

TEST_F(EditorRepaintTest, StoredPixelsFollowEveryChange) {
    Start(QString(KR_SOURCE_DIR) + "/examples/EnzymeReaction.krm");
    TEditAreaFrame& area = Area();
    TSymbolHint hint;
    auto named = [&](const char* name) -> TSymbol* {
        for (const auto& r : Layer().Reactants)
            if (r->SymbolName == name) return r.get();
        for (const auto& r : Layer().Reactions)
            if (r->SymbolName == name) return r.get();
        return nullptr;
    };
    TReactant& es = static_cast<TReactant&>(*named("ES"));
    TMassAction& binding = static_cast<TMassAction&>(*named("Binding"));
    TSymbol& p = *named("P");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"moved by one pixel", [&] { es.Left += 1; }},
        {"moved across a tile edge", [&] { es.Left += 300; }},
        // Its line now crosses tiles that hold nothing else.
        {"moved far away", [&] { p.Left += 900, p.Top += 700; }},
        {"moved by one pixel far away", [&] { p.Top += 1; }},
        {"renamed", [&] { es.SymbolName = "ES2"; }},
        {"coefficient shown", [&] { es.LocalParameters[1].Value = "2"; }},
        {"recoloured", [&] { binding.FillColour = 0x00FF00; }},
        {"product removed", [&] { binding.Products.pop_back(); }},
        {"substrate and product the same", [&] { binding.Products.push_back(&es); }},
        {"resized", [&] { es.SymbolSize = 80; }},
    };
    // Areas that start inside tiles, cross tile edges, and one that starts left of the layer.
    const QRect areas[] = {QRect(0, 0, 1600, 1100), QRect(130, 70, 300, 300),
                           QRect(-40, -20, 700, 500)};
    for (const QRect& layerArea : areas)
        (void)Paint(area, layerArea);
    for (const auto& [what, change] : changes) {
        change();
        for (const QRect& layerArea : areas) {
            TEditAreaFrame fresh(Layer(), *form, hint);
            EXPECT_EQ(Paint(area, layerArea), Paint(fresh, layerArea))
                << what << " in " << layerArea.x() << "," << layerArea.y();
        }
    }
    // Selection marks and handles are part of the picture too.
    TEditAreaFrame fresh(Layer(), *form, hint);
    area.Select(&binding);
    fresh.Select(&binding);
    EXPECT_EQ(Paint(area, areas[0]), Paint(fresh, areas[0])) << "selected";
    area.AddToSelection(&es);
    fresh.AddToSelection(&es);
    EXPECT_EQ(Paint(area, areas[0]), Paint(fresh, areas[0])) << "multiple selection";
    area.LeaveModes();
    fresh.LeaveModes();
    EXPECT_EQ(Paint(area, areas[0]), Paint(fresh, areas[0])) << "selection ended";
}

TEST_F(EditorRepaintTest, ScaledPaintingDrawsAfresh) {
    // A painter that does not map layer pixels to whole device pixels cannot use stored
    // pixels; the picture is drawn directly and still shows the symbols.
    Start(QString(KR_SOURCE_DIR) + "/examples/EnzymeReaction.krm");
    QImage image(450, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.scale(0.5, 0.5);
    Area().PaintLayer(painter, QRect(0, 0, 900, 600));
    painter.end();
    // A point of the face left of its connect button, well inside the circle.
    const TSymbol& e = *Layer().Reactants.front();
    const QColor face = image.pixelColor((e.Left + 6) / 2, (e.Top + 25) / 2);
    const QColor fill = RgbColour(e.FillColour);
    EXPECT_NEAR(face.red(), fill.red(), 8);
    EXPECT_NEAR(face.green(), fill.green(), 8);
    EXPECT_NEAR(face.blue(), fill.blue(), 8);
    EXPECT_EQ(image.pixelColor(440, 290), QColor(Qt::white));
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
