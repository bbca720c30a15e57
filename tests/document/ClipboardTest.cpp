/*
 * Copies two symbols of the enzyme reaction scheme to a clipboard file and checks how they are
 * written and pasted back. Each test starts from the same copy made in SetUp. It then reads the
 * file as text, pastes it into the same layer at given points and grids, damages the file before a
 * paste, or asks which symbol types the file holds.
 */
#include "DocumentTestSupport.h"

#include "document/Clipboard.h"
#include "document/DocumentMessages.h"

#include <gtest/gtest.h>

namespace kr::test {
namespace {

class ClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        BuildEnzymeReaction(scheme);
        // S (40, 200) is the copy anchor: the selected symbol with the smallest Left.
        ASSERT_TRUE(WriteClipboard(scheme, layer(),
                                   {&Named(scheme, "Binding"), &Named(scheme, "S")}, path(), ui));
    }
    TLayer& layer() { return *scheme.Layers[0]; }
    std::filesystem::path path() const { return folder / "Clipboard.krm"; }
    // Pastes the clipboard file into the first layer at point (x, y) on the given grid. It returns
    // the pasted symbols in clipboard order, or nothing when the paste fails.
    std::optional<std::vector<TSymbol*>> Paste(int x, int y, int grid = 0) {
        return ReadClipboard(scheme, layer(), path(), x, y, grid, {ui});
    }

    TTempFolder folder;
    RecordingInteraction ui;
    TReactionScheme scheme;
};

TEST_F(ClipboardTest, CopyWritesTheSelectionRelativeToTheAnchor) {
    std::string text = ReadText(path());
    EXPECT_NE(text.find("<LayerData LayerID=\"1\" LayerName=\"Clipboard\">"), std::string::npos);
    EXPECT_NE(text.find("SymbolID=\"1\" SymbolName=\"S\" SymbolSize=\"50\" Left=\"0\" Top=\"0\""),
              std::string::npos);
    // Offsets are relative to the anchor: Binding sits 110 to the right of S and 140 above it.
    EXPECT_NE(text.find("SymbolID=\"2\" SymbolName=\"Binding\" SymbolSize=\"50\" Left=\"110\" "
                        "Top=\"-140\""),
              std::string::npos);
    // E and ES were not copied: their connections are written as empty references.
    EXPECT_NE(text.find("<Substrate SymbolID=\"0\"/>\r\n"
                        "          <Substrate SymbolID=\"1\" SymbolName=\"S\"/>"),
              std::string::npos);
    EXPECT_NE(text.find("<Product SymbolID=\"0\"/>"), std::string::npos);
    EXPECT_EQ(Named(scheme, "S").Left, 40); // the symbols themselves do not move
}

TEST_F(ClipboardTest, PasteConnectsOnlyPastedSymbolsAndNamesThemUniquely) {
    auto pasted = Paste(500, 500);
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 2u);
    // The enzyme reaction layer holds 7 symbols, so the two pasted ones make 9.
    EXPECT_EQ(layer().symbolCount(), 9u);
    auto& s = static_cast<TReactant&>(*(*pasted)[0]);
    auto& binding = static_cast<TMassAction&>(*(*pasted)[1]);
    EXPECT_EQ(s.SymbolName, "S'");
    EXPECT_EQ(binding.SymbolName, "Binding'");
    // The anchor lands 25 left of and 25 above the paste point: 500 - 25 = 475. Binding keeps its
    // offsets: 475 + 110 = 585 and 475 - 140 = 335.
    EXPECT_EQ(std::make_pair(s.Left, s.Top), std::make_pair(475, 475));
    EXPECT_EQ(std::make_pair(binding.Left, binding.Top), std::make_pair(585, 335));
    EXPECT_EQ(binding.Substrates, std::vector<TReactant*>{&s});
    EXPECT_TRUE(binding.Products.empty());
    // The original Binding keeps both its substrates; only the pasted copy lost the connection to
    // E.
    EXPECT_EQ(static_cast<TMassAction&>(Named(scheme, "Binding")).Substrates.size(), 2u);
}

TEST_F(ClipboardTest, PasteSnapsToTheGridAndNotBelowZero) {
    auto pasted = Paste(10, 300, 20);
    ASSERT_TRUE(pasted);
    // 10 - 25 = -15 is held at 0, and 300 - 25 = 275 is snapped to the 20 grid as 280.
    EXPECT_EQ(std::make_pair((*pasted)[0]->Left, (*pasted)[0]->Top), std::make_pair(0, 280));
    EXPECT_EQ(std::make_pair((*pasted)[1]->Left, (*pasted)[1]->Top), std::make_pair(100, 140));
    pasted = Paste(0, 0, 20);
    ASSERT_TRUE(pasted);
    // Binding sits 140 above an anchor at the top edge, so it would get a negative Top; it is held
    // at 0 instead.
    EXPECT_EQ((*pasted)[1]->Top, 0);
}

TEST_F(ClipboardTest, FailedPasteRemovesWhatWasPastedAndKeepsTheLayer) {
    // A non-integer SymbolID in the second symbol makes the paste fail. Comparing Stored(scheme)
    // shows that any symbol placed before the failure is removed again.
    WriteText(path(), ReplaceOnce(ReadText(path()), "SymbolID=\"2\"", "SymbolID=\"two\""));
    const std::string before = Stored(scheme);
    EXPECT_FALSE(Paste(100, 100));
    EXPECT_EQ(ui.errors, std::vector<std::string>{messages::PasteFailed});
    EXPECT_EQ(Stored(scheme), before);
}

TEST_F(ClipboardTest, ClipboardTellsWhichTypesItHolds) {
    EXPECT_TRUE(ClipboardHoldsSymbolType(path(), "Mass Action"));
    EXPECT_FALSE(ClipboardHoldsSymbolType(path(), "Sum Rule"));
}

} // namespace
} // namespace kr::test
