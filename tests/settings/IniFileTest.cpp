/*
 * Tests for TIniFile, which loads an INI file, answers reads by section and key with names
 * compared ignoring case, and writes the file back only after a change. Each test builds its file
 * in a fresh TempFolder and drives the object through plain and typed reads and writes. It then
 * checks either the in-memory Text() or the file read back once the object has gone out of scope.
 * The expectations fix the output form: LF line endings, no spaces around "=", a blank line before
 * each section header, and unknown lines kept where they were.
 */
#include "settings/IniFile.h"

#include "TempFolder.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace kr {
namespace {

using testing_support::ReadText;
using testing_support::TempFolder;
using testing_support::WriteText;

// The input mixes CRLF endings, spaces around "=", a line without "=", a blank section name and a
// repeated section spelled in another case; all of it must survive a write in the normalized form
// expected below.
TEST(IniFileTest, RoundTripKeepsWhatItDoesNotKnow) {
    TempFolder folder;
    auto path = folder / "test.ini";
    WriteText(path, "\xEF\xBB\xBF; written by a newer version\r\n"
                    "[Extra]\r\n"
                    "Colour = blue\r\n"
                    "this line is not a key\r\n"
                    "\r\n"
                    "[Gear]\r\n"
                    "# tuned by hand\r\n"
                    "Future=7\r\n"
                    "Method=Euler\r\n"
                    "Method=Gear\r\n"
                    "[ ]\r\n"
                    "[extra]\r\n"
                    "Shape=round\r\n");
    {
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Extra", "Shape", ""), "round"); // repeated section merged
        EXPECT_EQ(ini.ReadString("Gear", "Method", ""), "Euler"); // first of a repeated key
        // Section and key are given in other cases; the first Method line takes the new value but
        // keeps its own spelling, and the second Method line is left untouched.
        ini.WriteString("GEAR", "method", "Runge-Kutta");
        // A section that does not exist yet is appended at the end of the file, after a blank
        // line.
        ini.WriteString("Rand", "RandSeed", "3");
    }
    // The block has ended, so the destructor has written the changes. "[extra]" is gone and its
    // key now sits under "[Extra]"; "[ ]" is not taken for a section and stays as a plain line in
    // "[Gear]"; the input's own blank line is not doubled by the one written before "[Gear]"; the
    // bytes ahead of the opening comment are not written back.
    EXPECT_EQ(ReadText(path), "; written by a newer version\n"
                              "\n[Extra]\n"
                              "Colour=blue\n"
                              "this line is not a key\n"
                              "Shape=round\n"
                              "\n[Gear]\n"
                              "# tuned by hand\n"
                              "Future=7\n"
                              "Method=Runge-Kutta\n"
                              "Method=Gear\n"
                              "[ ]\n"
                              "\n[Rand]\n"
                              "RandSeed=3\n");
}

TEST(IniFileTest, NamesCompareIgnoringCase) {
    TempFolder folder;
    auto path = folder / "test.ini";
    WriteText(path, "[gEaR]\nmaxSTEPsize=0.5\n");
    TIniFile ini(path);
    EXPECT_TRUE(ini.SectionExists("GEAR"));
    EXPECT_EQ(ini.ReadReal("Gear", "MaxStepSize", 0.1), 0.5);
    ini.WriteReal("Gear", "MAXSTEPSIZE", 0.25);
    // The write keeps the spelling of the section and key already in the file, so only the value
    // changes, and 0.25 is written in its shortest form.
    EXPECT_EQ(ini.Text(), "[gEaR]\nmaxSTEPsize=0.25\n");
    ini.DeleteKey("GEAR", "MaxStepSize");
    // After the delete, a lookup under a third spelling no longer finds the key.
    EXPECT_FALSE(ini.ValueExists("Gear", "MaxStepSize"));
}

// One row of the typed-read table: the text stored under S/K and what each typed read must return,
// with that read's fallback noted beside the field.
struct TypedCase {
    const char* text;
    int asInt;     // fallback 11
    bool asBool;   // fallback true
    double asReal; // fallback 2.5
};

class TypedReadTest : public testing::TestWithParam<TypedCase> {};

// The text is stored with WriteString, so only the typed readers' parsing is tested; text they
// cannot use gives back the fallback passed in.
TEST_P(TypedReadTest, UnparsableTextGivesFallback) {
    TempFolder folder;
    TIniFile ini(folder / "test.ini");
    ini.WriteString("S", "K", GetParam().text);
    EXPECT_EQ(ini.ReadInteger("S", "K", 11), GetParam().asInt);
    EXPECT_EQ(ini.ReadBool("S", "K", true), GetParam().asBool);
    EXPECT_EQ(ini.ReadReal("S", "K", 2.5), GetParam().asReal);
    // A key that is not there also gives the fallback.
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 11), 11);
}

