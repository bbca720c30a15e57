// Loading the standard symbols document and the three libraries at start-up.
#include "DocumentTestSupport.h"

#include "document/Libraries.h"
#include "document/LibraryLegacy.h"
#include "platform/Errors.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

namespace fs = std::filesystem;

// Fixture files come from the libraries folder under the directory named by the build-time
// KR_TEST_DATA macro.
fs::path LibraryData(const std::string& name) {
    return fs::path(KR_TEST_DATA) / "libraries" / name;
}

class LibraryLoad : public ::testing::Test {
protected:
    // Reaction step, algebraic equation and event libraries in this order; the tests rely on it
    // when they index Paths()[0] for reaction steps and Paths()[1] for algebraic equations.
    std::array<fs::path, 3> Paths() const {
        return {folder / "ReactionStepLibrary.krm", folder / "AlgebraicEquationLibrary.krm",
                folder / "EventLibrary.krm"};
    }

    // A fresh folder per test, so no library file exists until a test writes one.
    test::TTempFolder folder;
    RecordingInteraction ui;
    TLibraries libraries;
};

TEST_F(LibraryLoad, MissingLibrariesAreCreatedEmpty) {
    // The legacy path names a file that does not exist, so each library is created empty from
    // scratch.
    libraries.LoadLibraries(Paths(), folder / "KINORAX" / "UserDef.rtl", ui);
    EXPECT_TRUE(ui.errors.empty());
    // A created library is a document with one empty layer named after the library, written with
    // CRLF line ends and two-space indents.
    EXPECT_EQ(test::ReadText(Paths()[0]),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<WinKINO-RAX_Document>\r\n"
              "  <ListOfLayers NumberOfLayers=\"1\">\r\n"
              "    <LayerData LayerID=\"1\" LayerName=\"Reaction Step Library\"/>\r\n"
              "  </ListOfLayers>\r\n"
              "</WinKINO-RAX_Document>\r\n");
    EXPECT_NE(test::ReadText(Paths()[1]).find("LayerName=\"Algebraic Equation Library\""),
              std::string::npos);
    EXPECT_NE(test::ReadText(Paths()[2]).find("LayerName=\"Event Library\""), std::string::npos);
    for (EquationKind library :
         {EquationKind::ReactionStep, EquationKind::AlgebraicEquation, EquationKind::Event}) {
        EXPECT_TRUE(libraries.IsLoaded(library));
        EXPECT_TRUE(libraries.DefinitionNames(library).empty());
    }
}

TEST_F(LibraryLoad, ExistingLibraryIsReadNotReplaced) {
    const std::string stored = test::ReadText(LibraryData("ReactionStepLibrary.krm"));
    test::WriteText(Paths()[0], stored);
    // An empty legacy path means no legacy conversion is tried.
    libraries.LoadLibraries(Paths(), {}, ui);
    // The fixture holds exactly these two definitions, listed in this order.
    EXPECT_EQ(libraries.DefinitionNames(EquationKind::ReactionStep),
              (std::vector<std::string>{"Ordered Bi Bi", "Reversible MM"}));
    EXPECT_TRUE(libraries.Definition(EquationKind::ReactionStep, "Reversible MM"));
    // Lookups are per library: the same name in the event library finds nothing.
    EXPECT_FALSE(libraries.Definition(EquationKind::Event, "Reversible MM"));
    // Loading an existing library leaves its bytes untouched.
    EXPECT_EQ(test::ReadText(Paths()[0]), stored);
}

// Libraries of older versions call their layer a network; only those element and attribute
// names change, a definition mentioning "Network" keeps its name and equation.
TEST_F(LibraryLoad, NetworkLibraryIsRewrittenWithLayers) {
    test::WriteText(Paths()[0], test::ReadText(LibraryData("NetworkLibrary.krm")));
    libraries.LoadLibraries(Paths(), {}, ui);
    EXPECT_TRUE(ui.errors.empty());
    const std::string rewritten = test::ReadText(Paths()[0]);
    EXPECT_NE(rewritten.find("<ListOfLayers NumberOfLayers=\"1\">"), std::string::npos);
    EXPECT_NE(rewritten.find("<LayerData LayerID=\"1\" LayerName=\"Reaction Step Library\">"),
              std::string::npos);
    // No NetworkData element remains in the rewritten file.
    EXPECT_EQ(rewritten.find("NetworkData"), std::string::npos);
    pugi::xml_node entry = libraries.Definition(EquationKind::ReactionStep, "Network Flux");
    ASSERT_TRUE(entry);
    EXPECT_STREQ(entry.child("MathematicalEquation").text().get(), "kNetwork * SA");
}

