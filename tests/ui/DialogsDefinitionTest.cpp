// The definition dialogs of the event and algebraic equation libraries and the hidden
// fields of all three, over libraries in a private folder.
#include "ui/dialogs/DefinitionDialog.h"

#include "document/Libraries.h"
#include "document/LibraryEntries.h"
#include "platform/Folders.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "LibraryFolderFixture.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Each test gets its libraries from a private folder whose name starts with "kr-definition-". The
// fixture loads the standard symbols and empty reaction step, algebraic equation and event
// libraries, so any definition a test writes is the only one in its library.
class DefinitionDialogTest : public test::TLibraryFolderTest {
protected:
    DefinitionDialogTest() : TLibraryFolderTest("kr-definition-") {}
    // The dialog gets the fixture's libraries, scheme, recording interaction and fixed time
    // stamps, so its errors land in ui.errors. The last member is value-initialised.
    TDefinitionEditContext Context() { return {libraries, scheme, ui, stamps, {}}; }
    // Whether the form row of a field is shown.
    static bool RowShown(TDefinitionDialog& dialog, const char* field) {
        // A missing widget fails the test and counts as not shown. A misspelt field name therefore
        // cannot pass as a hidden row.
        QWidget* widget = dialog.findChild<QWidget*>(field);
        EXPECT_NE(widget, nullptr) << field;
        return widget && !widget->isHidden();
    }
    // Writes into whichever widget kind carries that object name. A line edit takes the text as
    // is. A spin box takes its integer value, and a non-number becomes 0 through toInt. A combo
    // box selects the item with that text.
    static void Set(TDefinitionDialog& dialog, const char* field, const QString& text) {
        if (auto* line = dialog.findChild<QLineEdit*>(field)) line->setText(text);
        if (auto* spin = dialog.findChild<QSpinBox*>(field)) spin->setValue(text.toInt());
        if (auto* box = dialog.findChild<QComboBox*>(field)) box->setCurrentText(text);
    }
    // A real mouse click runs the same checks as a user's Ok, including any error message and the
    // decision to stay open.
    static void ClickOk(TDefinitionDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
    }
};

