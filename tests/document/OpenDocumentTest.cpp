/*
 * Tests TOpenDocument's lifecycle through the shared fixture: titles and renaming of a lone first
 * layer, saving with and without a path chooser, questions when the file changed on disk,
 * read-only files, autosave recovery and removal, layer naming, deletion and moves, result
 * validity, reset, merge and dropped files. Each test drives the document through its public
 * calls. It then reads the outcome from the questions and errors that the scripted interaction
 * records, from the files in the temporary folder and from the fixture's scheme. Questions are
 * answered from ui.script in order, then with the fallback Yes. The chooser lambdas count their
 * calls in chooserCalls, so a test can tell whether a save asked for a path.
 */
#include "OpenDocumentTestSupport.h"

#include "document/DocumentMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <unistd.h>

namespace kr::test {
namespace {

namespace fs = std::filesystem;
using Answer = Interaction::Answer;

class OpenDocumentTest : public testing::Test, public TOpenDocumentFixture {
protected:
    // A document with one symbol on one layer "Layer 1", written to `path`.
    void WriteOneSymbolDocument(const fs::path& path) {
        // Built in a separate scheme so the fixture's scheme and document stay untouched until a
        // test opens, merges or recovers the written file.
        TReactionScheme other;
        TLayer& layer = other.AddLayer("Layer 1");
        AddReactant(layer, "Reactant", "A", 10, 10);
        ASSERT_TRUE(WriteDocument(other, DocumentDefaultNumericalSettings(), path, ui));
    }
    // Stands in for a file dialog the user confirms: counts the call and returns the given path.
    TPathChooser Choose(const fs::path& path) {
        return [this, path] {
            ++chooserCalls;
            return std::optional<fs::path>(path);
        };
    }
    // Stands in for a cancelled dialog: a save that must ask for a path then fails, while a save
    // that need not ask never calls it, which leaves chooserCalls unchanged.
    TPathChooser Cancelled() {
        return [this] {
            ++chooserCalls;
            return std::optional<fs::path>();
        };
    }
    bool AutosaveExists() const { return fs::exists(document.AutosavePath()); }

    // Shared by both chooser kinds; the lambdas capture `this`, so they must not outlive the
    // fixture.
    int chooserCalls = 0;
};

TEST_F(OpenDocumentTest, TitleAndTheRenameOfASingleFirstLayer) {
    EXPECT_EQ(document.Title(), "WinKINO-RAX");
    EXPECT_EQ(layer().Name, "Layer 1");
    EXPECT_FALSE(document.Modified());

    // After a placement the document is modified, so SaveAs writes it; the single layer then takes
    // the file stem, "Glycolysis.krm" giving "Glycolysis".
    Place(100, 100);
    ASSERT_TRUE(document.SaveAs(folder / "Glycolysis.krm"));
    EXPECT_EQ(document.Title(), "WinKINO-RAX - Glycolysis.krm");
    EXPECT_EQ(layer().Name, "Glycolysis");

    // With two layers nothing is renamed.
    WriteOneSymbolDocument(folder / "Other.krm");
    document.CreateLayer();
    // Restores the default name so that the refresh below shows a document with two layers keeps
    // it.
    layer(0).Name = "Layer 1";
    EXPECT_EQ(document.RefreshTitle(), "WinKINO-RAX - Glycolysis.krm");
    EXPECT_EQ(layer(0).Name, "Layer 1");
    // The opened file holds one layer, so that layer takes the stem "Other" again.
    ASSERT_TRUE(document.Open(folder / "Other.krm"));
    EXPECT_EQ(document.Title(), "WinKINO-RAX - Other.krm");
    EXPECT_EQ(layer(0).Name, "Other");
}

TEST_F(OpenDocumentTest, SaveAsksForAPathOnlyWhereItMust) {
    Place(100, 100);
    EXPECT_TRUE(document.SaveAsksForPath());
    // An unnamed document must ask; the cancelled chooser is called once, nothing is written and
    // the work stays modified.
    EXPECT_FALSE(document.Save(Cancelled()));
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_TRUE(document.Modified());

    // A flag from another window must be cleared by a successful save as well, as Edits.Any checks
    // below.
    document.Edits.Comments = true;
    ASSERT_TRUE(document.Save(Choose(folder / "a.krm")));
    EXPECT_EQ(document.Path(), folder / "a.krm");
    EXPECT_FALSE(document.Modified());
    EXPECT_FALSE(document.Edits.Any());
    EXPECT_TRUE(fs::exists(folder / "a.krm"));

    Place(200, 100);
    ASSERT_TRUE(document.Save(Cancelled())); // writes to the path without asking
    // Still 2: one call from the cancelled save and one from the save that chose a.krm; this save
    // did not call the chooser.
    EXPECT_EQ(chooserCalls, 2);
    // The second placement is named X2, so finding it proves the named file was rewritten.
    EXPECT_NE(ReadText(folder / "a.krm").find("SymbolName=\"X2\""), std::string::npos);
}

// Another program (or another copy of this one) wrote the file after it was opened here:
// "&Save" asks before replacing it. Yes overwrites, No saves under another name, Cancel
// writes nothing and keeps the work unsaved.
TEST_F(OpenDocumentTest, SaveAsksBeforeReplacingAFileChangedByAnotherProgram) {
    const fs::path path = folder / "Shared.krm";
    WriteOneSymbolDocument(path);
    ASSERT_TRUE(document.Open(path));
    Place(100, 100);
    // The file is unchanged since it was opened, so the save asks no question and never calls the
    // chooser.
    ASSERT_TRUE(document.Save(Cancelled())); // unchanged on disk: no question
    EXPECT_TRUE(ui.questions.empty());

    // The other copy saves its own work.
    auto otherSaves = [&] {
        std::ofstream(path, std::ios::app) << "<!-- the other copy -->\n";
        // Moves the write time two seconds ahead so it differs from the one recorded when the file
        // was opened or saved here.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
        return ReadText(path);
    };
    const std::string theirs = otherSaves();
    Place(200, 100);
    // Cancel must leave their text in place and the work modified.
    ui.script = {Answer::Cancel};
    EXPECT_FALSE(document.Save(Cancelled()));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("'Shared.krm' was changed by another program"),
              std::string::npos);
    EXPECT_EQ(ReadText(path), theirs);
    EXPECT_TRUE(document.Modified());

