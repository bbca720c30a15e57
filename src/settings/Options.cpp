/*
 * Loads the per-user settings file once at start-up, holds each value to its allowed form and
 * writes every section back, so the memory copy in ini_ ends up holding only usable values. The
 * constructor runs the readers in a fixed order: the compiler section, then the three library
 * paths, then grid, tab, auto-save, numerical, stepping and SBML values. A library path whose
 * default folder cannot be set up raises Error partway through, after the compiler section has
 * already been written. Later, the Write... methods and the dialog entry points change members and
 * rewrite only their own sections.
 */
#include "settings/Options.h"

#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "platform/NumberFormat.h"
#include "settings/NumericalChecks.h"

#include <algorithm>

namespace kr {

namespace fs = std::filesystem;

namespace {

// Messages go to Interaction::inform; each ...Error string is the text of the Error raised right
// after the matching message.
const char* const kCompilerNotFound = TOptions::CompilerNotFoundMessage;
const char* const kDocumentsMissing =
    "\r\nThe Documents folder is not found !\t\r\nApplication will terminate.\t";
const char* const kDocumentsMissingError = "Documents folder is not found.";
const char* const kProgramFolderFailed = "\r\nWinKINO-RAX folder cannot make in the Documents "
                                         "folder !\t\r\nApplication will terminate.\t";
const char* const kProgramFolderFailedError =
    "WinKINO-RAX folder cannot make in the Documents folder.";

struct LibraryInfo {
    const char* key;
    const char* fileName;
    const char* fallbackNote;
};

// Indexed by static_cast<int>(TLibraryKind), so the row order must match the enum values 0, 1 and
// 2.
constexpr LibraryInfo kLibraries[] = {
    {"ReactionStep", "ReactionStepLibrary.krm",
     "The Definition file of Reaction Step Library is used default file."},
    {"AlgebraicEquation", "AlgebraicEquationLibrary.krm",
     "The Definition file of Algebraic Equation Library is used default file."},
    {"Event", "EventLibrary.krm", "The Definition file of Event Library is used default file."},
};

// Limits of the options dialog's fields; a hand-edited file must not hand the
// edit area a zero grid or the integrator a zero step.
constexpr int kGridSpacingMin = 5, kGridSpacingMax = 50;
// Stored values outside these limits are clamped, not refused: a stored tab Width of 40 becomes
// 100.
constexpr int kTabWidthMin = 100, kTabWidthMax = 300;
constexpr int kAutoSaveMin = 1, kAutoSaveMax = 30;

// Accepted SBML parameter modes, compared ignoring case and stored in this spelling.
constexpr const char* kSBMLModes[] = {"Incorporate", "NonConstantParameters", "AllParameters"};

// False for an empty path; the error_code overload keeps a missing or unreadable path from
// throwing.
bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

} // namespace

fs::path TOptions::OpenSettingsFile(const Folders& folders) {
    // No configuration folder (no home): the settings live in memory only.
    if (folders.configuration.empty()) return {};
    std::error_code ec;
    // When this fails the settings still work in memory; Flush reports the write failure.
    fs::create_directories(folders.configuration, ec);
    return folders.configuration / FileName;
}

// ini_ is built before the body runs, so every reader below works on the file at the path
// OpenSettingsFile returns.
TOptions::TOptions(const Folders& folders, Interaction& interaction, const TCompilerSearch& search)
    : ini_(OpenSettingsFile(folders)) {
    ReadCompiler(interaction, search);
    for (TLibraryKind kind :
         {TLibraryKind::ReactionStep, TLibraryKind::AlgebraicEquation, TLibraryKind::Event})
        ReadLibraryPath(kind, folders, interaction);
    ReadRemainingSections(interaction);
}

void TOptions::ClearCompiler() {
    UseCompiler = false;
    BCCBinFile.clear();
    BCCIncPath.clear();
    BCCLibPath.clear();
}

// Example: a fresh file yields UseCompiler=0 and three "First" paths, so FindCompiler runs; on
// success its three paths are stored with UseCompiler=1 and written at once.
void TOptions::ReadCompiler(Interaction& interaction, const TCompilerSearch& search) {
    UseCompiler = ini_.ReadBool("Compiler", "UseCompiler", false);
    BCCBinFile = ini_.ReadString("Compiler", "BCCBinFile", FirstMarker);
    BCCIncPath = ini_.ReadString("Compiler", "BCCIncPath", FirstMarker);
    BCCLibPath = ini_.ReadString("Compiler", "BCCLibPath", FirstMarker);

    // Only the fully untouched state counts as never configured; any one changed key skips the
    // search.
    if (!UseCompiler && BCCBinFile == FirstMarker && BCCIncPath == FirstMarker &&
        BCCLibPath == FirstMarker) {
        if (auto found = FindCompiler(search)) {
            UseCompiler = true;
            BCCBinFile = found->executable.string();
            BCCIncPath = found->includeFolder.string();
            BCCLibPath = found->libraryFolder.string();
        } else {
            // Empty paths are no longer "First", so this is asked once per settings file.
            interaction.inform(kCompilerNotFound);
            ClearCompiler();
        }
        WriteCompiler();
    }

    // A "First" left beside UseCompiler=1 names no compiler either, so it fails the same check.
    if (UseCompiler &&
        !(IsExecutableFile(BCCBinFile) && IsFolder(BCCIncPath) && IsFolder(BCCLibPath))) {
        interaction.inform(kCompilerNotFound);
        ClearCompiler();
        WriteCompiler();
    }
    // Read only: the key is written by hand, and its absence means the default.
    CompiledModelCacheMiB = std::clamp(
        ini_.ReadInteger("Compiler", "CacheSize", DefaultCompiledModelCacheMiB), 0, 1 << 20);
}

// A stored path is kept only while its parent folder exists. Otherwise, or when it was never set,
// the path becomes the library's file name in ProgramFolderName under the documents folder, such
// as documents/ProgramFolderName/EventLibrary.krm for Event. The resulting path is written back
// either way.
void TOptions::ReadLibraryPath(TLibraryKind kind, const Folders& folders,
                               Interaction& interaction) {
    const LibraryInfo& info = kLibraries[static_cast<int>(kind)];
    std::string& path = LibraryPath(kind);
    path = ini_.ReadString("Library", info.key, FirstMarker);

    if (path != FirstMarker) {
        fs::path folder = fs::path(path).parent_path();
        if (!IsFolder(folder)) {
            interaction.inform(std::string("\r\nWinKINO-RAX cannot find the folder '") +
                               folder.string() + "'" + " !!" + "\t" + "\r\n" + info.fallbackNote +
                               "\t");
            path = FirstMarker;
        }
    }
    if (path == FirstMarker) {
        // Both failures below are fatal: the message is shown first, then Error ends start-up.
        if (!IsFolder(folders.documents)) {
            interaction.inform(kDocumentsMissing);
            throw Error(kDocumentsMissingError);
        }
        fs::path programFolder = folders.documents / ProgramFolderName;
        std::error_code ec;
        fs::create_directories(programFolder, ec);
        if (ec || !IsFolder(programFolder)) {
            interaction.inform(kProgramFolderFailed);
            throw Error(kProgramFolderFailedError);
        }
        path = (programFolder / info.fileName).string();
    }
    WriteLibraryPath(kind);
}

// Each value read here is clamped or normalised and then written back, so hand edits outside the
// allowed forms are also replaced in the file.
void TOptions::ReadRemainingSections(Interaction& interaction) {
    GridVisible = ini_.ReadBool("Grid", "Visible", false);
    GridSnap = ini_.ReadBool("Grid", "Snap", false);
    GridSpacing =
        std::clamp(ini_.ReadInteger("Grid", "Spacing", 10), kGridSpacingMin, kGridSpacingMax);
    TabWidth = std::clamp(ini_.ReadInteger("Tab", "Width", 150), kTabWidthMin, kTabWidthMax);
    AutoSaveInterval =
        std::clamp(ini_.ReadInteger("AutoSave", "Interval", 5), kAutoSaveMin, kAutoSaveMax);
    WriteEditArea();

    // The numerical values are held to the limits every other source of them is held to:
    // a hand-edited value no run could use is said once, and the defaults are written back.
    TNumericalSettings defaults;
    defaults.Convergence = DefaultConvergence;
    Numerical = defaults;
    // The method sits in the Gear section beside the step values; CheckNumericalSettings below
    // also rewrites its spelling to the standard one.
    Numerical.Method = ini_.ReadString("Gear", "Method", "Gear");
    Numerical.MaxStepSize = ini_.ReadReal("Gear", "MaxStepSize", defaults.MaxStepSize);
    Numerical.Convergence = ini_.ReadReal("Gear", "Convergence", defaults.Convergence);
    Numerical.UseRandSeed = ini_.ReadBool("Rand", "UseRandSeed", false);
    Numerical.RandSeed = ini_.ReadInteger("Rand", "RandSeed", 0);
    try {
        CheckNumericalSettings(Numerical);
    } catch (const Error& e) {
        interaction.inform(std::string("\r\nThe settings file holds an unusable value in "
                                       "section Gear or Rand: ") +
                           e.what() + " The default values are used.\t");
        // One bad value discards all five numerical values, not only the one named in the message.
        Numerical = defaults;
    }
    // ExactOutputTimes and Stepping are not part of TNumericalSettings, so a rejected numerical
    // set leaves them alone.
    ExactOutputTimes = ini_.ReadBool("Gear", "ExactOutputTimes", false);
    Stepping = ini_.ReadString("Gear", "Stepping", "located");
    // Anything that does not match "literal" becomes "located"; a matching value keeps its stored
    // spelling.
    if (!EqualsIgnoreCase(Stepping, "literal")) Stepping = "located";
    WriteGear();
    WriteRand();

    std::string mode = ini_.ReadString("SBML", "Parameters", "Incorporate");
    SBMLParameters = "Incorporate";
    // The default "Incorporate" also covers an unknown or empty mode; a match replaces the stored
    // spelling with the table's.
    for (const char* known : kSBMLModes)
        if (EqualsIgnoreCase(mode, known)) SBMLParameters = known;
    WriteSBML();
}

void TOptions::WriteCompiler() {
    ini_.WriteBool("Compiler", "UseCompiler", UseCompiler);
    ini_.WriteString("Compiler", "BCCBinFile", BCCBinFile);
    ini_.WriteString("Compiler", "BCCIncPath", BCCIncPath);
    ini_.WriteString("Compiler", "BCCLibPath", BCCLibPath);
}

void TOptions::WriteLibraryPath(TLibraryKind kind) {
    ini_.WriteString("Library", kLibraries[static_cast<int>(kind)].key, LibraryPath(kind));
}

void TOptions::WriteEditArea() {
    ini_.WriteBool("Grid", "Visible", GridVisible);
    ini_.WriteBool("Grid", "Snap", GridSnap);
    ini_.WriteInteger("Grid", "Spacing", GridSpacing);
    ini_.WriteInteger("Tab", "Width", TabWidth);
    ini_.WriteInteger("AutoSave", "Interval", AutoSaveInterval);
}

void TOptions::WriteGear() {
    ini_.WriteString("Gear", "Method", Numerical.Method);
    ini_.WriteReal("Gear", "MaxStepSize", Numerical.MaxStepSize);
    ini_.WriteReal("Gear", "Convergence", Numerical.Convergence);
    ini_.WriteBool("Gear", "ExactOutputTimes", ExactOutputTimes);
    ini_.WriteString("Gear", "Stepping", Stepping);
}

void TOptions::WriteRand() {
    ini_.WriteBool("Rand", "UseRandSeed", Numerical.UseRandSeed);
    ini_.WriteInteger("Rand", "RandSeed", Numerical.RandSeed);
}

void TOptions::WriteSBML() {
    ini_.WriteString("SBML", "Parameters", SBMLParameters);
}

// Uses the member defaults of TNumericalSettings; ExactOutputTimes and Stepping keep their values
// but are rewritten along with the Gear section.
void TOptions::ResetNumericalValues() {
    Numerical = TNumericalSettings{};
    WriteGear();
    WriteRand();
}

bool TOptions::ChooseCompiler(bool useCompiler, const std::string& executable) {
    bool usable = true;
    if (useCompiler) {
        // The include and library folders are derived from the executable's location; an empty
        // executable name is refused even when that location checks out.
        TCompilerLocation location = CompilerLocationOf(executable);
        usable = !executable.empty() && IsUsableCompiler(location);
        if (usable) {
            UseCompiler = true;
            BCCBinFile = location.executable.string();
            BCCIncPath = location.includeFolder.string();
            BCCLibPath = location.libraryFolder.string();
        } else {
            ClearCompiler();
        }
    } else {
        UseCompiler = false;
    }
    WriteCompiler();
    return usable;
}

// Clears the paths as well as the switch, so the next start finds no "First" marker and runs no
// new search.
void TOptions::DisableCompiler() {
    ClearCompiler();
    WriteCompiler();
}

// BCCBinFile is the program itself. -shared with -fPIC builds a position-independent shared
// library, and -lm comes after the source.
std::vector<std::string> TOptions::CompileArguments(const std::string& source,
                                                    const std::string& output) const {
    return {BCCBinFile, "-O2", "-shared", "-fPIC", "-o", output, source, "-lm"};
}

// Keys live in section "Form" under the prefix "Position"; keys missing there keep the values of
// `current`.
TWindowPlacement TOptions::ReadMainWindowPlacement(const TWindowPlacement& current) const {
    return ReadWindowPlacement(ini_, "Form", "Position", current);
}

void TOptions::WriteMainWindowPlacement(const TWindowPlacement& placement) {
    WriteWindowPlacement(ini_, "Form", "Position", placement);
}

} // namespace kr
