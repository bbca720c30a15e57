/*
 * Tests for TOptions, which at construction reads the settings file in the configuration folder,
 * finds or checks a compiler, checks the library files and the Documents folder, corrects unusable
 * values, and writes the file back when it goes away. The fixture points every folder and the
 * compiler search into a TempFolder, with an empty search path so that no compiler is found unless
 * a test adds one. RecordingInteraction collects the messages shown to the user. Each test starts
 * the program once or more by building a TOptions, then checks its fields, its Ini() text and the
 * file on disk. Unknown sections and keys, and the spelling of names already in the file, are kept
 * across starts.
 */
#include "settings/Options.h"

#include "TempFolder.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::TempFolder;
using testing_support::WriteScript;
using testing_support::WriteText;

// The one message shown when compiled models cannot be used; tests compare the recorded messages
// with it exactly.
const std::string kCompilerMessage =
    "\r\nWinKINO-RAX cannot find 'The Embarcadero BCC32C C++ Compiler'.\t\r\n"
    "Numerical calculations can be performed by using an internal interpreter.\t\r\n"
    "The compiler can be downloaded and configured in 'Edit -> Options' menu.\t";

class OptionsTest : public testing::Test {
protected:
    // The fixture's include and lib folders exist, so only the lack of a compiler program keeps
    // compiling off; "emptybin" as the whole search path offers no program.
    OptionsTest() {
        folders.configuration = temp / "config" / "kinorax";
        folders.documents = temp / "Documents";
        fs::create_directories(folders.documents);
        fs::create_directories(temp / "include");
        fs::create_directories(temp / "lib");
        fs::create_directories(temp / "emptybin");
        search.searchPath = (temp / "emptybin").string();
        search.includeFolder = temp / "include";
        search.libraryFolder = temp / "lib";
    }

    fs::path SettingsFile() const { return folders.configuration / "KINORAX2.ini"; }
    std::string Library(const std::string& file) const {
        return (folders.documents / "WinKINO-RAX" / file).string();
    }
    // One program run: start, let the test act, end (which writes the file).
    std::vector<std::string> Start() {
        RecordingInteraction interaction;
        TOptions options(folders, interaction, search);
        return interaction.informations;
    }

    TempFolder temp;
    Folders folders;
    TCompilerSearch search;
};

TEST_F(OptionsTest, FirstStartWithoutCompilerInformsOnceAndStoresDefaults) {
    // A first start with no settings file and no compiler shows the message once and writes every
    // default, in this section order, with library paths under the program's folder in Documents.
    EXPECT_EQ(Start(), std::vector<std::string>{kCompilerMessage});
    const std::string expected =
        "[Compiler]\nUseCompiler=0\nBCCBinFile=\nBCCIncPath=\nBCCLibPath=\n"
        "\n[Library]\nReactionStep=" +
        Library("ReactionStepLibrary.krm") +
        "\nAlgebraicEquation=" + Library("AlgebraicEquationLibrary.krm") +
        "\nEvent=" + Library("EventLibrary.krm") +
        "\n"
        "\n[Grid]\nVisible=0\nSnap=0\nSpacing=10\n"
        "\n[Tab]\nWidth=150\n"
        "\n[AutoSave]\nInterval=5\n"
        "\n[Gear]\nMethod=Gear\nMaxStepSize=0.1\nConvergence=1E-5\n"
        "ExactOutputTimes=0\nStepping=located\n"
        "\n[Rand]\nUseRandSeed=0\nRandSeed=0\n"
        "\n[SBML]\nParameters=Incorporate\n";
    EXPECT_EQ(ReadText(SettingsFile()), expected);
    // The program's folder in Documents is created at start.
    EXPECT_TRUE(fs::is_directory(folders.documents / "WinKINO-RAX"));

    // The second start reads UseCompiler=0 from the file, so it shows nothing and leaves the file
    // byte for byte the same.
    EXPECT_TRUE(Start().empty());
    EXPECT_EQ(ReadText(SettingsFile()), expected);
}

