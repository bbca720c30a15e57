#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kr {

// Where a first start looks for a C compiler. Taken from the environment by the
// program; tests fill it with their own folders.
struct TCompilerSearch {
    std::string searchPath; // PATH, folders separated by ":"
    std::filesystem::path includeFolder = "/usr/include";
    std::filesystem::path libraryFolder = "/usr/lib";

    static TCompilerSearch FromEnvironment();
};

struct TCompilerLocation {
    std::filesystem::path executable;
    std::filesystem::path includeFolder;
    std::filesystem::path libraryFolder;
};

// The folders of a compiler chosen by its executable: "include" and "lib" beside the
// folder that holds it ("/usr/bin/cc" gives "/usr/include" and "/usr/lib"), the way a
// compiler installation is laid out.
TCompilerLocation CompilerLocationOf(const std::filesystem::path& executable);
// An executable file with both folders present.
bool IsUsableCompiler(const TCompilerLocation& location);

// An absolute path to a regular file this user may execute.
bool IsExecutableFile(const std::filesystem::path& path);

// The first folder of `searchPath` holding an executable `name`. Empty and
// relative entries are skipped: they would depend on the current folder.
std::optional<std::filesystem::path> FindExecutableOnPath(std::string_view name,
                                                          std::string_view searchPath);

// The first of "cc", "gcc", "clang", "tcc" on the search path, when the
// include and library folders exist as well.
std::optional<TCompilerLocation> FindCompiler(const TCompilerSearch& search);

} // namespace kr
