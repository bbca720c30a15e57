// The main window keeps the user's work: a save commits the value being typed, settings
// reach their file when they change, and a termination signal ends the program as a close
// does, keeping unsaved work in the autosave document.
#include "PropertiesTestSupport.h"
#include "ShellTestSupport.h"

#include "platform/FileIO.h"
#include "ui/common/TerminationSignals.h"
#include "ui/properties/PropertySheet.h"

#include <QSignalSpy>

#include <csignal>

namespace kr {
namespace {

using testing_support::ShellFixture;

class ShellSafetyTest : public ShellFixture {
protected:
    // Opens a copy of the enzyme example and selects its substrate "S".
    std::filesystem::path OpenEnzymeCopy() {
        const std::filesystem::path copy = temp.path() / "enzyme.krm";
        std::filesystem::copy_file(std::filesystem::path(KR_SOURCE_DIR) / "examples" /
                                       "EnzymeReaction.krm",
                                   copy, std::filesystem::copy_options::overwrite_existing);
        Start(QString::fromStdString(copy.string()));
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        SelectS();
        return copy;
    }
    void SelectS() {
        for (const auto& reactant : Layer().Reactants)
            if (reactant->SymbolName == "S") Area().Select(reactant.get());
    }
    // Types into the value cell of a row of the sheet without ending the edit.
    QLineEdit* Type(const QString& title, const QString& text) {
        TPropertySheet& sheet = *form->PropertySheet();
        QLineEdit* editor = test::DoubleClickCell(*sheet.Grid(), sheet.RowOf(title), 1);
        if (!editor) {
            // A grid without the focus takes the first click for it.
            sheet.Grid()->setFocus();
            sheet.Grid()->setCurrentCell(sheet.RowOf(title), 1);
            sheet.Grid()->editItem(sheet.Grid()->item(sheet.RowOf(title), 1));
            editor = test::ReopenedEditor(*sheet.Grid());
        }
        if (!editor) return nullptr;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        return editor;
    }
};

TEST_F(ShellSafetyTest, CtrlSWhileAValueIsTypedSavesItOrRefusesItWithItsMessage) {
    const std::filesystem::path file = OpenEnzymeCopy();
    ASSERT_EQ(form->PropertySheet()->Symbol()->SymbolName, "S");
    ASSERT_FALSE(form->Modified());
    QLineEdit* editor = Type("Concentration", "7.5");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_FALSE(form->Modified());
    const std::string saved = ReadWholeFile(file);
    EXPECT_NE(saved.find("Name=\"Concentration\" Value=\"7.5\""), std::string::npos);

    // The save ended the selection as every command does; S is chosen again.
    SelectS();
    ASSERT_EQ(form->PropertySheet()->Symbol()->SymbolName, "S");
    editor = Type("Concentration", "1.5E");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ReadWholeFile(file), saved);
    // The cell is edited again.
    QLineEdit* again = test::ReopenedEditor(*form->PropertySheet()->Grid());
    ASSERT_NE(again, nullptr);
    QTest::keyClick(again, Qt::Key_Escape);
}

TEST_F(ShellSafetyTest, AnEndedSessionKeepsUnsavedWorkAndWritesTheSettings) {
    OpenEnzymeCopy();
    const std::filesystem::path settings = folders.configuration / TOptions::FileName;
    std::filesystem::remove(settings);
    EXPECT_FALSE(form->EndSession()) << "nothing unsaved";
    EXPECT_FALSE(std::filesystem::exists(form->AutosavePath()));

    OpenEnzymeCopy();
    Place(0, "Reactant", {600, 500});
    ui.questions.clear();
    EXPECT_TRUE(form->EndSession());
    EXPECT_TRUE(ui.questions.empty()); // nobody is there to answer
    EXPECT_FALSE(form->isVisible());
    const std::string autosaved = ReadWholeFile(form->AutosavePath());
    EXPECT_NE(autosaved.find("SymbolName=\"Catalysis\""), std::string::npos);
    const std::string written = ReadWholeFile(settings);
    EXPECT_NE(written.find("[Form]"), std::string::npos) << written;

    // The next start offers it.
    ui.answers = {Interaction::Answer::Yes};
    Start();
    EXPECT_EQ(ui.questions.back(), messages::AutosaveFound);
    EXPECT_EQ(Layer().Reactants.size(), 5u);
}

TEST(TerminationSignalsTest, TermAndHangUpArriveInTheEventLoop) {
    TTerminationSignals termination;
    QSignalSpy received(&termination, &TTerminationSignals::Received);
    for (int number : {SIGTERM, SIGHUP}) {
        std::raise(number);
        ASSERT_TRUE(received.wait(2000) || received.count() > 0) << number;
        EXPECT_EQ(received.takeFirst().at(0).toInt(), number);
    }
}

} // namespace
} // namespace kr