TEST_F(OptionsTest, FindsFirstCompilerOnSearchPath) {
    WriteScript(temp / "a" / "cc", false);     // not executable
    fs::create_directories(temp / "b" / "cc"); // a folder, not a program
    WriteScript(temp / "b" / "gcc", true);
    WriteScript(temp / "c" / "cc", true);
    WriteScript(temp / "relative" / "cc", true); // reachable only through a relative entry
    // The path holds a relative entry, an empty entry, then a, b and c. The relative and empty
    // entries are skipped, a's cc is not executable and b's cc is a folder. b also holds an
    // executable gcc, but cc is preferred, so the choice is c/cc.
    search.searchPath = fs::relative(temp / "relative").string() + "::" + (temp / "a").string() +
                        ":" + (temp / "b").string() + ":" + (temp / "c").string();
    RecordingInteraction interaction;
    TOptions options(folders, interaction, search);

    EXPECT_TRUE(interaction.informations.empty());
    EXPECT_TRUE(options.UseCompiler);
    std::string cc = (temp / "c" / "cc").string();
    EXPECT_EQ(options.BCCBinFile, cc); // "cc" is preferred to "gcc" wherever it lies
    // The include and lib folders come from the search settings, not from the compiler's location.
    EXPECT_EQ(options.BCCIncPath, (temp / "include").string());
    EXPECT_EQ(options.BCCLibPath, (temp / "lib").string());
    EXPECT_EQ(
        options.CompileArguments("SDE.c", "SDE.so"),
        (std::vector<std::string>{cc, "-O2", "-shared", "-fPIC", "-o", "SDE.so", "SDE.c", "-lm"}));
    // The found compiler is stored in the settings at once.
    EXPECT_EQ(options.Ini().ReadString("Compiler", "BCCBinFile", ""), cc);
}

// A program on the path is not enough: without the include folder the compiler is not taken, and
// the start shows the usual message.
TEST_F(OptionsTest, CompilerWithoutIncludeFolderIsNotTaken) {
    WriteScript(temp / "bin" / "tcc", true);
    search.searchPath = (temp / "bin").string();
    search.includeFolder = temp / "no-include";
    EXPECT_EQ(Start(), std::vector<std::string>{kCompilerMessage});
}

// One stored-compiler case: the BCCBinFile text, how it becomes a path, and whether a start should
// keep it.
struct StoredCompilerCase {
    const char* name;
    const char* bin;
    enum { AsIs, InTestFolder, RelativeToWorkingFolder } where;
    bool valid;
};

class StoredCompilerTest : public OptionsTest,
                           public testing::WithParamInterface<StoredCompilerCase> {};

TEST_P(StoredCompilerTest, IsCheckedAtEveryStart) {
    WriteScript(temp / "bin" / "cc", true);
    std::string bin = GetParam().bin;
    // AsIs stores the text unchanged; the other two put it under the test folder first.
    if (GetParam().where != StoredCompilerCase::AsIs) bin = (temp / bin).string();
    // An existing program named relative to the working folder still does not count.
    if (GetParam().where == StoredCompilerCase::RelativeToWorkingFolder)
        bin = fs::relative(bin).string();
    // UseCompiler=1 and valid include and lib paths are stored, so only BCCBinFile decides the
    // case.
    WriteText(SettingsFile(), "[Compiler]\nUseCompiler=1\nBCCBinFile=" + bin +
                                  "\nBCCIncPath=" + (temp / "include").string() +
                                  "\nBCCLibPath=" + (temp / "lib").string() + "\n");
    RecordingInteraction interaction;
    TOptions options(folders, interaction, search);
    if (GetParam().valid) {
        EXPECT_TRUE(interaction.informations.empty());
        EXPECT_TRUE(options.UseCompiler);
        EXPECT_EQ(options.BCCBinFile, bin);
    } else {
        EXPECT_EQ(interaction.informations, std::vector<std::string>{kCompilerMessage});
        EXPECT_FALSE(options.UseCompiler);
        EXPECT_EQ(options.BCCBinFile, "");
        EXPECT_EQ(options.BCCLibPath, "");
        EXPECT_EQ(options.Ini().ReadString("Compiler", "BCCIncPath", "x"), "");
        EXPECT_FALSE(options.Ini().ReadBool("Compiler", "UseCompiler", true));
    }
}