TEST_F(LibraryLoad, LegacyUserDefinitionsBecomeTheReactionStepLibrary) {
    const fs::path legacy = folder / "KINORAX" / "UserDef.rtl";
    // The KINORAX folder is created first so the fixture can be written into it.
    fs::create_directories(legacy.parent_path());
    test::WriteText(legacy, test::ReadText(LibraryData("UserDef.rtl")));
    libraries.LoadLibraries(Paths(), legacy, ui);
    EXPECT_TRUE(ui.errors.empty());

    // Sorted by type; the layer keeps the legacy name.
    EXPECT_EQ(libraries.DefinitionNames(EquationKind::ReactionStep),
              (std::vector<std::string>{"Bi Uni", "Uni Uni"}));
    EXPECT_NE(test::ReadText(Paths()[0]).find("LayerName=\"User Defined Symbols\""),
              std::string::npos);

    // MakeTemplate turns the stored definition node into a symbol; the cast below relies on a
    // reaction step definition giving a TMathematicalEquation.
    std::unique_ptr<TSymbol> symbol =
        libraries.MakeTemplate(libraries.Definition(EquationKind::ReactionStep, "Bi Uni"));
    auto& step = static_cast<TMathematicalEquation&>(*symbol);
    EXPECT_EQ(step.Kind, EquationKind::ReactionStep);
    EXPECT_EQ(step.SymbolName, "BU");
    EXPECT_EQ(step.SymbolSize, 60);
    // The symbol name, size 60, equation, two substrate slots and one UserDefined modifier slot
    // all come from the fields of the legacy line.
    EXPECT_EQ(step.MathematicalEquation, "k1 * SA * SB / (1 + MA)");
    EXPECT_EQ(step.SubstrateSlots.size(), 2u);
    ASSERT_EQ(step.ModifierSlots.size(), 1u);
    EXPECT_EQ(step.ModifierSlots[0].ModifierType, "UserDefined");
    ASSERT_EQ(step.LocalParameters.size(), 1u);
    // The local parameter k1 has value 2.5 and its third field, the allowMinus flag, set to true.
    EXPECT_EQ(step.LocalParameters[0], (TKineticVariable{"k1", "2.5", true}));
}

TEST_F(LibraryLoad, UnreadableLegacyFileGivesAnEmptyLibrary) {
    const fs::path legacy = folder / "UserDef.rtl";
    // A line with only six fields cannot be converted: the load reports a single I/O error and
    // still creates the reaction step library empty.
    test::WriteText(legacy, "Uni Uni,UU,0,0,SA,1\r\n");
    libraries.LoadLibraries(Paths(), legacy, ui);
    EXPECT_EQ(ui.errors, std::vector<std::string>{"\r\nFile I/O error.\t"});
    EXPECT_TRUE(libraries.IsLoaded(EquationKind::ReactionStep));
    // The created file matches the text EmptyLibraryText gives for that library.
    EXPECT_EQ(test::ReadText(Paths()[0]), EmptyLibraryText(EquationKind::ReactionStep));
}