TEST_F(DefinitionDialogTest, EventDialogKeepsItsHiddenFieldsAndWritesThem) {
    TDefinitionDialog dialog(NewDefinitionFields(EquationKind::Event), Context());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Define Event");
    auto* note = dialog.findChild<QLabel*>("DefaultSymbolNameNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "(Up to 5 characters)");
    EXPECT_TRUE(note->isVisible());
    // These three rows are hidden, yet the later part of the test shows the dialog still reads and
    // writes their values.
    for (const char* hidden : {"StateBeforeTime0", "Persistent", "Priority"})
        EXPECT_FALSE(RowShown(dialog, hidden)) << hidden;
    // New-event defaults.
    TDefinitionFields fields = dialog.Fields();
    EXPECT_EQ(fields.Execute, "State Transition");
    EXPECT_EQ(fields.Delay, "0");
    EXPECT_EQ(fields.PriorityEquation, "0");
    EXPECT_FALSE(fields.StateBeforeTime0);
    EXPECT_TRUE(fields.UseValuesFromTriggerTime);
    EXPECT_TRUE(fields.Persistent);

    // "Else" only for "Always", "Use Values From Trigger Time" only for "State Transition".
    auto* elseEquation = dialog.findChild<QLineEdit*>("ElseEquation");
    auto* useValues = dialog.findChild<QComboBox*>("UseValuesFromTriggerTime");
    EXPECT_FALSE(elseEquation->isEnabled());
    EXPECT_TRUE(useValues->isEnabled());
    // The change goes through the combo box's current text, so the enabled states follow the
    // dialog's own reaction to a new Execute item.
    Set(dialog, "Execute", "Always");
    EXPECT_TRUE(elseEquation->isEnabled());
    EXPECT_FALSE(useValues->isEnabled());
    Set(dialog, "Execute", "State Transition");

    // A trigger naming a substrate is refused and the dialog stays open.
    Set(dialog, "Name", "Dose");
    Set(dialog, "DefaultSymbolName", "Do");
    Set(dialog, "TriggerEquation", "TIME > SA");
    Set(dialog, "MathematicalEquation", "MA * 2");
    // With one modifier, MA in the mathematical equation has a slot, so the refusal comes from SA
    // in the trigger.
    Set(dialog, "NumberOfModifiers", "1");
    ClickOk(dialog);
    ASSERT_EQ(ui.errors.size(), 1u);
    // rfind with position 0 is a starts-with test. Only the head of the message is fixed, and the
    // rest may vary.
    EXPECT_EQ(ui.errors[0].rfind("\r\nTrigger Equation and Mathematical Equation parse error.", 0),
              0u)
        << ui.errors[0];
    // Still visible after Ok means the dialog did not accept the definition.
    EXPECT_TRUE(dialog.isVisible());

    // The hidden fields travel with the definition.
    ui.errors.clear();
    Set(dialog, "TriggerEquation", "TIME > Ton");
    Set(dialog, "NumberOfKineticParameters", "1");
    // Each value is the opposite of the new-event default checked above (PriorityEquation "0",
    // StateBeforeTime0 false, Persistent true). What is written can therefore only come from the
    // hidden fields.
    Set(dialog, "Priority", "5");
    Set(dialog, "StateBeforeTime0", "True");
    Set(dialog, "Persistent", "False");
    ClickOk(dialog);
    // The message is streamed only when the assertion fails, and then errors is non-empty.
    ASSERT_TRUE(ui.errors.empty()) << ui.errors[0];
    EXPECT_EQ(dialog.Result().Outcome, TDefinitionOutcome::Written);
    // The definition is read back from the libraries, so the check covers the round trip through
    // storage and not only the dialog's state.
    TDefinitionFields written = FieldsFromDefinition(
        EquationKind::Event, libraries.Definition(EquationKind::Event, "Dose"));
    EXPECT_EQ(written.PriorityEquation, "5");
    EXPECT_TRUE(written.StateBeforeTime0);
    EXPECT_FALSE(written.Persistent);
    EXPECT_EQ(written.TriggerEquation, "TIME > Ton");
}

TEST_F(DefinitionDialogTest, AlgebraicEquationDialogChecksSlotsAndKeepsItsPriority) {
    TDefinitionFields initial = NewDefinitionFields(EquationKind::AlgebraicEquation);
    TDefinitionDialog dialog(initial, Context());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Define Algebraic Equation");
    // For this kind there is no substrate spin box at all, not just a hidden one.
    EXPECT_EQ(dialog.findChild<QSpinBox*>("NumberOfSubstrates"), nullptr);
    EXPECT_FALSE(RowShown(dialog, "Priority"));
    // The hidden Priority row still keeps its range bound.
    EXPECT_EQ(dialog.findChild<QSpinBox*>("Priority")->maximum(), MaxAlgebraicPriority);

    Set(dialog, "Name", "Sum Of Two");
    Set(dialog, "DefaultSymbolName", "Sum");
    Set(dialog, "MathematicalEquation", "MA + MB");
    // With only one modifier, MB has no slot, and the single error names it.
    Set(dialog, "NumberOfModifiers", "1");
    ClickOk(dialog);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find("MB"), std::string::npos) << ui.errors[0];

    ui.errors.clear();
    // Two modifiers give MB a slot. Priority 7 is typed into the hidden row and must be written.
    Set(dialog, "NumberOfModifiers", "2");
    Set(dialog, "Priority", "7");
    ClickOk(dialog);
    ASSERT_TRUE(ui.errors.empty()) << ui.errors[0];
    TDefinitionFields written =
        FieldsFromDefinition(EquationKind::AlgebraicEquation,
                             libraries.Definition(EquationKind::AlgebraicEquation, "Sum Of Two"));
    EXPECT_EQ(written.Priority, 7);
    EXPECT_EQ(written.NumberOfModifiers, 2);
}

TEST_F(DefinitionDialogTest, StochasticityIsShownByCtrlF12OrByAModifiedEntryThatHasIt) {
    TDefinitionFields fields = NewDefinitionFields(EquationKind::ReactionStep);
    {
        // The block ends this dialog's life before the second dialog is built from the same
        // fields.
        TDefinitionDialog dialog(fields, Context());
        dialog.show();
        EXPECT_FALSE(RowShown(dialog, "Stochasticity"));
        // Ctrl+F12 toggles the row; the second press hides it again.
        QTest::keyClick(&dialog, Qt::Key_F12, Qt::ControlModifier);
        EXPECT_TRUE(dialog.StochasticityShown());
        EXPECT_TRUE(RowShown(dialog, "Stochasticity"));
        Set(dialog, "Stochasticity", "True");
        EXPECT_TRUE(dialog.Fields().Stochasticity);
        QTest::keyClick(&dialog, Qt::Key_F12, Qt::ControlModifier);
        EXPECT_FALSE(RowShown(dialog, "Stochasticity"));
        // Hidden again, the choice is kept.
        EXPECT_TRUE(dialog.Fields().Stochasticity);
    }
    // A modified entry that already has stochasticity shows the row without the key.
    fields.IsNew = false;
    fields.Stochasticity = true;
    TDefinitionDialog modified(fields, Context());
    modified.show();
    EXPECT_TRUE(RowShown(modified, "Stochasticity"));
    // The event and algebraic dialogs have no such row.
    TDefinitionDialog event(NewDefinitionFields(EquationKind::Event), Context());
    EXPECT_EQ(event.findChild<QComboBox*>("Stochasticity"), nullptr);
}

} // namespace
} // namespace kr
