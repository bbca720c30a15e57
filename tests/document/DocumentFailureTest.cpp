/*
 * Feeds damaged versions of the example documents to the reader and checks the message shown, the
 * result and the layers left in the scheme. It also checks that a save which runs out of file
 * space keeps the old file. A table of cases drives one parameterised test: each case names an
 * example file, a function that damages its text, the expected error message and whether the
 * document as a whole still counts as read. Damage to the document frame replaces the scheme with
 * a new one holding an empty Layer 1. Damage inside one layer empties only that layer, and reading
 * goes on. Further tests cover dropped references, elements of the layer list that are not layers,
 * and an unreadable path.
 */
#include "DocumentTestSupport.h"

#include "document/DocumentMessages.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// A layer as the reader left it: its name and its symbol count.
using LayerState = std::pair<std::string, size_t>;

// Reduces a scheme to the name and symbol count of each layer in order, so a whole outcome
// compares in one expectation.
std::vector<LayerState> Layers(const TReactionScheme& scheme) {
    std::vector<LayerState> layers;
    for (const auto& layer : scheme.Layers)
        layers.emplace_back(layer->Name, layer->symbolCount());
    return layers;
}

// One row of the table. damage turns the example text into the text that is read, documentRead is
// the expected result.Ok, and layers is the expected outcome of Layers.
struct MalformedCase {
    const char* name;
    const char* example;
    std::string (*damage)(const std::string&);
    const char* message; // nullptr: read without a message
    bool documentRead;
    std::vector<LayerState> layers;
};

// The state after a document-level failure: one empty layer named Layer 1, whatever was open
// before.
const std::vector<LayerState> NewScheme = {{"Layer 1", 0}};

// The first four cases break the document frame. The cases up to ValueBeyondDoubles and
// NegativeValueWithoutMinus break a single symbol, so only its layer is emptied while another
// layer keeps its 4 symbols. The last case leaves only a dangling reference: no message, and all 7
// symbols remain.
const MalformedCase MalformedCases[] = {
    {"NotXml", "EnzymeReaction.krm", [](const std::string&) { return std::string("plain text"); },
     messages::LoadDocumentFailed, false, NewScheme},
    {"Truncated", "EnzymeReaction.krm",
     [](const std::string& t) { return t.substr(0, t.size() / 2); }, messages::LoadDocumentFailed,
     false, NewScheme},
    {"WrongRoot", "EnzymeReaction.krm",
     [](const std::string& t) {
         return ReplaceOnce(ReplaceOnce(t, "<WinKINO-RAX_Document>", "<Scheme>"),
                            "</WinKINO-RAX_Document>", "</Scheme>");
     },
     messages::LoadDocumentFailed, false, NewScheme},
    {"LayerCountNotInteger", "TwoLayerCompartment.krm",
     [](const std::string& t) {
         return ReplaceOnce(t, "NumberOfLayers=\"2\"", "NumberOfLayers=\"2x\"");
     },
     messages::LoadDocumentFailed, false, NewScheme},
    {"SymbolIdNotInteger",
     "TwoLayerCompartment.krm",
     [](const std::string& t) {
         return ReplaceOnce(t, "SymbolID=\"3\" SymbolName=\"C\"",
                            "SymbolID=\"3.5\" SymbolName=\"C\"");
     },
     messages::LoadLayerFailed,
     true,
     {{"Cytosol", 4}, {"Assembly", 0}}},
    {"PositionMissing",
     "TwoLayerCompartment.krm",
     [](const std::string& t) { return ReplaceOnce(t, " Left=\"20\"", ""); },
     messages::LoadLayerFailed,
     true,
     {{"Cytosol", 0}, {"Assembly", 4}}},
    {"ParameterCountNotInteger",
     "TwoLayerCompartment.krm",
     [](const std::string& t) {
         return ReplaceOnce(t, "NumberOfLocalKineticParameters=\"2\"",
                            "NumberOfLocalKineticParameters=\"\"");
     },
     messages::LoadLayerFailed,
     true,
     {{"Cytosol", 0}, {"Assembly", 4}}},
    {"SlotCountBeyondTheLetters",
     "AlgebraicEvent.krm",
     [](const std::string& t) {
         // A modifier count of 2000000000 fails the layer and leaves Layer 1 empty.
         return ReplaceOnce(t, "NumberOfModifiers=\"2\"", "NumberOfModifiers=\"2000000000\"");
     },
     messages::LoadLayerFailed,
     true,
     {{"Layer 1", 0}}},
    {"EquationCannotBeParsed",
     "AlgebraicEvent.krm",
     [](const std::string& t) { return ReplaceOnce(t, "Scale * (MA + MB)", "Vmax * Q"); },
     messages::LoadLayerFailed,
     true,
     {{"Layer 1", 0}}},
    {"SymbolIdTwiceInALayer",
     "TwoLayerCompartment.krm",
     [](const std::string& t) {
         return ReplaceOnce(t, "SymbolID=\"3\" SymbolName=\"C\"",
                            "SymbolID=\"1\" SymbolName=\"C\"");
     },
     messages::LoadLayerFailed,
     true,
     {{"Cytosol", 4}, {"Assembly", 0}}},
    {"ValueBeyondDoubles",
     "EnzymeReaction.krm",
     [](const std::string& t) {
         // 1e999 lies beyond the range of a double, so the value is refused and the layer fails.
         return ReplaceOnce(t, "\"Concentration\" Value=\"10\"",
                            "\"Concentration\" Value=\"1e999\"");
     },
     messages::LoadLayerFailed,
     true,
     {{"Layer 1", 0}}},
    {"NegativeValueWithoutMinus",
     "EnzymeReaction.krm",
     [](const std::string& t) {
         return ReplaceOnce(t, "\"Concentration\" Value=\"10\"", "\"Concentration\" Value=\"-10\"");
     },
     messages::LoadLayerFailed,
     true,
     {{"Layer 1", 0}}},
    {"ReferenceToAMissingSymbol",
     "EnzymeReaction.krm",
     [](const std::string& t) {
         return ReplaceOnce(t, "<Substrate SymbolID=\"1\" SymbolName=\"E\"/>",
                            "<Substrate SymbolID=\"99\" SymbolName=\"E\"/>");
     },
     nullptr,
     true,
     {{"Layer 1", 7}}},
};

class MalformedDocumentTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDocumentTest, GivesTheMessageAndLeavesTheDocumentedState) {
    const MalformedCase& c = GetParam();
    TReactionScheme scheme;
    BuildAlgebraicEvent(scheme); // whatever was open before is replaced
    RecordingInteraction ui;
    TDocumentReadResult result =
        ReadDocumentText(scheme, c.damage(ReadText(ExamplePath(c.example))), {ui});
    EXPECT_EQ(result.Ok, c.documentRead) << result.Cause;
    EXPECT_EQ(ui.errors,
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(Layers(scheme), c.layers);
    // A failed layer is also told with its reason, for front ends that must not go on.
    const bool layerFailed = c.message && std::string(c.message) == messages::LoadLayerFailed;
    EXPECT_EQ(result.LayerFailures.size(), layerFailed ? 1u : 0u);
    if (layerFailed) {
        EXPECT_NE(result.LayerFailures[0].find("SymbolData '"), std::string::npos);
    }
    if (!c.documentRead) {
        EXPECT_FALSE(result.Cause.empty());
        // A document-level failure leaves the fresh scheme, with a first global parameter of 1.0
        // and no comments, not the state of the AlgebraicEvent scheme built before.
        EXPECT_EQ(scheme.GlobalParameters[0].Value, "1.0");
        EXPECT_TRUE(scheme.Comments.empty());
    } else {
        EXPECT_EQ(scheme.Comments.size(), 2u); // reading went on after a failed layer
    }
}

// Each instance is named after its case, so a failing row shows up by name, such as NotXml.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedDocumentTest, testing::ValuesIn(MalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MalformedDocumentTest, MissingReferencesLeaveSlotsEmptyAndListsShorter) {
    // SymbolID 99 is absent from the layer and -5 is no valid ID; neither one fails the layer.
    std::string text = ReplaceOnce(ReadText(ExamplePath("AlgebraicEvent.krm")),
                                   "<Modifier SymbolID=\"2\" SymbolName=\"Y\"",
                                   "<Modifier SymbolID=\"99\" SymbolName=\"Y\"");
    text = ReplaceOnce(text, "<Product SymbolID=\"2\" SymbolName=\"Y\"/>",
                       "<Product SymbolID=\"-5\" SymbolName=\"Y\"/>");
    TReactionScheme scheme;
    RecordingInteraction ui;
    TDocumentReadResult result = ReadDocumentText(scheme, text, {ui});
    ASSERT_TRUE(result.Ok);
    EXPECT_TRUE(ui.errors.empty());
    // Every dropped connection is named, in one message.
    EXPECT_EQ(result.Warnings,
              (std::vector<std::string>{
                  "The product SymbolID -5 of [Decay] names no symbol of its layer; the "
                  "connection was dropped.",
                  "The modifier SymbolID 99 of [Sum1] names no symbol of its layer; the "
                  "connection was dropped."}));
    ASSERT_EQ(ui.informations.size(), 1u);
    EXPECT_NE(ui.informations[0].find("[Decay]"), std::string::npos);
    const auto& sum = static_cast<TMathematicalEquation&>(Named(scheme, "Sum1"));
    // A modifier slot keeps its place with a null symbol, so the slot count stays 2, while the
    // dropped product just shortens its list.
    EXPECT_EQ(sum.ModifierSlots.size(), 2u);
    EXPECT_EQ(sum.ModifierSlots[0].Symbol, &Named(scheme, "X"));
    EXPECT_EQ(sum.ModifierSlots[1].Symbol, nullptr);
    EXPECT_TRUE(static_cast<TMassAction&>(Named(scheme, "Decay")).Products.empty());
}

