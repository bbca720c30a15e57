// Version-1 documents: decoding, conversion into a document and reading it back.
#include "../settings/TempFolder.h"

#include "exchange/Version1Import.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace kr {
namespace {

using testing_support::TempFolder;
using testing_support::WriteText;

// A line of comma-separated fields, quoted where a field holds a comma, blank or quote.
std::string Line(const std::vector<std::string>& fields) {
    // A field is written bare only when it is non-empty and holds no comma, blank or quote. An
    // empty field is quoted as well, giving "" so that it still counts as a field. Inner quotes
    // are doubled.
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        if (i) line += ',';
        if (f.find_first_of(", \"") == std::string::npos && !f.empty()) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f)
            line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
    }
    return line;
}

// Each byte of each line is XORed with the key, while lines end in an unscrambled CR LF, so a
// reader can split lines before decoding them. With key 0 the text passes through unchanged.
std::string Scrambled(const std::vector<std::string>& lines, unsigned char key) {
    std::string text;
    for (const std::string& line : lines) {
        for (char c : line)
            text += static_cast<char>(static_cast<unsigned char>(c) ^ key);
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> Reactant(const std::string& name, const std::string& id,
                                  const std::string& value, const std::string& type = "0") {
    // Nine fields: the record type, the name, two fixed numbers, the initial value, a type code, a
    // fixed 1.0, the id and a trailing 0. In the test below, type code 1 reads back as a Pool
    // reactant and 0 as a Variable.
    return {"Reactant", name, "40", "60", value, type, "1.0", id, "0"};
}

// An equation-defined step with its fields at their fixed places.
std::vector<std::string> Step(const std::string& type, const std::string& name,
                              const std::string& equation, std::vector<std::string> substrates,
                              std::vector<std::string> modifiers,
                              std::vector<std::pair<std::string, std::string>> locals,
                              std::vector<std::string> products, const std::string& size) {
    // Fields sit at fixed offsets, each group preceded by its count: substrates from 6, modifiers
    // from 25, local names from 53 with their values at 62, and products from 72, followed by the
    // size. With one product the vector holds 74 fields and the size lands at 73.
    std::vector<std::string> f(73 + products.size(), "");
    f[0] = type, f[1] = name, f[2] = "100", f[3] = "120", f[4] = equation;
    f[5] = std::to_string(substrates.size());
    for (size_t i = 0; i < substrates.size(); ++i)
        f[6 + i] = substrates[i];
    f[24] = std::to_string(modifiers.size());
    for (size_t i = 0; i < modifiers.size(); ++i)
        f[25 + i] = modifiers[i];
    f[52] = std::to_string(locals.size());
    // A name and its value share the index i, nine places apart, so more than nine locals would
    // spill names into the value fields.
    for (size_t i = 0; i < locals.size(); ++i) {
        f[53 + i] = locals[i].first;
        f[62 + i] = locals[i].second;
    }
    f[71] = std::to_string(products.size());
    for (size_t i = 0; i < products.size(); ++i)
        f[72 + i] = products[i];
    f[72 + products.size()] = size;
    return f;
}

class Version1ImportTest : public testing::Test {
protected:
    RecordingInteraction ui;
    TReactionScheme scheme;

    // The key sets the high bit, so no scrambled byte is a line end.
    void Read(const std::vector<std::string>& lines, unsigned char key = 0xA5) {
        // The converter gets the scrambled text, the layer name and the same key that did the
        // scrambling, and produces document text that the ordinary document reader then loads.
        std::string document = ConvertVersion1Document(Scrambled(lines, key), "Glycolysis", key);
        TDocumentReadResult result = ReadDocumentText(scheme, document, {ui});
        ASSERT_TRUE(result.Ok) << result.Cause << "\n" << document;
        // front() is only streamed when the assertion fails, and then the list is not empty.
        ASSERT_TRUE(ui.errors.empty()) << ui.errors.front() << "\n" << document;
    }
    TSymbol* Find(const std::string& name) { return scheme.FindByName(name); }
};

TEST_F(Version1ImportTest, SchemeWithStepsGlobalsAndDescription) {
    std::vector<std::string> globals = {"GlobalVariable"};
    // Global 2 is written as 0.0 and every other global as i+1 followed by .5, so global 0 is 1.5.
    for (int i = 0; i < 26; ++i)
        globals.push_back(i == 2 ? "0.0" : std::to_string(i + 1) + ".5");
    // The mass-action record names Glucose (id 1) as its substrate and G6P (id 2) as its product,
    // as the checks below confirm.
    Read({Line({"Description", "An old, \"quoted\" model"}), Line(globals),
          Line(Reactant("Glucose", "1", "5")), Line(Reactant("G6P", "2", "0", "1")),
          Line(Reactant("Inhibitor", "3", "0.1")),
          Line({"Mass Action", "Uptake", "10", "20", "0.7", "1", "1", "1", "2"}),
          Line(Step("Competitive Inhibition", "Hexokinase", "V1 * s1 / (v2 * (1 + M1 / V3) + S1)",
                    {"1"}, {"3"}, {{"Vmax", "2"}, {"Km", "0.5"}, {"Ki", "0.1"}}, {"2"}, "60"))});

    ASSERT_EQ(scheme.Layers.size(), 1u);
    EXPECT_EQ(scheme.Layers[0]->Name, "Glycolysis");
    ASSERT_EQ(scheme.Comments.size(), 1u);
    EXPECT_EQ(scheme.Comments[0], "An old, \"quoted\" model");
    EXPECT_EQ(scheme.GlobalParameters[0].Value, "1.5");
    // Global 2 was written as 0.0 yet reads back as 1.0 with negative quantities allowed.
    EXPECT_EQ(scheme.GlobalParameters[2].Value, "1.0");
    EXPECT_TRUE(scheme.GlobalParameters[2].AllowMinusQuantity);

    auto* glucose = dynamic_cast<TReactant*>(Find("Glucose"));
    ASSERT_TRUE(glucose);
    EXPECT_EQ(glucose->ReactantType, "Variable");
    EXPECT_EQ(CurrentValue(*glucose), "5");
    EXPECT_EQ(dynamic_cast<TReactant*>(Find("G6P"))->ReactantType, "Pool");

    auto* uptake = dynamic_cast<TMassAction*>(Find("Uptake"));
    ASSERT_TRUE(uptake);
    EXPECT_EQ(uptake->LocalParameters.at(0).Name, "Rate Constant");
    EXPECT_EQ(uptake->LocalParameters.at(0).Value, "0.7");
    ASSERT_EQ(uptake->Substrates.size(), 1u);
    EXPECT_EQ(uptake->Substrates[0], glucose);
    ASSERT_EQ(uptake->Products.size(), 1u);
    EXPECT_EQ(uptake->Products[0]->SymbolName, "G6P");

    // Lower-case v2 and s1 are rewritten just like V2 and S1, and the substrate and modifier
    // references become SA and MA.
    auto* step = dynamic_cast<TMathematicalEquation*>(Find("Hexokinase"));
    ASSERT_TRUE(step);
    // V1..V3 name the local parameters.
    EXPECT_EQ(step->MathematicalEquation, "Vmax * SA / (Km * (1 + MA / Ki) + SA)");
    EXPECT_EQ(step->SymbolSize, 60);
    ASSERT_EQ(step->LocalParameters.size(), 3u);
    EXPECT_EQ(step->LocalParameters[2].Name, "Ki");
    EXPECT_TRUE(step->LocalParameters[2].AllowMinusQuantity);
    ASSERT_EQ(step->ModifierSlots.size(), 1u);
    // The Competitive Inhibition step gives its one modifier slot the Inhibitor type, filled with
    // the reactant that has id 3.
    EXPECT_EQ(step->ModifierSlots[0].ModifierType, "Inhibitor");
    EXPECT_EQ(step->ModifierSlots[0].Symbol->SymbolName, "Inhibitor");
    ASSERT_EQ(step->SubstrateSlots.size(), 1u);
    EXPECT_EQ(step->SubstrateSlots[0], glucose);
}

TEST_F(Version1ImportTest, WithoutGlobalRecordEveryGlobalIsOne) {
    // Key 0 leaves the bytes as written, so conversion is also checked on plain text.
    Read({Line(Reactant("X", "1", "2"))}, 0x00);
    for (const TKineticVariable& global : scheme.GlobalParameters)
        EXPECT_EQ(global.Value, "1.0") << global.Name;
}

TEST_F(Version1ImportTest, ArbitrarySignalStartsWithTheInitialValue) {
    // Field 8 holds the signal code 1, which makes an Arbitrary Signal. A count of 2 follows, then
    // the two times and then the two values, giving the points (1.0, 7) and (4.0, 0) after a
    // leading point at 0.0 with the initial value 3.5.
    Read({Line(
        {"Reactant", "Feed", "0", "0", "3.5", "0", "1.0", "1", "1", "2", "1.0", "4.0", "7", "0"})});
    auto* feed = dynamic_cast<TReactant*>(Find("Feed"));
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->SymbolType, "Arbitrary Signal");
    std::vector<TPerturbationPoint> expected = {{"0.0", "3.5"}, {"1.0", "7"}, {"4.0", "0"}};
    EXPECT_EQ(feed->PerturbationPoints, expected);
}

TEST(Version1FieldsTest, CommasBlanksAndQuotes) {
    using Fields = std::vector<std::string>;
    // Blanks separate fields just as commas do.
    EXPECT_EQ(SplitVersion1Fields("a,b c"), (Fields{"a", "b", "c"}));
    // Blanks around a comma are dropped rather than making extra fields.
    EXPECT_EQ(SplitVersion1Fields("a, b ,c"), (Fields{"a", "b", "c"}));
    // Empty fields are kept, so a trailing comma adds one.
    EXPECT_EQ(SplitVersion1Fields("a,,b,"), (Fields{"a", "", "b", ""}));
    EXPECT_EQ(SplitVersion1Fields("\"x, y\",\"say \"\"hi\"\"\""), (Fields{"x, y", "say \"hi\""}));
    // A quote left open to the end of the line throws Error.
    EXPECT_THROW(SplitVersion1Fields("\"open"), Error);
}

TEST(Version1LayerNameTest, FileNameWithoutExtension) {
    EXPECT_EQ(Version1LayerName("/data/Glycolysis.krw"), "Glycolysis");
    // A name that is only the extension falls back to Layer 1.
    EXPECT_EQ(Version1LayerName(".krw"), "Layer 1");
}

// A missing field or a count that is not a number fails the whole import.
TEST(Version1FailureTest, ReportsFileIOErrorAndClearsTheScheme) {
    TempFolder folder;
    // Three broken lines: a reactant cut short after its initial value, a mass-action record with
    // a count that is not a number, and an unclosed quote.
    for (const std::string& line :
         {Line({"Reactant", "X", "0", "0", "1"}), Line({"Mass Action", "k", "0", "0", "1", "many"}),
          std::string("\"unclosed")}) {
        RecordingInteraction ui;
        TReactionScheme scheme;
        // The scheme starts with an old layer and symbol, so the checks show that a failed import
        // leaves a single empty layer in their place.
        scheme.AddLayer("Old").Reactants.push_back(std::make_unique<TReactant>("Reactant"));
        WriteText(folder / "Broken.krw", Scrambled({line}, Version1DocumentKey));
        EXPECT_FALSE(ImportVersion1Document(scheme, folder / "Broken.krw", {ui})) << line;
        ASSERT_EQ(ui.errors.size(), 1u);
        // Each cause yields the same fixed message, with its surrounding CR LF and tab.
        EXPECT_EQ(ui.errors[0], "\r\nFile I/O error.\t");
        ASSERT_EQ(scheme.Layers.size(), 1u);
        EXPECT_EQ(scheme.SymbolCount(), 0u);
    }
}

// A file that holds no scheme, or values the document reader refuses, is no import: the
// caller learns why and the scheme is a new one.
TEST(Version1FailureTest, NothingReadableIsAFailureWithItsCause) {
    struct Case {
        const char* name;
        std::string content; // written as the file; "/" makes a folder
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"Folder.krw", "/", "is not a regular file"},
        {"Empty.krw", "", "holds no records"},
        {"Blank.krw", "\r\n\r\n", "holds no records"},
        {"Negative.krw", Scrambled({Line(Reactant("A", "1", "-2"))}, Version1DocumentKey),
         "is negative"},
        {"Huge.krw", Scrambled({Line(Reactant("A", "1", "1e999"))}, Version1DocumentKey),
         "not a finite number"},
        {"Missing.krw", "-", "Cannot open"}};
    TempFolder folder;
    for (const Case& c : cases) {
        const std::filesystem::path path = folder / c.name;
        // Content "/" creates a folder and "-" writes nothing, so that path does not exist.
        if (c.content == "/")
            std::filesystem::create_directory(path);
        else if (c.content != "-")
            WriteText(path, c.content);
        RecordingInteraction ui;
        TReactionScheme scheme;
        scheme.AddLayer("Old").Reactants.push_back(std::make_unique<TReactant>("Reactant"));
        std::string cause;
        // The cause comes back through the last argument and must contain the expected phrase.
        EXPECT_FALSE(ImportVersion1Document(scheme, path, {ui}, nullptr, &cause)) << c.name;
        EXPECT_NE(cause.find(c.cause), std::string::npos) << c.name << ": " << cause;
        EXPECT_FALSE(ui.errors.empty()) << c.name;
        ASSERT_EQ(scheme.Layers.size(), 1u) << c.name;
        EXPECT_EQ(scheme.SymbolCount(), 0u) << c.name;
    }
}

