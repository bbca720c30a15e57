// The mouse wheel in the main window: palettes, edit area, panels, and nowhere else.
#include "ShellTestSupport.h"

#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWheelEvent>

namespace kr {
namespace {

using testing_support::ShellFixture;

// Turns the wheel over the middle of a widget; positive notches scroll down.
void Wheel(QWidget* widget, int notches, int anglePerNotch = 120) {
    const QPoint at = widget->rect().center();
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -anglePerNotch * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

class ShellWheelTest : public ShellFixture {
protected:
    void StartSmall() {
        Start();
        // A low window, so that palettes and layer have something to scroll.
        form->resize(1200, 420);
        QCoreApplication::processEvents();
    }
};

TEST_F(ShellWheelTest, StandardAndReactionStepPalettesScrollThirtyPixelsPerNotch) {
    StartSmall();
    EXPECT_EQ(form->Palette(1)->WheelStep(), 30);
    // The reaction step palette holds the library's few entries; the standard one scrolls.
    TPalette* palette = form->Palette(0);
    form->findChild<QToolBox*>("Palettes")->setCurrentIndex(0);
    // Shorter than its entries, so that it has something to scroll.
    palette->setMaximumHeight(100);
    QCoreApplication::processEvents();
    QScrollBar* bar = palette->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 60);
    bar->setValue(0);
    Wheel(palette->viewport(), 1);
    EXPECT_EQ(bar->value(), 30);
    Wheel(palette->viewport(), 1);
    EXPECT_EQ(bar->value(), 60);
    // A high-resolution wheel: two half notches make one.
    Wheel(palette->viewport(), 1, 60);
    EXPECT_EQ(bar->value(), 60);
    Wheel(palette->viewport(), 1, 60);
    EXPECT_EQ(bar->value(), 90);
    Wheel(palette->viewport(), -3);
    EXPECT_EQ(bar->value(), 0);
    // The other palettes take the wheel without scrolling.
    TPalette* event = form->Palette(2);
    EXPECT_EQ(event->WheelStep(), 0);
    event->verticalScrollBar()->setValue(0);
    Wheel(event->viewport(), 2);
    EXPECT_EQ(event->verticalScrollBar()->value(), 0);
}

TEST_F(ShellWheelTest, EditAreaScrollsOneLinePerNotchAndSelectionMarksMoveAlong) {
    StartSmall();
    Place(0, "Reactant", {60, 40});
    Place(0, "Reactant", {260, 40});
    Place(0, "Reactant", {460, 40});
    Layer().Reactants[2]->Top = 900;
    Area().UpdateExtent();
    // "Select All" takes the two symbols in view.
    Trigger("SelectAllAction");
    ASSERT_EQ(Area().MultipleSelection().size(), 2u);
    QScrollBar* bar = Area().verticalScrollBar();
    ASSERT_GT(bar->maximum(), bar->singleStep());
    bar->setValue(0);
    const TSymbol& first = *Layer().Reactants[0];
    const QPoint before = Area().ToView(QPoint(first.Left, first.Top));
    Wheel(View(), 1);
    EXPECT_EQ(bar->value(), bar->singleStep());
    EXPECT_EQ(Area().ToView(QPoint(first.Left, first.Top)), before - QPoint(0, bar->singleStep()));
    // The selection stays, drawn at the symbols' new places.
    EXPECT_EQ(Area().MultipleSelection().size(), 2u);
    Wheel(View(), -1);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ShellWheelTest, CommentsScrollButTheLayerTabsIgnoreTheWheel) {
    StartSmall();
    form->CreateNewLayer();
    ASSERT_EQ(form->LayerCount(), 2);
    form->Tabs()->setCurrentIndex(0);
    Wheel(form->Tabs()->tabBar(), 1);
    Wheel(form->Tabs()->tabBar(), -1);
    EXPECT_EQ(form->Tabs()->currentIndex(), 0);

    QTextEdit* comments = form->Comments();
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString("line %1").arg(i);
    comments->setPlainText(lines.join('\n'));
    QCoreApplication::processEvents();
    ASSERT_GT(comments->verticalScrollBar()->maximum(), 0);
    comments->verticalScrollBar()->setValue(0);
    Wheel(comments->viewport(), 1);
    EXPECT_GT(comments->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace kr