// A library that cannot be read is reported and left alone: writing to it would replace
// the user's file with an empty library.
TEST_F(LibraryLoad, UnreadableLibraryRefusesChanges) {
    // An unclosed document that the XML parser cannot read.
    const std::string broken = "<WinKINO-RAX_Document><ListOfLayers>";
    test::WriteText(Paths()[1], broken);
    libraries.LoadLibraries(Paths(), {}, ui);
    ASSERT_EQ(ui.errors.size(), 1u);
    // rfind from position 0 tests that the message starts with this prefix, whatever path follows
    // the bracket.
    EXPECT_EQ(ui.errors[0].rfind("\r\nThe algebraic equation library [", 0), 0u);
    // Only the unreadable library is marked not loaded; the other two load normally.
    EXPECT_FALSE(libraries.IsLoaded(EquationKind::AlgebraicEquation));
    EXPECT_TRUE(libraries.IsLoaded(EquationKind::ReactionStep));

    TDefinitionFields fields = NewDefinitionFields(EquationKind::AlgebraicEquation);
    fields.Name = "Rule";
    // Both storing and removing throw Error for an unloaded library, and the broken file keeps its
    // bytes.
    EXPECT_THROW(libraries.StoreDefinition(fields, {}), Error);
    EXPECT_THROW(libraries.RemoveDefinition(EquationKind::AlgebraicEquation, "Rule"), Error);
    EXPECT_EQ(test::ReadText(Paths()[1]), broken);
}

TEST_F(LibraryLoad, MissingStandardSymbolsDocumentIsReported) {
    // The fresh folder holds no standard symbols file, so loading returns false, reports one error
    // and leaves the palette and the symbol set empty.
    EXPECT_FALSE(libraries.LoadStandardSymbols(folder / StandardSymbolsFileName, ui));
    EXPECT_EQ(ui.errors.size(), 1u);
    EXPECT_TRUE(libraries.StandardPaletteTypes().empty());
    EXPECT_FALSE(libraries.InStandardSymbols("Reactant"));
}

TEST(LibraryLegacyFields, QuotedFieldsKeepCommasAndQuotes) {
    // Quoting follows CSV rules: a quoted field may hold commas, a doubled quote inside quotes
    // gives one quote, and two commas in a row give an empty field.
    EXPECT_EQ(SplitLegacyFields(R"(a,"b, c","say ""hi""",,d)"),
              (std::vector<std::string>{"a", "b, c", "say \"hi\"", "", "d"}));
    // An empty line splits into one empty field, not zero fields.
    EXPECT_EQ(SplitLegacyFields(""), std::vector<std::string>{""});
    // An unclosed quote throws Error instead of returning a partial field.
    EXPECT_THROW(SplitLegacyFields(R"(a,"open)"), Error);
}

TEST(LibraryLegacyFields, MaskIsUndoneBeforeSplitting) {
    // Fields 0 to 4 are type, name, 1, 2 and SA; the appended ",1,0" makes field 5 "1" and field 6
    // "0".
    std::string line = "Uni Uni,UU,1,2,SA";
    line.append(",1,0");
    // Each comma starts a new empty field, so fields 7 to 23 stay empty and the ",0" after the
    // loop lands at field 24.
    for (size_t field = 7; field < 24; ++field)
        line += ",";
    line += ",0";
    for (size_t field = 25; field < 52; ++field)
        line += ",";
    line += ",0";
    for (size_t field = 53; field < 71; ++field)
        line += ",";
    // After empty fields 53 to 70, field 71 is "0" and field 72 is "50", the last field.
    line += ",0,50";
    std::string scrambled = line;
    // Every character, the commas included, is XORed with the mask, so the converter can only
    // split the line correctly after undoing the mask with the value it is given.
    for (char& c : scrambled)
        c = static_cast<char>(c ^ 0x5A);
    const std::string document = ConvertLegacyUserDefinitions(scrambled + "\r\n", 0x5A);
    // Field 0 gives SymbolType, field 1 SymbolName, fields 2 and 3 Left and Top, and the last
    // field, 50, SymbolSize.
    EXPECT_NE(document.find("SymbolType=\"Uni Uni\" SymbolID=\"0\" SymbolName=\"UU\" "
                            "SymbolSize=\"50\" Left=\"1\" Top=\"2\""),
              std::string::npos);
}

TEST(LibraryLegacyFields, LegacyFileLiesBesideTheConfigurationFolder) {
    Folders folders;
    folders.configuration = "/home/user/.config/kinorax";
    // The last part of the configuration path is replaced by KINORAX, so the legacy file sits
    // beside that folder, not inside it.
    EXPECT_EQ(LegacyUserDefinitionsPath(folders), "/home/user/.config/KINORAX/UserDef.rtl");
}

} // namespace
} // namespace kr