// Names written in a Windows code page arrive in UTF-8, and the user is told which code
// page was taken.
TEST(Version1FileTest, LegacyCodePagesBecomeUTF8) {
    struct Case {
        std::string stored, name;
        const char* codePage;
    };
    // Each case gives the name stored in the file, the UTF-8 name expected back and the code page
    // the user should be told of; the last name is already UTF-8, so no code page is reported.
    const std::vector<Case> cases = {
        {"Glucos\xE9-6-P", "Glucos\xC3\xA9-6-P", "CP1252"},
        {"\x83\x4F\x83\x8B\x83\x52\x81\x5B\x83\x58", // katakana "glucose" in Shift_JIS
         "\xE3\x82\xB0\xE3\x83\xAB\xE3\x82\xB3\xE3\x83\xBC\xE3\x82\xB9", "CP932"},
        {"Na\xEFve \x80", "Na\xC3\xAFve \xE2\x82\xAC", "CP1252"},
        {"Gl\xC3\xBC" "cose", "Gl\xC3\xBC" "cose", nullptr}};
    TempFolder folder;
    for (const Case& c : cases) {
        WriteText(folder / "Names.krw",
                  Scrambled({Line(Reactant(c.stored, "1", "1"))}, Version1DocumentKey));
        RecordingInteraction ui;
        TReactionScheme scheme;
        ASSERT_TRUE(ImportVersion1Document(scheme, folder / "Names.krw", {ui})) << c.name;
        ASSERT_EQ(scheme.Layers.at(0)->Reactants.size(), 1u);
        EXPECT_EQ(scheme.Layers[0]->Reactants[0]->SymbolName, c.name);
        // A converted name produces exactly one information message, which names the code page.
        if (c.codePage) {
            ASSERT_EQ(ui.informations.size(), 1u) << c.name;
            EXPECT_NE(ui.informations[0].find(c.codePage), std::string::npos) << ui.informations[0];
        } else {
            EXPECT_TRUE(ui.informations.empty());
        }
    }
}

