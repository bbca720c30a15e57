// kinorax-compile FOLDER CACHE LIMIT TIME-LIMIT-MS {NAME COUNT ARGUMENT...}...
//
// Builds the libraries of one model in FOLDER (a private build folder in the cache folder
// CACHE, holding the stamped source of each library as NAME.source) with the compiler
// arguments given, keeps them in the cache as every build does (a file written under a unique
// name and renamed into place, with its trailer), and removes FOLDER. Started detached by a
// program whose run ended before its build did; what comes of it is seen only in the cache.
// Exit code 0 when every library is kept, 1 otherwise, 2 on bad arguments.

#include "engine/CodeGenerator.h"
#include "engine/CompiledModelCache.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

template <typename Number> std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Removes the build folder however the build ends.
struct FolderRemoval {
    fs::path folder;
    ~FolderRemoval() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

int Build(const std::vector<std::string>& args) {
    if (args.size() < 4) return 2;
    const fs::path folder = args[0];
    const fs::path cacheFolder = args[1];
    // Only a build folder of the cache is worked in and removed.
    if (!folder.is_absolute() ||
        folder.lexically_normal().parent_path() !=
            (cacheFolder / "x").lexically_normal().parent_path() ||
        folder.filename().string().rfind(kr::TCompiledModelCache::BuildFolderPrefix, 0) != 0)
        return 2;
    FolderRemoval removal{folder};
    const auto limit = ParseNumber<std::uintmax_t>(args[2]);
    const auto milliseconds = ParseNumber<long long>(args[3]);
    if (!limit || !milliseconds || *milliseconds <= 0) return 2;

    kr::TModelSources sources;
    for (size_t a = 4; a < args.size();) {
        kr::TModelSources::Unit unit;
        unit.Name = args[a++];
        if (unit.Name != "SDE" && unit.Name != "ARE" && unit.Name != "EVE") return 2;
        const auto count = a < args.size() ? ParseNumber<size_t>(args[a++]) : std::nullopt;
        if (!count || *count == 0 || *count > args.size() - a) return 2;
        unit.Arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(a),
                              args.begin() + static_cast<std::ptrdiff_t>(a + *count));
        a += *count;
        try {
            unit.Source = kr::ReadWholeFile(folder / (unit.Name + ".source"));
        } catch (const kr::Error&) {
            return 2;
        }
        sources.Units.push_back(std::move(unit));
    }
    if (sources.Units.empty()) return 2;

    kr::TCompiledModelCache cache(cacheFolder, *limit);
    if (!cache.Usable()) return 1;
    // A library that cannot be told apart from another's (no compiler identity) is never kept,
    // so building it here would be for nothing.
    for (const kr::TModelSources::Unit& unit : sources.Units)
        if (cache.Key(unit.Source, unit.Arguments).empty()) return 1;
    // Libraries kept meanwhile by another run are taken from the cache, the others compiled
    // and kept.
    kr::TCompileReport report = kr::BuildModelSources(
        sources, folder, std::chrono::milliseconds(*milliseconds), {&cache, nullptr});
    return report.Built ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Build(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception&) {
        return 1;
    }
}
