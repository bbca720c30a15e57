// kinorax-compile [--lock DIGEST] FOLDER CACHE LIMIT TIME-LIMIT-MS {NAME COUNT ARGUMENT...}...
//
// Builds the libraries of one model in FOLDER (a private build folder in the cache folder
// CACHE, holding the stamped source of each library as NAME.source) with the compiler
// arguments given, keeps them in the cache as every build does (a file written under a unique
// name and renamed into place, with its trailer), and removes FOLDER. Started in the background
// by a program whose run goes on interpreted meanwhile (and may end before the build); what
// comes of it is seen in the cache. With --lock, descriptor 3 holds the build lock of the model
// (DIGEST), whose file is removed once the libraries are kept; the lock itself goes when this
// program ends. It runs at idle priority, and SIGTERM ends it with its compiler.
// Exit code 0 when every library is kept, 1 when a library could not be built, 3 when the
// libraries were built but cannot be kept, 2 on bad arguments.

#include "engine/CodeGenerator.h"
#include "engine/CompiledModelCache.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/InterruptCleanup.h"
#include "platform/Process.h"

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

// The descriptor that holds the build lock when one is given.
constexpr int LockDescriptor = 3;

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

// Builds `sources` in `folder` and keeps the libraries in `cache`: the exit code.
int BuildAndKeep(const kr::TModelSources& sources, const fs::path& folder,
                 kr::TCompiledModelCache& cache, std::chrono::milliseconds timeLimit) {
    if (!cache.Usable()) return 3;
    // A library that cannot be told apart from another's (no compiler identity) is never kept,
    // so building it here would be for nothing.
    for (const kr::TModelSources::Unit& unit : sources.Units)
        if (cache.Key(unit.Source, unit.Arguments).empty()) return 3;
    // Libraries kept meanwhile by another run are taken from the cache, the others compiled
    // and kept.
    kr::TCompileReport report =
        kr::BuildModelSources(sources, folder, timeLimit, {&cache, nullptr});
    if (!report.Built) return 1;
    for (const kr::TModelSources::Unit& unit : sources.Units)
        if (!cache.Find(cache.Key(unit.Source, unit.Arguments))) return 3;
    return 0;
}

int Build(std::vector<std::string> args) {
    std::string lockDigest;
    if (args.size() >= 2 && args[0] == "--lock") {
        lockDigest = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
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
    // Removed by the signal handler too when SIGTERM ends the build.
    const int folderTicket = kr::interrupt_cleanup::RememberFolder(folder.string());
    struct TicketRelease {
        int ticket;
        ~TicketRelease() { kr::interrupt_cleanup::Forget(ticket); }
    } release{folderTicket};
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
    const int result =
        BuildAndKeep(sources, folder, cache, std::chrono::milliseconds(*milliseconds));
    // The build is over, whatever came of it: the lock file goes while it is still held, so a
    // program that takes the lock next finds the libraries, or builds again after a failure.
    if (!lockDigest.empty()) cache.RemoveBuildLock(lockDigest, LockDescriptor);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // The build takes only what nothing else wants, and so does the compiler it starts.
    kr::RunAtIdlePriority();
    kr::interrupt_cleanup::InstallDefaultHandlers();
    try {
        return Build(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception&) {
        return 1;
    }
}
