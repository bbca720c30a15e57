/*
 * Looks for a C compiler for a first start. FindCompiler first checks that the include and library
 * folders exist, then tries "cc", "gcc", "clang" and "tcc" in that order against a colon-separated
 * search path, returning the first executable found with both folders. CompilerLocationOf and
 * IsUsableCompiler derive and check the same three paths for a compiler chosen directly.
 */
#include "settings/CompilerSearch.h"

#include <cstdlib>
#include <unistd.h>

namespace kr {

namespace fs = std::filesystem;

TCompilerSearch TCompilerSearch::FromEnvironment() {
    TCompilerSearch search;
    if (const char* path = std::getenv("PATH")) search.searchPath = path;
    return search;
}

bool IsExecutableFile(const fs::path& path) {
    std::error_code ec;
    // The error_code overload makes a missing file or an unreadable folder give false instead of
    // throwing; access tests the execute permission of the real user.
    return path.is_absolute() && fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> FindExecutableOnPath(std::string_view name, std::string_view searchPath) {
    while (true) {
        // Each pass takes the text up to the next colon; when none is left the remainder is the
        // last entry and is still tried, so "/usr/bin::/bin" tries /usr/bin and then /bin,
        // skipping the empty one.
        size_t colon = searchPath.find(':');
        fs::path folder(searchPath.substr(0, colon));
        if (folder.is_absolute()) {
            // Normalizing turns "/usr/bin/../bin/cc" into "/usr/bin/cc".
            fs::path candidate = (folder / name).lexically_normal();
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        searchPath.remove_prefix(colon + 1);
    }
}

std::optional<TCompilerLocation> FindCompiler(const TCompilerSearch& search) {
    std::error_code ec;
    if (!fs::is_directory(search.includeFolder, ec) || !fs::is_directory(search.libraryFolder, ec))
        return std::nullopt;
    for (const char* name : {"cc", "gcc", "clang", "tcc"})
        if (auto executable = FindExecutableOnPath(name, search.searchPath))
            return TCompilerLocation{*executable, search.includeFolder, search.libraryFolder};
    return std::nullopt;
}

TCompilerLocation CompilerLocationOf(const std::filesystem::path& executable) {
    std::filesystem::path root = executable.parent_path().parent_path();
    return {executable, root / "include", root / "lib"};
}

bool IsUsableCompiler(const TCompilerLocation& location) {
    std::error_code ec;
    return IsExecutableFile(location.executable) &&
           std::filesystem::is_directory(location.includeFolder, ec) &&
           std::filesystem::is_directory(location.libraryFolder, ec);
}

} // namespace kr
