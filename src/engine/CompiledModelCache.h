#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class TProcessStop;

// A 128-bit FNV-1a digest of `text` as 32 hexadecimal digits.
std::string ContentDigest(std::string_view text);

// The compiled model libraries kept between runs, one file per library in a folder of the
// user's own (mode 0700), named by a digest of everything that makes the library what it
// is: the stamped source, the compiler (its path and what it says of its version), the
// compile arguments and this program's version. Each file carries a trailer with the
// library's length and digest, so a damaged file is found and built again, never loaded.
// Files appear whole (written under a unique temporary name, then renamed), so processes
// that build the same model at once each use a complete library and one of them stays.
// The folder is held to a size limit by removing the least recently used files. Any
// failure (a read-only or full disk, a folder someone else could write to) only means
// that nothing is found or kept: the caller compiles as without a cache.
class TCompiledModelCache {
public:
    // `limitBytes` 0 keeps nothing.
    TCompiledModelCache(std::filesystem::path folder, std::uintmax_t limitBytes);

    const std::filesystem::path& Folder() const { return folder_; }
    std::uintmax_t LimitBytes() const { return limit_; }

    // The key of one library; asks the compiler for its version the first time (`stop` ends
    // that question early). Empty, so that nothing is found or kept, for a compiler that
    // does not say its version within a second.
    std::string Key(std::string_view stampedSource, const std::vector<std::string>& arguments,
                    const TProcessStop* stop = nullptr);

    // The library kept under `key` when its file is whole; marks it as just used. A damaged
    // file is removed.
    std::optional<std::string> Find(const std::string& key);

    // Keeps `library` under `key`, then removes the least recently used files beyond the
    // limit (never this one). False when it could not be kept.
    bool Store(const std::string& key, const std::string& library);

    // Removes least recently used libraries until the folder holds at most the limit, keeping
    // `keep`; also removes temporary files and build folders left by programs that ended while
    // writing or building.
    void Evict(const std::string& keep = {});

    // The path of the file of `key`.
    std::filesystem::path EntryPath(const std::string& key) const;

    // Whether libraries may be found and kept here: the folder exists (made when missing), is
    // this user's own and nobody else may write to it.
    bool Usable();

    // A new private folder (mode 0700) in the cache folder for a build that goes on after its
    // run, named with BuildFolderPrefix; removed by that build when it ends, or by Evict when
    // it is left older than any build may take. Nothing when the folder is not usable.
    std::optional<std::filesystem::path> MakeBuildFolder();
    static constexpr std::string_view BuildFolderPrefix = ".build-";

private:
    // The compiler's path and its --version output, asked once per executable and cache.
    std::string CompilerIdentity(const std::string& executable, const TProcessStop* stop);

    std::filesystem::path folder_;
    std::uintmax_t limit_;
    std::mutex mutex_;
    std::map<std::string, std::string> identities_;
    std::optional<bool> usable_;
};

} // namespace kr