// Signals that do not run after the import are named, and the import goes on.
TEST(Version1FileTest, SignalsThatCannotRunAreNamed) {
    // Field 8 holds the signal code, and four more fields follow the basic nine; codes 2, 3 and 4
    // are reported as Sine Wave, Rectangular Wave and Random Signal.
    auto signal = [](const std::string& name, const std::string& id, const std::string& code) {
        std::vector<std::string> fields = Reactant(name, id, "1");
        fields[8] = code;
        for (const char* extra : {"1", "0.5", "0", "2"})
            fields.push_back(extra);
        return Line(fields);
    };
    TempFolder folder;
    WriteText(folder / "Signals.krw",
              Scrambled({signal("Wave", "1", "2"), signal("Pulse", "2", "3"),
                         signal("Noise", "3", "4"), Line(Reactant("A", "4", "1"))},
                        Version1DocumentKey));
    RecordingInteraction ui;
    TReactionScheme scheme;
    ASSERT_TRUE(ImportVersion1Document(scheme, folder / "Signals.krw", {ui}));
    // All four reactants are imported even though three of them are reported.
    EXPECT_EQ(scheme.SymbolCount(), 4u);
    ASSERT_EQ(ui.informations.size(), 1u);
    const std::string& told = ui.informations[0];
    // One message covers every signal, each name in brackets, and the sine wave part also mentions
    // that there is no cycle.
    for (const char* part : {"[Wave]", "Sine Wave", "no cycle", "[Pulse] is a Rectangular Wave",
                             "[Noise] is a Random Signal"})
        EXPECT_NE(told.find(part), std::string::npos) << part << " in " << told;
    // A plain reactant is not mentioned.
    EXPECT_EQ(told.find("[A]"), std::string::npos);
}

TEST(Version1FileTest, ReadsAFileWithTheProgramKey) {
    TempFolder folder;
    // Files are scrambled with Version1DocumentKey, the key the file reader uses, whereas Read
    // passes its own key to the converter.
    WriteText(folder / "Pathway.krw",
              Scrambled({Line(Reactant("A", "1", "2")), Line(Reactant("B", "2", "0")),
                         Line({"Mass Action", "k1", "0", "0", "0.5", "1", "1", "1", "2"})},
                        Version1DocumentKey));
    RecordingInteraction ui;
    TReactionScheme scheme;
    ASSERT_TRUE(ImportVersion1Document(scheme, folder / "Pathway.krw", {ui}));
    // The layer takes the file name without its extension.
    EXPECT_EQ(scheme.Layers.at(0)->Name, "Pathway");
    EXPECT_EQ(scheme.SymbolCount(), 3u);
}

} // namespace
} // namespace kr
