// Autosave recovery and documents that cannot be read.
#include "ShellTestSupport.h"

#include "platform/FileIO.h"

#include <fstream>

namespace kr {
namespace {

using testing_support::ShellFixture;

// Adds a helper that writes test documents into the fixture's temporary folder.
class ShellDocumentTest : public ShellFixture {
protected:
    QString WriteFile(const std::string& name, const std::string& text) {
        const auto path = temp.path() / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed out.
        std::ofstream(path) << text;
        return QString::fromStdString(path.string());
    }
};

TEST_F(ShellDocumentTest, AutosavedSchemeIsRecoveredAsAnUnnamedModifiedDocument) {
    Start();
    Place(0, "Reactant", {100, 100});
    // The autosave file is written, and the form is destroyed without close, which leaves the file
    // behind for the next start.
    form->Autosave();
    ASSERT_TRUE(std::filesystem::exists(form->AutosavePath()));
    form.reset(); // the program ends without closing (a crash, a power cut)

    // Queued before Start(), which asks about the autosave while starting.
    ui.answers = {Interaction::Answer::Yes};
    Start();
    EXPECT_EQ(ui.questions.back(), "\r\nAn autosaved reaction scheme document is found.\t\r\n"
                                   "Could you load the autosaved reaction scheme document ?");
    // The recovered scheme has no file name and counts as modified, so Save below must open the
    // file chooser.
    EXPECT_EQ(form->windowTitle(), "WinKINO-RAX");
    EXPECT_TRUE(form->Modified());
    ASSERT_EQ(Layer().Reactants.size(), 1u);
    EXPECT_EQ(Layer().Reactants[0]->SymbolName, "X1");
    // Save asks for a file name.
    const QString file = QString::fromStdString((temp.path() / "recovered.krm").string());
    dialogs.saveFiles = {file};
    Trigger("SaveAction");
    EXPECT_EQ(dialogs.saveChooserShown, 1);
    EXPECT_EQ(form->windowTitle(), "WinKINO-RAX - recovered.krm");
}

TEST_F(ShellDocumentTest, MalformedDocumentsGiveTheMessageAndAnEmptyScheme) {
    Start();
    // Each file fails at a different point: not XML, wrong root element, a non-numeric layer
    // count, a non-numeric symbol size, and a file that does not exist.
    const QString cases[] = {
        WriteFile("garbage.krm", "this is not xml <<<"),
        WriteFile("wrongroot.krm", "<?xml version=\"1.0\"?><Other/>"),
        WriteFile("badcount.krm", "<?xml version=\"1.0\"?><WinKINO-RAX_Document><ListOfLayers "
                                  "NumberOfLayers=\"x\"/></WinKINO-RAX_Document>"),
        WriteFile("badsymbol.krm",
                  "<?xml version=\"1.0\"?><WinKINO-RAX_Document><ListOfLayers NumberOfLayers=\"1\">"
                  "<LayerData LayerID=\"1\" LayerName=\"L\"><SymbolData SymbolType=\"Reactant\" "
                  "SymbolID=\"1\" SymbolName=\"A\" SymbolSize=\"big\" Left=\"0\" Top=\"0\"/>"
                  "</LayerData></ListOfLayers></WinKINO-RAX_Document>"),
        QString::fromStdString((temp.path() / "missing.krm").string())};
    for (const QString& file : cases) {
        SCOPED_TRACE(file.toStdString());
        const size_t errorsBefore = ui.errors.size();
        dialogs.openFiles = {file};
        ui.answers = {Interaction::Answer::No}; // do not save the symbol placed before
        Trigger("OpenAction");
        EXPECT_GT(ui.errors.size(), errorsBefore);
        // After a failed open, the scheme is empty but still has a layer to draw on.
        ASSERT_GE(form->LayerCount(), 1);
        EXPECT_EQ(Layer().symbolCount(), 0u);
        // The program goes on: a symbol can be placed at once.
        Place(0, "Reactant", {100, 100});
        EXPECT_EQ(Layer().symbolCount(), 1u);
    }

    const size_t errorsBefore = ui.errors.size();
    ui.answers = {Interaction::Answer::No};
    // A file that is neither kind of document gives exactly one message.
    form->DropFiles({WriteFile("notes.txt", "hello")});
    ASSERT_EQ(ui.errors.size(), errorsBefore + 1);
    EXPECT_EQ(ui.errors.back(),
              "\r\nThis document is not a WinKINO-RAX document or a SBML document.\t");
    ui.answers = {Interaction::Answer::No};
    // Dropping a malformed document also ends with an empty scheme, discarding the reactant placed
    // in the loop.
    form->DropFiles({cases[0]});
    EXPECT_EQ(Layer().symbolCount(), 0u);
}

TEST_F(ShellDocumentTest, ACommandLineArgumentThatIsNoDocumentStartsANewScheme) {
    // The argument is read at start. On failure, a new scheme with a single "Layer 1" is started.
    Start(WriteFile("model.txt", "x"));
    EXPECT_EQ(ui.errors.back(), "\r\nThis document is not a WinKINO-RAX document.\t");
    ASSERT_EQ(form->LayerCount(), 1);
    EXPECT_EQ(form->LayerCaption(0), "Layer 1");

    // A readable argument opens as a named, unmodified document.
    Start(QString(KR_SOURCE_DIR) + "/examples/EnzymeReaction.krm");
    EXPECT_EQ(form->windowTitle(), "WinKINO-RAX - EnzymeReaction.krm");
    EXPECT_EQ(Layer().Reactions.size(), 3u);
    EXPECT_FALSE(form->Modified());
}

} // namespace
} // namespace kr