TEST(MalformedDocumentTest, UnreadableFileGivesTheMessage) {
    TReactionScheme scheme;
    RecordingInteraction ui;
    // The path does not exist: Cause names the file, and the scheme is reset as it is for a
    // damaged frame.
    TDocumentReadResult result = ReadDocument(scheme, DataPath("NoSuchDocument.krm"), {ui});
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Cause.find("NoSuchDocument.krm"), std::string::npos);
    EXPECT_EQ(ui.errors, std::vector<std::string>{messages::LoadDocumentFailed});
    EXPECT_EQ(Layers(scheme), NewScheme);
}

// Caps the size of files this process may write for the rest of one test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Writing past the limit raises SIGXFSZ, which by default ends the process; ignoring it
        // makes the write fail with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes. The destructor puts the saved pair back, so later writes in
        // the process are not capped.
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

TEST(DocumentWriteTest, FailedSaveLeavesThePreviousFileIntact) {
    TTempFolder folder;
    const fs::path path = folder / "Scheme.krm";
    const std::string previous = "previous contents";
    WriteText(path, previous);

    TReactionScheme scheme;
    BuildEnzymeReaction(scheme);
    RecordingInteraction ui;
    {
        // 1000 bytes are too few for the enzyme reaction document, so the write fails partway.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(WriteDocument(scheme, DocumentDefaultNumericalSettings(), path, ui));
    }
    EXPECT_EQ(ui.errors, std::vector<std::string>{messages::SaveDocumentFailed});
    EXPECT_EQ(ReadText(path), previous);
    // Only the old file remains in the folder; no partial or temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / ""), fs::directory_iterator()), 1);

    // Without the limit the same scheme writes, byte for byte, the example file.
    EXPECT_TRUE(WriteDocument(scheme, DocumentDefaultNumericalSettings(), path, ui));
    EXPECT_EQ(ReadText(path), ReadText(ExamplePath("EnzymeReaction.krm")));
}

// An element of the layer list that is no layer is passed over and named; the layers
// around it are read as the count says.
TEST(MalformedDocumentTest, ElementsOfTheLayerListThatAreNoLayersAreNamed) {
    // An empty Notes element goes in front of the first layer, inside the layer list.
    std::string text = ReplaceOnce(ReadText(ExamplePath("TwoLayerCompartment.krm")),
                                   "<LayerData LayerID=\"1\"", "<Notes/><LayerData LayerID=\"1\"");
    TReactionScheme scheme;
    RecordingInteraction ui;
    TDocumentReadResult result = ReadDocumentText(scheme, text, {ui});
    ASSERT_TRUE(result.Ok);
    // Both layers are still read in full, 4 symbols each, and the count of layers stays 2.
    EXPECT_EQ(Layers(scheme), (std::vector<LayerState>{{"Cytosol", 4}, {"Assembly", 4}}));
    EXPECT_EQ(result.Warnings,
              (std::vector<std::string>{"The element Notes in ListOfLayers is not a layer; it was "
                                        "skipped."}));
    EXPECT_EQ(ui.informations.size(), 1u);
    EXPECT_TRUE(ui.errors.empty());
}

} // namespace
} // namespace kr::test
