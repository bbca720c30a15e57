// Details of the editor a user meets at once: the handles after a click, the window where it
// was, readable labels, the information window's slot colours, the palette's hover, the
// pointer while placing.
#include "ShellTestSupport.h"

#include "ui/editor/SymbolFace.h"
#include "ui/editor/SymbolPainter.h"
#include "ui/shell/EquationInformation.h"

#include <QCursor>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

namespace kr {
namespace {

using testing_support::ShellFixture;

// What the screen shows of a widget: the pixels last painted, not a fresh rendering.
QImage Shown(QWidget& widget) {
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    return widget.screen()
        ->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage();
}

class ShellEditorDetailsTest : public ShellFixture {
protected:
    // A program start as the user has it: the window placed by the settings.
    TKINORAXMainForm& StartPlaced() {
        form.reset();
        dataset = std::make_unique<TConfigurationDataset>(ui);
        form =
            std::make_unique<TKINORAXMainForm>(folders, *options, *dataset, libraries, ui, dialogs);
        form->show();
        form->Startup(std::nullopt);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        return *form;
    }
};

TEST_F(ShellEditorDetailsTest, AClickThatDoesNotMoveLeavesTheHandles) {
    Start();
    Place(0, "Reactant", {200, 200});
    const TSymbol& symbol = *Layer().Reactants.at(0);
    // A quick click, and a press held past the drag delay, both released where they began.
    for (int hold : {0, 400}) {
        SCOPED_TRACE(hold);
        Area().LeaveModes();
        QCoreApplication::processEvents();
        QTest::mousePress(View(), Qt::LeftButton, {}, FaceOf(symbol));
        QTest::qWait(hold);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, FaceOf(symbol));
        QCoreApplication::processEvents();
        ASSERT_EQ(Area().SelectedSymbol(), &symbol);
        const QImage shown = Shown(*View());
        // The top-left and bottom-right handles, 5 x 5 black squares outside the corners.
        for (QPoint corner :
             {QPoint(symbol.Left - 3, symbol.Top - 3),
              QPoint(symbol.Left + symbol.SymbolSize + 2, symbol.Top + symbol.SymbolSize + 2)})
            EXPECT_EQ(shown.pixelColor(Area().ToView(corner)), QColor(Qt::black));
    }
}

TEST_F(ShellEditorDetailsTest, TheWholeWindowComesBackWhereItWas) {
    StartPlaced();
    const QRect work = form->screen()->availableGeometry();
    // The first start fills the work area with the whole window, frame and status bar.
    EXPECT_TRUE(work.contains(form->frameGeometry()))
        << form->frameGeometry().bottom() << " " << work.bottom();
    const QRect status(form->statusBar()->mapToGlobal(QPoint(0, 0)), form->statusBar()->size());
    EXPECT_LE(status.bottom(), work.bottom());

    // Placed by the user, closed and started again: the frame is where it was.
    form->setGeometry(QRect(work.topLeft() + QPoint(40, 30), QSize(700, 500)));
    QCoreApplication::processEvents();
    const QRect frame = form->frameGeometry();
    ASSERT_TRUE(form->close());
    const TWindowPlacement stored = options->ReadMainWindowPlacement({});
    EXPECT_EQ(stored.left, frame.left());
    EXPECT_EQ(stored.top, frame.top());
    EXPECT_EQ(stored.width, frame.right() + 1);
    EXPECT_EQ(stored.height, frame.bottom() + 1);
    StartPlaced();
    EXPECT_EQ(form->frameGeometry(), frame);

    // A placement larger than the screen is fitted into it.
    TWindowPlacement huge = stored;
    huge.height = huge.top + work.height() + 300;
    options->WriteMainWindowPlacement(huge);
    StartPlaced();
    EXPECT_TRUE(work.contains(form->frameGeometry()));
}

TEST(EditorLabelTest, LabelsReadOnTheirFillsAndLongNamesStayInTheirCircles) {
    EXPECT_EQ(LabelColourOn(RgbColour(0xFFD700)), QColor(Qt::black)); // compartment
    EXPECT_EQ(LabelColourOn(RgbColour(0xA6CAF0)), QColor(Qt::black)); // undefined step
    EXPECT_EQ(LabelColourOn(RgbColour(0xFFA500)), QColor(Qt::black)); // undefined equation
    EXPECT_EQ(LabelColourOn(RgbColour(0x008080)), QColor(Qt::white)); // reactant
    EXPECT_EQ(LabelColourOn(RgbColour(0x004080)), QColor(Qt::white)); // parameter
    EXPECT_EQ(LabelColourOn(RgbColour(0x3399FF)), QColor(Qt::white)); // library step

    QImage device(60, 60, QImage::Format_ARGB32_Premultiplied);
    QFont font;
    font.setPointSizeF(8);
    font.setBold(true);
    TMathematicalEquation step("Imported");
    step.SymbolSize = 50;
    const QRect label = NameLabelRect(step);
    struct Case {
        QString Name;
        bool Whole; // shown in full
    };
    const Case cases[] = {{"U4", true},
                          {"Conversion", true},
                          {"reaction_with_a_long_imported_name_12", false},
                          {"K_1_0_tr_degradation_of_b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        const TNameLabel shown = FitNameLabel(c.Name, font, label, step.SymbolSize, &device);
        // Readable: not below 6 points; inside the circle at the label's height.
        EXPECT_GE(shown.Font.pointSizeF(), 6.0);
        const double width = QFontMetricsF(shown.Font, &device).horizontalAdvance(shown.Text);
        EXPECT_LE(width, step.SymbolSize - 6);
        EXPECT_EQ(shown.Text == c.Name, c.Whole) << shown.Text.toStdString();
        if (!c.Whole) {
            // Both ends stay, so that names alike remain apart.
            EXPECT_EQ(shown.Text.front(), c.Name.front());
            EXPECT_EQ(shown.Text.back(), c.Name.back());
        }
    }
}

TEST(EquationInformationTest, SlotButtonsShowTheSlotsColours) {
    TReactant x("Reactant");
    x.SymbolName = "X";
    x.FillColour = 0x008080;
    TMathematicalEquation step("Uptake");
    step.Kind = EquationKind::ReactionStep;
    step.SubstrateSlots = {&x, nullptr};
    step.ModifierSlots.resize(2);
    step.ModifierSlots[0].Symbol = &x;
    step.ModifierSlots[1].ModifierType = "Inhibitor";
    TEquationInformationDialog dialog(step);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const std::pair<const char*, QColor> expected[] = {{"SA", SubstrateSlotColour(0)},
                                                       {"SB", SubstrateSlotColour(1)},
                                                       {"MA", ModifierSlotColour(0)},
                                                       {"MB", RgbColour(0x004E98)}};
    for (const auto& [name, colour] : expected) {
        auto* button = dialog.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        const QImage face = button->grab().toImage();
        EXPECT_EQ(face.pixelColor(3, face.height() / 2), colour) << name;
    }
    EXPECT_EQ(dialog.findChild<QPushButton*>("SA")->toolTip(), "X");
    EXPECT_EQ(dialog.findChild<QPushButton*>("SB")->toolTip(), "(not connected)");
}

TEST_F(ShellEditorDetailsTest, APaletteEntryIsPlainOnceThePointerLeft) {
    Start();
    TPalette* palette = form->Palette(0);
    QWidget* entries = palette->viewport();
    const QRect entry = palette->visualItemRect(palette->item(palette->IndexOf("Mass Action")));
    auto look = [&] { return entries->grab(entry).toImage(); };
    const QImage plain = look();
    QTest::mouseMove(entries, entry.center());
    ASSERT_NE(look(), plain); // under the pointer it is highlighted
    // Chosen: placement takes the pointer into the layer.
    QTest::mouseClick(entries, Qt::LeftButton, {}, entry.center());
    ASSERT_TRUE(Area().InPlacement());
    QCoreApplication::processEvents();
    EXPECT_EQ(look(), plain);
    Area().LeaveModes();
    // Left for the layer by a move.
    QTest::mouseMove(entries, entry.center());
    QTest::mouseMove(View(), {300, 300});
    EXPECT_EQ(look(), plain);
}

TEST_F(ShellEditorDetailsTest, PlacingKeepsThePointerInTheEditArea) {
    Start();
    TPalette* palette = form->Palette(0);
    const QRect entry = palette->visualItemRect(palette->item(palette->IndexOf("Reactant")));
    QCursor::setPos(palette->viewport()->mapToGlobal(entry.center()));
    QTest::mouseClick(palette->viewport(), Qt::LeftButton, {}, entry.center());
    ASSERT_TRUE(Area().InPlacement());
    // The pointer has left the palette for the layer, far enough from its edges for the
    // symbol to fit around it.
    const QRect inside = View()->rect().adjusted(25, 25, -25, -25);
    EXPECT_TRUE(inside.contains(View()->mapFromGlobal(QCursor::pos())))
        << View()->mapFromGlobal(QCursor::pos()).x();
    // Moved out, it is brought back; a press out there places the symbol at the edge.
    QTest::mouseMove(View(), QPoint(View()->width() + 200, 300));
    EXPECT_TRUE(inside.contains(View()->mapFromGlobal(QCursor::pos())));
    QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(View()->width() + 200, 300));
    ASSERT_EQ(Layer().Reactants.size(), 1u);
    const TSymbol& placed = *Layer().Reactants[0];
    EXPECT_TRUE(View()->rect().contains(
        QRect(Area().ToView(QPoint(placed.Left, placed.Top)), QSize(50, 50))));
    EXPECT_FALSE(Area().InPlacement());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // A shortcut starts 200 pixels above where the pointer was, kept inside as well.
    Area().Select(Layer().Reactants[0].get());
    const QPoint before(View()->width() / 2, View()->height() - 40);
    QCursor::setPos(View()->mapToGlobal(before));
    Trigger("CreateShortcutAction");
    ASSERT_TRUE(Area().InPlacement());
    EXPECT_EQ(View()->mapFromGlobal(QCursor::pos()), before - QPoint(0, 200));
    QTest::mouseClick(View(), Qt::RightButton, {}, before - QPoint(0, 200));
    EXPECT_FALSE(Area().InPlacement());
    EXPECT_EQ(Layer().Reactants.size(), 1u);
}

} // namespace
} // namespace kr