// Deleted, Folder and Relative fail on a missing file, a directory and a relative path;
// NeverConfigured stores a bare word. The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredCompilerTest,
    testing::Values(
        StoredCompilerCase{"Present", "bin/cc", StoredCompilerCase::InTestFolder, true},
        StoredCompilerCase{"Deleted", "gone/cc", StoredCompilerCase::InTestFolder, false},
        StoredCompilerCase{"Folder", "bin", StoredCompilerCase::InTestFolder, false},
        StoredCompilerCase{"Relative", "bin/cc", StoredCompilerCase::RelativeToWorkingFolder,
                           false},
        StoredCompilerCase{"NeverConfigured", "First", StoredCompilerCase::AsIs, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsTest, LibraryInDeletedFolderFallsBackToDocuments) {
    fs::create_directories(temp / "kept");
    std::string kept = (temp / "kept" / "MyEvents.krm").string(); // file itself need not exist
    // ReactionStep lies in a folder that does not exist, Event's folder exists, and
    // AlgebraicEquation has no key at all.
    WriteText(SettingsFile(), "[Compiler]\nUseCompiler=0\nBCCBinFile=\nBCCIncPath=\nBCCLibPath=\n"
                              "[Library]\nReactionStep=" +
                                  (temp / "deleted" / "Mine.krm").string() + "\nEvent=" + kept +
                                  "\n");
    RecordingInteraction interaction;
    TOptions options(folders, interaction, search);

    // Only ReactionStep produces a message, naming its missing folder; the absent
    // AlgebraicEquation key takes the default without one.
    EXPECT_EQ(interaction.informations,
              std::vector<std::string>{"\r\nWinKINO-RAX cannot find the folder '" +
                                       (temp / "deleted").string() +
                                       "' !!\t\r\nThe Definition file of Reaction Step Library "
                                       "is used default file.\t"});
    EXPECT_EQ(options.LibraryPath(TLibraryKind::ReactionStep), Library("ReactionStepLibrary.krm"));
    EXPECT_EQ(options.LibraryPath(TLibraryKind::AlgebraicEquation),
              Library("AlgebraicEquationLibrary.krm"));
    EXPECT_EQ(options.LibraryPath(TLibraryKind::Event), kept);
    // The default path that replaced the unusable one is written back to the settings.
    EXPECT_EQ(options.Ini().ReadString("Library", "ReactionStep", ""),
              Library("ReactionStepLibrary.krm"));
}

TEST_F(OptionsTest, MissingDocumentsFolderStopsStartUp) {
    // In each case the constructor throws Error with the short text, after showing the longer
    // message to the user.
    struct Case {
        fs::path documents;
        std::string message, error;
    } cases[] = {
        {"", "\r\nThe Documents folder is not found !\t\r\nApplication will terminate.\t",
         "Documents folder is not found."},
        {temp / "not-there",
         "\r\nThe Documents folder is not found !\t\r\nApplication will terminate.\t",
         "Documents folder is not found."},
        {temp / "blocked",
         "\r\nWinKINO-RAX folder cannot make in the Documents folder !\t\r\nApplication will "
         "terminate.\t",
         "WinKINO-RAX folder cannot make in the Documents folder."},
    };
    // A regular file takes the name of the program's folder, so that folder cannot be created
    // under "blocked".
    WriteText(temp / "blocked" / "WinKINO-RAX", "a file where the folder should be");
    for (const Case& c : cases) {
        folders.documents = c.documents;
        RecordingInteraction interaction;
        try {
            TOptions options(folders, interaction, search);
            ADD_FAILURE() << "no error for " << c.documents;
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        // ASSERT stops the case before back() is called on an empty list.
        ASSERT_FALSE(interaction.informations.empty());
        EXPECT_EQ(interaction.informations.back(), c.message);
    }
}

TEST_F(OptionsTest, BadOrOutOfRangeValuesFallBack) {
    // Names are in mixed case on purpose; they must still be found and their spelling kept on
    // write.
    WriteText(SettingsFile(), "[grid]\nVISIBLE=1\nsnap=yes\nSpacing=0\n"
                              "[Tab]\nWidth=x\n"
                              "[AutoSave]\nInterval=100000\n"
                              "[GEAR]\nmethod=runge-kutta\nMaxStepSize=abc\nConvergence=1E-9\n"
                              "ExactOutputTimes=1\n"
                              "[Rand]\nUseRandSeed=1\nRandSeed=5000\n"
                              "[SBML]\nParameters=Everything\n");
    RecordingInteraction interaction;
    TOptions options(folders, interaction, search);
    // Visible=1 is read as is; "yes" is not a bool, so Snap takes false; Spacing 0 is raised to 5;
    // Width "x" gives 150; Interval 100000 is lowered to 30, which AutoSaveMilliseconds turns into
    // 30 * 60000 = 1800000.
    EXPECT_TRUE(options.GridVisible);
    EXPECT_FALSE(options.GridSnap);
    EXPECT_EQ(options.GridSpacing, 5);
    EXPECT_EQ(options.TabWidth, 150);
    EXPECT_EQ(options.AutoSaveInterval, 30);
    EXPECT_EQ(options.AutoSaveMilliseconds(), 30 * 60000);
    // Numerical values inside the limits every source is held to are kept as they are (a
    // value that does not parse reads as its default).
    EXPECT_EQ(options.Numerical, (TNumericalSettings{"Runge-Kutta", 0.1, 1E-9, true, 5000}));
    // No message about an unusable value may appear, since no numerical value lay outside the
    // limits.
    for (const std::string& message : interaction.informations)
        EXPECT_EQ(message.find("unusable value"), std::string::npos) << message;
    EXPECT_TRUE(options.ExactOutputTimes);
    // "Everything" is not accepted, so the value falls back to "Incorporate".
    EXPECT_EQ(options.SBMLParameters, "Incorporate");
    // Corrected values are written back under the names the file already used.
    EXPECT_EQ(options.Ini().Value("Grid", "Spacing"), "5");
    // The [GEAR] header and the "method" key keep their spelling, the method value is written in
    // its standard form, and the unparsable MaxStepSize is replaced in place.
    EXPECT_NE(options.Ini().Text().find("[GEAR]\nmethod=Runge-Kutta\nMaxStepSize=0.1\n"
                                        "Convergence=1E-9\nExactOutputTimes=1\n"),
              std::string::npos);
}

// The size limit of the compiled-model cache is read, held to its range and never written.
TEST_F(OptionsTest, CacheSizeIsReadAndHeldToItsRange) {
    const struct {
        const char* text;
        int mib;
    } cases[] = {{"", 256}, {"CacheSize=64\n", 64}, {"CacheSize=-5\n", 0}, {"CacheSize=x\n", 256}};
    for (const auto& c : cases) {
        WriteText(SettingsFile(), std::string("[Compiler]\n") + c.text);
        RecordingInteraction interaction;
        TOptions options(folders, interaction, search);
        EXPECT_EQ(options.CompiledModelCacheMiB, c.mib) << c.text;
        // The key is in the text exactly when the file had it: the default is never added, and an
        // existing line is never removed.
        EXPECT_EQ(options.Ini().Text().find("CacheSize") == std::string::npos, *c.text == 0);
    }
}

// Values outside the limits are not clamped unseen: the one check names the value, and the
// defaults are used and written back.
TEST_F(OptionsTest, NumericalValuesOutsideTheLimitsAreNamedAndReplacedByTheDefaults) {
    const struct {
        const char* lines;
        const char* message;
    } cases[] = {
        {"[Gear]\nConvergence=2\n", "Convergence is 2; it must be a number from 1E-15 to 1."},
        {"[Gear]\nMaxStepSize=-1\n", "MaxStepSize is -1; it must be a number of at least 1E-12."},
        {"[Gear]\nMethod=Simpson\n",
         "Method is \"Simpson\"; it must be Gear, Runge-Kutta or Euler."},
        {"[Rand]\nUseRandSeed=1\nRandSeed=-5\n",
         "RandSeed is -5; it must be a number from 0 to 2147483647."},
    };
    for (const auto& c : cases) {
        // Each file holds one bad value, yet the whole numerical set falls back to the defaults,
        // not only that value.
        WriteText(SettingsFile(), c.lines);
        RecordingInteraction interaction;
        TOptions options(folders, interaction, search);
        TNumericalSettings defaults;
        defaults.Convergence = DefaultConvergence;
        EXPECT_EQ(options.Numerical, defaults) << c.lines;
        ASSERT_FALSE(interaction.informations.empty()) << c.lines;
        EXPECT_NE(interaction.informations.back().find(c.message), std::string::npos)
            << interaction.informations.back();
        // Both Gear and Rand are written back with defaults, even when the bad value lay in only
        // one of them.
        EXPECT_EQ(options.Ini().ReadString("Gear", "Convergence", ""), "1E-5");
        EXPECT_EQ(options.Ini().ReadString("Rand", "RandSeed", ""), "0");
    }
}

TEST_F(OptionsTest, ResetOfNumericalValuesWritesGearAndRand) {
    WriteText(SettingsFile(), "[Gear]\nMethod=Euler\nMaxStepSize=0.5\nTuning=3\n"
                              "[Rand]\nUseRandSeed=1\nRandSeed=42\n");
    {
        RecordingInteraction interaction;
        TOptions options(folders, interaction, search);
        // Convergence is missing from the file, so it takes DefaultConvergence.
        EXPECT_EQ(options.Numerical,
                  (TNumericalSettings{"Euler", 0.5, DefaultConvergence, true, 42}));
        options.Numerical = {"Runge-Kutta", 0.001, 0.002, true, 7}; // a document's own values
        // Reset drops the values that were set and returns to the defaults, which the end of the
        // block writes.
        options.ResetNumericalValues();
        EXPECT_EQ(options.Numerical, TNumericalSettings{});
    }
    std::string text = ReadText(SettingsFile());
    // Known keys are rewritten in place, the unknown Tuning stays where it was, and Convergence,
    // absent before, is added at the end of the section.
    EXPECT_NE(text.find("[Gear]\nMethod=Gear\nMaxStepSize=0.1\nTuning=3\nConvergence=1E-5\n"),
              std::string::npos);
    EXPECT_NE(text.find("[Rand]\nUseRandSeed=0\nRandSeed=0\n"), std::string::npos);
}

// "Ok" of the options dialog: the chosen executable's folders are "include" and "lib"
// beside its folder; a compiler that is missing or incomplete turns compiled models off.
TEST_F(OptionsTest, ChosenCompilerIsCheckedWithItsFolders) {
    // The first start writes the defaults file, so the TOptions built next reads an existing file;
    // its messages are discarded.
    Start();
    RecordingInteraction interaction;
    TOptions options(folders, interaction, search);
    const fs::path root = temp / "tools";
    fs::create_directories(root / "bin");
    WriteScript(root / "bin" / "cc", true);
    WriteScript(root / "bin" / "notexec", false);

    struct Case {
        fs::path executable;
        bool withFolders;
        bool accepted;
    };
    // Include and lib are looked up beside the executable's folder: for root/bin/cc they are
    // root/include and root/lib.
    const Case cases[] = {
        {root / "bin" / "cc", false, false},     // no include and lib beside bin
        {root / "bin" / "cc", true, true},       // a complete installation
        {root / "bin" / "notexec", true, false}, // not executable
        {root / "bin" / "missing", true, false}, // no such file
        {"", true, false},                       // nothing chosen
    };
    for (const Case& c : cases) {
        // Both folders are removed before every case, so one case's folders do not carry over into
        // the next.
        fs::remove_all(root / "include");
        fs::remove_all(root / "lib");
        if (c.withFolders) {
            fs::create_directories(root / "include");
            fs::create_directories(root / "lib");
        }
        EXPECT_EQ(options.ChooseCompiler(true, c.executable.string()), c.accepted) << c.executable;
        EXPECT_EQ(options.UseCompiler, c.accepted);
        EXPECT_EQ(options.BCCBinFile, c.accepted ? c.executable.string() : "");
        EXPECT_EQ(options.BCCIncPath, c.accepted ? (root / "include").string() : "");
        EXPECT_EQ(options.BCCLibPath, c.accepted ? (root / "lib").string() : "");
        // The fallback is the opposite of the expected answer, so the check passes only if the key
        // was written.
        EXPECT_EQ(options.Ini().ReadBool("Compiler", "UseCompiler", !c.accepted), c.accepted);
    }

    // An unchecked box only switches compiled models off; the paths stay for next time.
    ASSERT_TRUE(options.ChooseCompiler(true, (root / "bin" / "cc").string()));
    // An unchecked box is accepted with any path, even an empty one.
    EXPECT_TRUE(options.ChooseCompiler(false, ""));
    EXPECT_FALSE(options.UseCompiler);
    EXPECT_EQ(options.BCCBinFile, (root / "bin" / "cc").string());
    EXPECT_EQ(options.Ini().ReadString("Compiler", "BCCBinFile", ""),
              (root / "bin" / "cc").string());
}

TEST_F(OptionsTest, UnknownEntriesAndWindowPlacementSurviveRestarts) {
    // A comment before any section, an unknown section, and an unknown key in a known section.
    WriteText(SettingsFile(), "; keep me\n[Extra]\nAnswer=42\n[Compiler]\nFlags=-g\n");
    TWindowPlacement stored{2, 1, -1, -1, 100, 50, 900, 650, 2, 780, 560};
    {
        RecordingInteraction interaction;
        TOptions options(folders, interaction, search);
        // The placement is written during the first start and read back during the second.
        options.WriteMainWindowPlacement(stored);
    }
    RecordingInteraction interaction;
    TOptions options(folders, interaction, search);
    EXPECT_EQ(options.Ini().ReadString("Extra", "Answer", ""), "42");
    EXPECT_EQ(options.Ini().ReadString("Compiler", "Flags", ""), "-g");
    EXPECT_EQ(options.Ini().Text().rfind("; keep me\n", 0), 0u);
    // Writing a placement also stores Form/Position as "FORM".
    EXPECT_EQ(options.Ini().ReadString("Form", "Position", ""), "FORM");

    TWindowPlacement current{};
    current.cwidth = 1;
    current.cheight = 2;
    TWindowPlacement restored = options.ReadMainWindowPlacement(current);
    TWindowPlacement expected = stored;
    expected.cwidth = 1; // the client size is written for information, never read
    expected.cheight = 2;
    EXPECT_EQ(restored, expected);
    EXPECT_EQ(restored.RestoredWidth(), 800); // ".width" holds the right edge
    // Each placement field is stored as a "Position." key in Form, found here under other-case
    // names.
    EXPECT_EQ(options.Ini().Value("form", "position.CWIDTH"), "780");

    // Keys that are missing leave the window's own placement alone.
    options.Ini().DeleteKey("Form", "Position.top");
    // Only the top key was deleted, so the read keeps the caller's top of 77.
    current.top = 77;
    EXPECT_EQ(options.ReadMainWindowPlacement(current).top, 77);
}

} // namespace
} // namespace kr