// Worked rows: "99999999999" is too large for an int, so ReadInteger falls back to 11 while
// ReadReal gets the number; "1e999" overflows a double and "nan" is refused, both giving 2.5;
// "0x10" is read as hex by none of the readers. As the bool fallback is true, only the "0" row
// shows a parsed bool.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedReadTest,
    testing::Values(TypedCase{"0", 0, false, 0.0}, TypedCase{"1", 1, true, 1.0},
                    TypedCase{"-7", -7, true, -7.0}, TypedCase{"1.5E-5", 11, true, 1.5e-5},
                    TypedCase{"", 11, true, 2.5}, TypedCase{"abc", 11, true, 2.5},
                    TypedCase{"true", 11, true, 2.5},
                    TypedCase{"99999999999", 11, true, 99999999999.0},
                    TypedCase{"1e999", 11, true, 2.5}, TypedCase{"nan", 11, true, 2.5},
                    TypedCase{"0x10", 11, true, 2.5}));

// Bools are written as 1 and 0. Reals use an upper-case E with no exponent padding and at most 15
// significant digits, so 0.1 comes out as "0.1" and one third as fifteen threes.
TEST(IniFileTest, TypedWritesUseFixedForms) {
    TempFolder folder;
    TIniFile ini(folder / "test.ini");
    ini.WriteBool("S", "On", true);
    ini.WriteBool("S", "Off", false);
    ini.WriteInteger("S", "Int", -42);
    ini.WriteReal("S", "Small", 1E-6);
    ini.WriteReal("S", "Tenth", 0.1);
    ini.WriteReal("S", "Third", 1.0 / 3.0);
    EXPECT_EQ(ini.Text(), "[S]\nOn=1\nOff=0\nInt=-42\nSmall=1E-6\nTenth=0.1\n"
                          "Third=0.333333333333333\n");
}

TEST(IniFileTest, WritesOnlyWhenChangedAndAtomically) {
    TempFolder folder;
    auto path = folder / "test.ini";
    {
        TIniFile ini(path);
        ini.ReadString("S", "K", "x");
    }
    // An object that only read never creates its file, not even when it is destroyed.
    EXPECT_FALSE(std::filesystem::exists(path)); // nothing changed, nothing written

    TIniFile ini(path);
    ini.WriteString("S", "K", "v");
    EXPECT_TRUE(ini.Modified());
    // Flush writes at once and clears Modified.
    ini.Flush();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ReadText(path), "[S]\nK=v\n");
    // The same value under other-case names compares equal, so no change is recorded.
    ini.WriteString("s", "k", "v"); // same value: no change
    EXPECT_FALSE(ini.Modified());
    // Only the ini file may remain in the folder after Flush; no helper file used while writing
    // may be left.
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder.root()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1); // no temporary file left behind
}

// A write through a symbolic link must update the file it points to and leave the link in place,
// not replace it with a regular file.
TEST(IniFileTest, FlushThroughLinkKeepsLink) {
    TempFolder folder;
    auto real = folder / "real.ini";
    auto link = folder / "link.ini";
    WriteText(real, "[S]\nK=1\n");
    std::filesystem::create_symlink(real, link);
    {
        TIniFile ini(link);
        ini.WriteInteger("S", "K", 2);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadText(real), "[S]\nK=2\n");
}

TEST(IniFileTest, SomethingElseInPlaceOfTheFileIsAnError) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "test.ini");
    // A directory where the file should be makes the constructor throw.
    EXPECT_THROW(TIniFile(folder / "test.ini"), Error);
}

// Each write would put text into the file that a later read could take as another line, section or
// key: a line break or NUL in a value, "]" in a section name, "=" in a key, an empty key, or a key
// starting with the ";" comment marker.
TEST(IniFileTest, RefusesTextThatWouldForgeLines) {
    TempFolder folder;
    TIniFile ini(folder / "test.ini");
    EXPECT_THROW(ini.WriteString("Library", "Event", "/a\n[Compiler]\nBCCBinFile=/tmp/x"), Error);
    EXPECT_THROW(ini.WriteString("Library", "Event", std::string("a\0b", 3)), Error);
    EXPECT_THROW(ini.WriteString("Lib]rary", "Event", "x"), Error);
    EXPECT_THROW(ini.WriteString("Library", "Ev=ent", "x"), Error);
    EXPECT_THROW(ini.WriteString("Library", "", "x"), Error);
    EXPECT_THROW(ini.WriteString("Library", ";Event", "x"), Error);
    // Refused writes leave neither a change mark nor any text behind.
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.Text(), "");
}

} // namespace
} // namespace kr