    ui.script = {Answer::No};
    ASSERT_TRUE(document.Save(Choose(folder / "Mine.krm")));
    // 1, because the earlier saves used Cancelled choosers that were never called; "No" asked for
    // a new path once.
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(ReadText(path), theirs);
    EXPECT_EQ(document.Path(), folder / "Mine.krm");

    // Saved here since: the next save writes without a question until the file changes again.
    Place(300, 100);
    // The document now points at Mine.krm, written here, so no question is added and the count
    // stays 2.
    ASSERT_TRUE(document.Save(Cancelled()));
    EXPECT_EQ(ui.questions.size(), 2u);
    ASSERT_TRUE(document.Open(path));
    otherSaves();
    Place(400, 100);
    ui.script = {Answer::Yes};
    // After a fresh open and another outside write, Yes replaces the file, which removes their
    // marker.
    ASSERT_TRUE(document.Save(Cancelled()));
    EXPECT_EQ(ui.questions.size(), 3u);
    EXPECT_EQ(ReadText(path).find("the other copy"), std::string::npos);
}

TEST_F(OpenDocumentTest, AReadOnlyDocumentIsSavedAs) {
    const fs::path path = folder / "Locked.krm";
    WriteOneSymbolDocument(path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    // The process may still write a file without write permission bits, as the root user can; the
    // read-only case then cannot be shown.
    if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "the user may write any file";
    ASSERT_TRUE(document.Open(path));
    EXPECT_EQ(document.Title(), "WinKINO-RAX - Locked.krm [Read Only]");
    // A read-only file cannot be written back, so even a named document asks for a path.
    EXPECT_TRUE(document.SaveAsksForPath());
    ASSERT_TRUE(document.Save(Choose(folder / "Copy.krm")));
    EXPECT_EQ(document.Title(), "WinKINO-RAX - Copy.krm");
    EXPECT_FALSE(document.ReadOnly());
}

TEST_F(OpenDocumentTest, RecoveredAutosaveIsUnnamedAndModified) {
    WriteOneSymbolDocument(document.AutosavePath());
    ui.script = {Answer::Yes};
    // The recovery question is answered Yes from the script; the recovered work is loaded but
    // keeps no file name.
    document.StartUp(std::nullopt);
    ASSERT_EQ(ui.questions, std::vector<std::string>{messages::AutosaveFound});
    EXPECT_EQ(Names(), std::vector<std::string>{"A"});
    EXPECT_EQ(document.Title(), "WinKINO-RAX");
    EXPECT_EQ(layer().Name, "Layer 1");
    EXPECT_TRUE(document.Modified());
    EXPECT_TRUE(document.SaveAsksForPath());
    // Kept until the work is stored elsewhere, so that another crash can recover it.
    EXPECT_TRUE(AutosaveExists());

    // Closing asks about "a new reaction scheme document"; Yes saves under a chosen name.
    ui.script = {Answer::Yes};
    // Yes with a chosen path saves the recovered work, after which the autosave copy is deleted.
    EXPECT_TRUE(document.QueryClose(Choose(folder / "Recovered.krm")));
    EXPECT_EQ(ui.questions.back(),
              "\r\nDo you want to save changes made to a new reaction scheme document ?\t");
    EXPECT_EQ(document.Path(), folder / "Recovered.krm");
    EXPECT_FALSE(AutosaveExists());
}

TEST_F(OpenDocumentTest, StartUpWithoutRecovery) {
    struct Case {
        const char* name;
        bool autosave;
        std::optional<std::string> argument;
        std::vector<std::string> errors;
        std::vector<std::string> names;
    };
    // Only the first case writes an autosave, which Cancel declines; the argument cases read
    // "Doc.KRM", upper-case extension included, or refuse "model.xml" with one error.
    const std::vector<Case> cases = {
        {"declined autosave", true, std::nullopt, {}, {}},
        {"document argument", false, "Doc.KRM", {}, {"A"}},
        {"other argument", false, "model.xml", {messages::NotADocument}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.errors.clear();
        if (c.autosave) WriteOneSymbolDocument(document.AutosavePath());
        WriteOneSymbolDocument(folder / "Doc.KRM");
        ui.script = {Answer::Cancel};
        document.StartUp(c.argument ? std::optional<fs::path>(folder / *c.argument) : std::nullopt);
        // In every case no autosave is left: the declined one is deleted and the others never had
        // one.
        EXPECT_FALSE(AutosaveExists());
        EXPECT_EQ(ui.errors, c.errors);
        EXPECT_EQ(Names(), c.names);
        ASSERT_EQ(scheme.Layers.size(), 1u);
        EXPECT_FALSE(document.Modified());
        // Only an opened document names its single layer after the stem; otherwise the new scheme
        // keeps "Layer 1".
        EXPECT_EQ(layer().Name, c.argument == "Doc.KRM" ? "Doc" : "Layer 1");
    }
}

TEST_F(OpenDocumentTest, AskingToSaveChanges) {
    // An unmodified document needs no question and lets the caller go on.
    EXPECT_TRUE(document.AskToSaveChanges(Cancelled())); // nothing to save, no question
    EXPECT_TRUE(ui.questions.empty());

    Place(100, 100);
    // One answer per call, in order: Cancel stops, No goes on unsaved, and Yes with a cancelled
    // chooser stops because nothing was saved.
    ui.script = {Answer::Cancel, Answer::No, Answer::Yes};
    EXPECT_FALSE(document.AskToSaveChanges(Cancelled()));
    EXPECT_TRUE(document.AskToSaveChanges(Cancelled()));
    EXPECT_FALSE(document.AskToSaveChanges(Cancelled())); // Yes, but no file chosen
    // An unnamed document is asked about under an empty name.
    EXPECT_EQ(ui.questions.front(), messages::SaveChangesQuestion(""));

    ASSERT_TRUE(document.SaveAs(folder / "Named.krm"));
    document.Edits.SymbolList = true; // another window's changes count too
    ui.script = {Answer::Yes};
    // Named now, so Yes saves to Named.krm without calling the chooser.
    EXPECT_TRUE(document.AskToSaveChanges(Cancelled()));
    EXPECT_EQ(ui.questions.back(), "\r\nDo you want to save changes made to 'Named.krm' ?\t");
    EXPECT_FALSE(document.NeedsSaving());
}

TEST_F(OpenDocumentTest, AutosaveKeepsTheUnsavedState) {
    // Nothing is modified, so no autosave file is written.
    EXPECT_FALSE(document.Autosave()); // nothing to save
    EXPECT_FALSE(AutosaveExists());
    Place(100, 100);
    ASSERT_TRUE(document.SaveAs(folder / "a.krm"));
    document.Edits.Comments = true;
    // Only an edit flag is set, yet the autosave is written; the path stays a.krm and the work
    // still needs saving.
    EXPECT_TRUE(document.Autosave());
    EXPECT_TRUE(AutosaveExists());
    EXPECT_EQ(document.Path(), folder / "a.krm");
    EXPECT_TRUE(document.NeedsSaving());

    // A failed save keeps the autosave copy and the unsaved state.
    EXPECT_FALSE(document.SaveAs(folder / "missing" / "b.krm"));
    EXPECT_EQ(ui.errors, std::vector<std::string>{messages::SaveDocumentFailed});
    EXPECT_TRUE(AutosaveExists());
    EXPECT_TRUE(document.NeedsSaving());

    // A cancelled close keeps it as well; a close after "No" deletes it.
    ui.script = {Answer::Cancel, Answer::No};
    EXPECT_FALSE(document.QueryClose(Cancelled()));
    EXPECT_TRUE(AutosaveExists());
    EXPECT_TRUE(document.QueryClose(Cancelled()));
    EXPECT_FALSE(AutosaveExists());

    // After the system announced a log-off the file survives the close.
    EXPECT_TRUE(document.Autosave());
    // Once a session end is announced, a close answered No keeps the autosave so the work can be
    // recovered later.
    document.SessionEnding();
    ui.script = {Answer::No};
    EXPECT_TRUE(document.QueryClose(Cancelled()));
    EXPECT_TRUE(AutosaveExists());
}

TEST_F(OpenDocumentTest, AFailedOpenLeavesANewSchemeWithOneLayer) {
    Place(100, 100);
    // Only an opening tag, so reading fails.
    WriteText(folder / "Broken.krm", "<WinKINO-RAX_Document>");
    EXPECT_FALSE(document.Open(folder / "Broken.krm"));
    EXPECT_EQ(ui.errors, std::vector<std::string>{messages::LoadDocumentFailed});
    EXPECT_TRUE(document.Path().empty());
    EXPECT_EQ(document.Title(), "WinKINO-RAX");
    ASSERT_EQ(scheme.Layers.size(), 1u);
    EXPECT_TRUE(Names().empty());
    // The layer counter restarts after the failed open, so the next layer is "Layer 2".
    EXPECT_EQ(document.CreateLayer().Name, "Layer 2");
}

TEST_F(OpenDocumentTest, RenamingALayer) {
    document.CreateLayer();
    struct Case {
        std::string name;
        TLayerRename result;
        std::string error;
    };
    // The limit is 30 characters: 31 are refused and 30 accepted; "Layer 1" belongs to layer 0,
    // and a layer's own name counts as unchanged.
    const std::vector<Case> cases = {
        {"", TLayerRename::Blank, messages::BlankLayerName},
        {"   ", TLayerRename::Blank, messages::BlankLayerName},
        {std::string(31, 'a'), TLayerRename::TooLong, messages::LayerNameTooLong},
        {"Layer 1", TLayerRename::Taken, "\r\nLayer 1 has already existed.\t"},
        {"Layer 2", TLayerRename::Unchanged, ""},
        {std::string(30, 'a'), TLayerRename::Renamed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.errors.clear();
        // A fresh placement each round gives undo history, so the check below shows which results
        // clear it.
        Place(100, 100, 1);
        EXPECT_EQ(document.RenameLayer(layer(1), c.name), c.result);
        EXPECT_EQ(ui.errors,
                  c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
        // Only a rename clears the history.
        EXPECT_EQ(document.CanUndo(), c.result != TLayerRename::Renamed);
    }
    EXPECT_EQ(layer(1).Name, std::string(30, 'a'));
    // Printable punctuation and a control character pass the key filter; ':', '*' and NUL are
    // refused.
    EXPECT_TRUE(IsLayerNameKey('@') && IsLayerNameKey('"') && IsLayerNameKey('\x16'));
    EXPECT_FALSE(IsLayerNameKey(':') || IsLayerNameKey('*') || IsLayerNameKey('\0'));
}

TEST_F(OpenDocumentTest, DeletingLayers) {
    document.CreateLayer();
    Place(100, 100, 1);
    ui.script = {Answer::Cancel};
    // The question names the layer; Cancel keeps both layers and the undo history.
    EXPECT_FALSE(document.DeleteLayer(layer(1)));
    EXPECT_EQ(ui.questions.back(), "\r\nAre you sure delete the layer named [Layer 2] ?\t");
    EXPECT_EQ(scheme.Layers.size(), 2u);
    EXPECT_TRUE(document.CanUndo());

    // The script is empty now, so both deletions get the fallback Yes.
    EXPECT_TRUE(document.DeleteLayer(layer(1)));
    EXPECT_TRUE(document.DeleteLayer(layer(0)));
    ASSERT_EQ(scheme.Layers.size(), 1u); // a fresh layer when none is left
    // The counter is not reset by deletion, so the replacement for the last layer is "Layer 3".
    EXPECT_EQ(layer().Name, "Layer 3");
    EXPECT_FALSE(document.CanUndo());
    EXPECT_TRUE(document.Modified());

    // A layer dropped at another position: history cleared, order changed.
    document.CreateLayer();
    Place(100, 100, 0);
    // Layer 4 was created at index 1 and moves to the front; the placement just before ensures
    // there was history to clear.
    document.MoveLayer(1, 0);
    EXPECT_EQ(layer(0).Name, "Layer 4");
    EXPECT_FALSE(document.CanUndo());
}

TEST_F(OpenDocumentTest, NewLayersSkipNamesThatAReadDocumentHolds) {
    TReactionScheme other;
    other.AddLayer("Layer 2");
    other.AddLayer("Layer 1");
    AddReactant(*other.Layers[0], "Reactant", "A", 10, 10);
    ASSERT_TRUE(WriteDocument(other, DocumentDefaultNumericalSettings(), folder / "two.krm", ui));
    ASSERT_TRUE(document.Open(folder / "two.krm"));
    // The read file holds "Layer 2" and "Layer 1", so a new layer must skip both.
    EXPECT_EQ(document.CreateLayer().Name, "Layer 3");
}

TEST_F(OpenDocumentTest, ResultsStayValidWhileTheUnknownCountIsUnchanged) {
    TReactant& a = AddReactant(layer(), "Reactant", "A", 10, 10);
    AddShortcut(scheme, layer(), "A", 100, 10);
    // No results have been produced yet.
    EXPECT_FALSE(document.ResultsValid());
    document.ResultsProduced();
    EXPECT_TRUE(document.ResultsValid());

    a.LocalParameters[0].Value = "unknown";
    // Counts 1 although the shortcut shows A's value: only the reactant's own value is counted.
    EXPECT_EQ(CountUnknownValues(scheme), 1); // the shortcut's mirrored value does not count
    EXPECT_FALSE(document.ResultsValid());
    scheme.GlobalParameters[0].Value = "unknown";
    // Producing results records the count 2, so results stay valid while it is unchanged.
    document.ResultsProduced();
    EXPECT_EQ(CountUnknownValues(scheme), 2);
    EXPECT_TRUE(document.ResultsValid());

    document.New();
    EXPECT_FALSE(document.ResultsValid());
}

TEST_F(OpenDocumentTest, ResetBringsBackANewScheme) {
    Place(100, 100);
    ASSERT_TRUE(document.SaveAs(folder / "a.krm"));
    numerical.Method = "Euler";
    scheme.Flags.SymbolHintChecked = false;
    int resets = 0;
    document.SchemeReset = [&] { ++resets; };
    document.CreateLayer();
    // Resets everything set above: the callback runs once, the numerical settings and flag return
    // to their defaults and the layer counter goes back to 1 though a second layer was made.
    document.New();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(document.Title(), "WinKINO-RAX");
    EXPECT_TRUE(document.Path().empty());
    EXPECT_FALSE(document.Modified() || document.ReadOnly() || document.CanUndo());
    EXPECT_EQ(numerical, TNumericalSettings{});
    EXPECT_TRUE(scheme.Flags.SymbolHintChecked);
    EXPECT_EQ(document.LayerCounter(), 1);
    ASSERT_EQ(scheme.Layers.size(), 1u);
    EXPECT_EQ(layer().Name, "Layer 1");
}

TEST_F(OpenDocumentTest, MergeClearsTheHistoryAndMarksModified) {
    WriteOneSymbolDocument(folder / "Part.krm");
    Place(100, 100);
    ui.script = {Answer::Cancel};
    // Cancel declines the merge question; the merge below is called directly.
    EXPECT_FALSE(document.AskMerge());
    EXPECT_EQ(ui.questions.back(), messages::MergeQuestion);
    ASSERT_TRUE(document.Merge(folder / "Part.krm"));
    EXPECT_FALSE(document.CanUndo());
    EXPECT_TRUE(document.Modified());
    ASSERT_EQ(scheme.Layers.size(), 2u);
    // The merged layer's name "Layer 1" is taken, so it gets an apostrophe.
    EXPECT_EQ(layer(1).Name, "Layer 1'");
}

TEST_F(OpenDocumentTest, DroppedFiles) {
    // The extension decides, in any case; only an unknown type reports an error.
    EXPECT_EQ(document.ClassifyDroppedFile("a/Model.XML"), TDroppedFile::SBML);
    EXPECT_EQ(document.ClassifyDroppedFile("a/Scheme.krm"), TDroppedFile::Document);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(document.ClassifyDroppedFile("a/notes.txt"), TDroppedFile::Unknown);
    EXPECT_EQ(ui.errors, std::vector<std::string>{messages::NotADocumentOrSBML});
}

} // namespace
} // namespace kr::test
