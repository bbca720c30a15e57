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
    // that question early) and notes the answer in the folder for later programs, with the
    // compiler file's identity (device, inode, size and times), which is part of the key.
    // Empty, so that nothing is found or kept, for a compiler that does not say its version
    // within a second.
    std::string Key(std::string_view stampedSource, const std::vector<std::string>& arguments,
                    const TProcessStop* stop = nullptr);
    // The same key when it is known without asking the compiler: asked before by this object,
    // or noted in the folder for the compiler file as it is now. Nothing otherwise; then no
    // library of this compiler is in the cache (the note is made before a library is kept).
    std::optional<std::string> KnownKey(std::string_view stampedSource,
                                        const std::vector<std::string>& arguments);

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

    // A lock on the build of one model, so that programs running the same model at once build
    // it once: a file ".lock-DIGEST" of the folder held with flock by one open file at a time.
    // The lock goes with the last descriptor of that file, so a holder that dies leaves none.
    enum class TLockState { Held, Busy, Unavailable };
    struct TBuildLock {
        TLockState State = TLockState::Unavailable;
        int Descriptor = -1; // when Held; the caller closes it
    };
    // Takes the lock of `digest` (32 hexadecimal digits) without waiting.
    TBuildLock LockBuild(const std::string& digest);
    // Removes the lock file of `digest` when `descriptor` holds it: its build is done.
    void RemoveBuildLock(const std::string& digest, int descriptor);
    static constexpr std::string_view LockPrefix = ".lock-";

private:
    // The compiler's path, its file's identity and its --version output, asked once per
    // executable and cache.
    std::string CompilerIdentity(const std::string& executable, const TProcessStop* stop);
    // The identity known without asking the compiler, or empty.
    std::string KnownIdentity(const std::string& executable);
    std::filesystem::path NotePath(const std::string& executable) const;
    std::string KeyWith(const std::string& identity, std::string_view stampedSource,
                        const std::vector<std::string>& arguments) const;

    std::filesystem::path folder_;
    std::uintmax_t limit_;
    std::mutex mutex_;
    std::map<std::string, std::string> identities_;
    std::optional<bool> usable_;
};

} // namespace kr
