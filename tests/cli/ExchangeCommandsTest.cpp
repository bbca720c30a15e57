// export-sbml, export-octave, import-v1 and info --legacy-names through the built program.
#include "CliRunner.h"

#include "../settings/TempFolder.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using test::Example;
using test::RunCli;
using testing_support::ReadText;
using testing_support::TempFolder;
using testing_support::WriteText;

// A document with one reactant and a sine-wave signal.
const char* SignalDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<WinKINO-RAX_Document>
  <ListOfLayers NumberOfLayers="1">
    <LayerData LayerID="1" LayerName="Layer 1">
      <SymbolData SymbolType="Reactant" SymbolID="1" SymbolName="X" SymbolSize="50" Left="0" Top="0">
        <ListOfLocalKineticParameters NumberOfLocalKineticParameters="2">
          <LocalKineticParameter Name="Concentration" Value="1" AllowMinusQuantity="False"/>
          <LocalKineticParameter Name="Coefficient" Value="1" AllowMinusQuantity="False"/>
        </ListOfLocalKineticParameters>
        <ReactantType>Variable</ReactantType>
      </SymbolData>
      <SymbolData SymbolType="Sine Wave" SymbolID="2" SymbolName="SW" SymbolSize="50" Left="100" Top="0">
        <ListOfLocalKineticParameters NumberOfLocalKineticParameters="1">
          <LocalKineticParameter Name="Amplitude" Value="1" AllowMinusQuantity="False"/>
        </ListOfLocalKineticParameters>
        <ReactantType>Variable</ReactantType>
      </SymbolData>
    </LayerData>
  </ListOfLayers>
</WinKINO-RAX_Document>
)";

// The search is for the literal attribute text, so both the order and the spelling of metaid, id
// and name must match exactly.
TEST(ExchangeCommandsTest, ExportSBMLWritesTheDocument) {
    TempFolder folder;
    const auto out = folder / "Enzyme.xml";
    test::RunResult result = RunCli({"export-sbml", Example("EnzymeReaction.krm"), "-o", out});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string text = ReadText(out);
    EXPECT_NE(text.find("<model metaid=\"WKR00001\" id=\"WKR_Enzyme\" name=\"Enzyme\""),
              std::string::npos)
        << text;
}

// An export that the document's content rules out ends with exit code 1, a message naming the
// reason, and no output file. A sine-wave signal symbol blocks SBML export, and the event example
// blocks Octave export.
TEST(ExchangeCommandsTest, RefusedExportsLeaveNoFile) {
    TempFolder folder;
    WriteText(folder / "Signal.krm", SignalDocument);
    test::RunResult sbml =
        RunCli({"export-sbml", folder / "Signal.krm", "-o", folder / "Signal.xml"});
    EXPECT_EQ(sbml.exitCode, 1);
    EXPECT_NE(sbml.err.find("The signal symbols cannot use in SBML."), std::string::npos)
        << sbml.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "Signal.xml"));

    test::RunResult octave =
        RunCli({"export-octave", Example("AlgebraicEvent.krm"), "-o", folder / "Events.m"});
    EXPECT_EQ(octave.exitCode, 1);
    EXPECT_NE(octave.err.find("The event symbols cannot use in MATLAB/Octave."), std::string::npos)
        << octave.err;
    // The folder should then hold only Signal.krm, written above. So neither refused export left
    // its target or any other file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.root()), {}), 1);

    // Without -o the command is rejected with exit code 2, which is kept apart from the 1 of a
    // refused export.
    EXPECT_EQ(RunCli({"export-sbml", Example("EnzymeReaction.krm")}).exitCode, 2);
}

// The version-1 text has CRLF line ends and holds a description, two reactants and a mass-action
// step named k1. After import, info must show a layer named after the file stem, the step, and the
// description.
TEST(ExchangeCommandsTest, ImportV1ThenInfo) {
    TempFolder folder;
    WriteText(folder / "Old Model.krw", "Description,\"Two species\"\r\n"
                                        "Reactant,A,10,10,2,0,1.0,1,0\r\n"
                                        "Reactant,B,90,10,0,0,1.0,2,0\r\n"
                                        "\"Mass Action\",k1,50,10,0.4,1,1,1,2\r\n");
    test::RunResult imported =
        RunCli({"import-v1", folder / "Old Model.krw", "-o", folder / "Converted.krm"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    test::RunResult info = RunCli({"info", folder / "Converted.krm"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Layer 1 \"Old Model\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Mass Action \"k1\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Two species"), std::string::npos) << info.out;

    // A field that is not a number in the mass-action line makes the import fail with exit code 2,
    // and no document is written.
    WriteText(folder / "Broken.krw", "\"Mass Action\",k1,50,10,0.4,many\r\n");
    test::RunResult broken = RunCli({"import-v1", folder / "Broken.krw", "-o", folder / "B.krm"});
    EXPECT_EQ(broken.exitCode, 2);
    // The reason alone, without the message box's general line before it.
    EXPECT_EQ(broken.err.find("File I/O error."), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("Broken.krw: Line 1 of the version-1 document"), std::string::npos)
        << broken.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "B.krm"));

    // Nothing to import is no success: a folder, an empty file, values the reader refuses.
    std::filesystem::create_directory(folder / "Folder.krw");
    WriteText(folder / "Empty.krw", "");
    WriteText(folder / "Negative.krw", "Reactant,A,10,10,-2,0,1.0,1,0\r\n");
    // Each input must fail with exit code 2, a message starting with the program name and the
    // input path, and no N.krm. Every case reuses the same output path, so a file left behind by
    // one case would also fail the next.
    for (const char* name : {"Folder.krw", "Empty.krw", "Negative.krw"}) {
        test::RunResult r = RunCli({"import-v1", folder / name, "-o", folder / "N.krm"});
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_NE(r.err.find(std::string("kinorax-cli: ") + (folder / name).string() + ": "),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "N.krm")) << name;
    }
}

TEST(ExchangeCommandsTest, InfoWithLegacyNames) {
    TempFolder folder;
    std::string text = ReadText(Example("AlgebraicEvent.krm"));
    const std::string current = "Scale * (MA + MB)";
    // This stops the test if the example no longer contains this equation. Otherwise find would
    // return npos and replace would throw std::out_of_range.
    ASSERT_NE(text.find(current), std::string::npos);
    // The equation is rewritten with M1 and M2. With --legacy-names, info must print it back with
    // MA and MB, so the older names are read as the current ones.
    text.replace(text.find(current), current.size(), "Scale * (M1 + M2)");
    WriteText(folder / "Legacy.krm", text);
    test::RunResult legacy = RunCli({"info", "--legacy-names", folder / "Legacy.krm"});
    ASSERT_EQ(legacy.exitCode, 0) << legacy.err;
    EXPECT_NE(legacy.out.find("equation: Scale * (MA + MB)"), std::string::npos) << legacy.out;
}

} // namespace
} // namespace kr
