#pragma once

#include "settings/CompilerSearch.h"
#include "settings/IniFile.h"
#include "settings/NumericalSettings.h"
#include "settings/WindowPlacement.h"

#include <array>
#include <string>
#include <vector>

namespace kr {

class Interaction;
struct Folders;

enum class TLibraryKind { ReactionStep = 0, AlgebraicEquation = 1, Event = 2 };

// The per-user settings, read once from "KINORAX2.ini" at start-up and kept in
// memory; each Write... stores one section in the memory copy of the file, which
// reaches the disk on Flush or when the object is destroyed.
class TOptions {
public:
    static constexpr const char* FileName = "KINORAX2.ini";
    static constexpr const char* FirstMarker = "First"; // "never configured"
    static constexpr const char* ProgramFolderName = "WinKINO-RAX";

    // Shown once when no compiler is found (the desktop program's words).
    static constexpr const char* CompilerNotFoundMessage =
        "\r\nWinKINO-RAX cannot find 'The Embarcadero BCC32C C++ Compiler'.\t\r\n"
        "Numerical calculations can be performed by using an internal interpreter.\t\r\n"
        "The compiler can be downloaded and configured in 'Edit -> Options' menu.\t";

    // "Ok" of the options dialog with a compiler it cannot use.
    static constexpr const char* CompilerNotInstalledMessage =
        "\r\nThe Borland C++ Compiler has not installed correctly.\t\r\nChange to interpreter "
        "mode.";

    // Not stored: the integrator's initial and minimum step.
    static constexpr double InitialStep = 1E-6;
    static constexpr double MinimumStep = 1E-12;

    // The start-up sequence: opens the file in `folders.configuration`, finds or
    // checks the compiler, settles the library paths, reads the remaining
    // sections and writes each back. Messages go to `interaction`. Raises Error
    // when the documents folder is missing or the program's folder in it cannot
    // be made (the program then ends).
    TOptions(const Folders& folders, Interaction& interaction, const TCompilerSearch& search);

    // Compiler
    bool UseCompiler = false;
    std::string BCCBinFile = FirstMarker;
    std::string BCCIncPath = FirstMarker;
    std::string BCCLibPath = FirstMarker;
    // Size limit of the folder of compiled models kept between runs, in MiB ("CacheSize" in
    // the Compiler section; 0 keeps none).
    static constexpr int DefaultCompiledModelCacheMiB = 256;
    int CompiledModelCacheMiB = DefaultCompiledModelCacheMiB;

    // Library documents, indexed by TLibraryKind
    std::array<std::string, 3> LibraryPaths{FirstMarker, FirstMarker, FirstMarker};
    std::string& LibraryPath(TLibraryKind kind) { return LibraryPaths[static_cast<int>(kind)]; }
    const std::string& LibraryPath(TLibraryKind kind) const {
        return LibraryPaths[static_cast<int>(kind)];
    }

    // Edit area
    bool GridVisible = false;
    bool GridSnap = false;
    int GridSpacing = 10;
    int TabWidth = 150;
    int AutoSaveInterval = 5; // minutes
    int AutoSaveMilliseconds() const { return AutoSaveInterval * 60000; }

    // Numerical calculation (sections Gear and Rand)
    TNumericalSettings Numerical;
    // Record outputs at exactly the output times instead of the first step past them.
    bool ExactOutputTimes = false;
    // "located" or "literal": how runs treat discontinuities (kept with the settings,
    // not with documents).
    std::string Stepping = "located";

    // SBML import: "Incorporate", "NonConstantParameters" or "AllParameters"
    std::string SBMLParameters = "Incorporate";

    void WriteCompiler();
    void WriteLibraryPath(TLibraryKind kind);
    void WriteEditArea(); // sections Grid, Tab and AutoSave
    void WriteGear();
    void WriteRand();
    void WriteSBML();

    // Back to the default numerical values, written to the Gear and Rand sections.
    void ResetNumericalValues();

    // "Ok" of the options dialog: with `useCompiler` the executable's folders are derived
    // (CompilerLocationOf) and, when it is usable, compiled models are switched on with
    // these paths; an unusable one switches them off and clears the paths (false is
    // returned: the caller shows CompilerNotInstalledMessage). Without `useCompiler` only
    // the switch goes off. The Compiler section is written either way.
    bool ChooseCompiler(bool useCompiler, const std::string& executable);

    // Switches compiled models off for good after a failed compilation.
    void DisableCompiler();

    // Arguments (no shell) that compile `source` into the shared library `output`.
    std::vector<std::string> CompileArguments(const std::string& source,
                                              const std::string& output) const;

    TWindowPlacement ReadMainWindowPlacement(const TWindowPlacement& current) const;
    void WriteMainWindowPlacement(const TWindowPlacement& placement);

    TIniFile& Ini() { return ini_; }
    const TIniFile& Ini() const { return ini_; }
    // Writes the settings file now; raises Error on failure.
    void Flush() { ini_.Flush(); }

private:
    static std::filesystem::path OpenSettingsFile(const Folders& folders);
    void ReadCompiler(Interaction& interaction, const TCompilerSearch& search);
    void ReadLibraryPath(TLibraryKind kind, const Folders& folders, Interaction& interaction);
    void ReadRemainingSections(Interaction& interaction);
    void ClearCompiler();

    TIniFile ini_;
};

} // namespace kr
