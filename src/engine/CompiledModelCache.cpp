#include "engine/CompiledModelCache.h"

#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KR_VERSION
#define KR_VERSION "unknown"
#endif

namespace kr {

namespace fs = std::filesystem;

namespace {

// Every kept file ends with this trailer: a mark, the library's length (16 hexadecimal
// digits) and its digest (32).
constexpr std::string_view TrailerMark = "\nKRCACHE1";
constexpr size_t TrailerSize = TrailerMark.size() + 16 + 32;
// A larger file is no library of ours.
constexpr std::uintmax_t LargestEntry = std::uintmax_t(1) << 30;
constexpr std::string_view TemporaryPrefix = ".tmp-";
// The note of a compiler's identity: "compiler-" and the digest of its path.
constexpr std::string_view CompilerNotePrefix = "compiler-";
// A larger note is none of ours.
constexpr off_t LargestNote = 1 << 20;
// A temporary file this old belongs to a program that ended while writing it.
constexpr auto LeftTemporaryAge = std::chrono::hours(1);
// A build folder this old belongs to a build that ended without removing it (a build may
// take a day at most).
constexpr auto LeftBuildFolderAge = std::chrono::hours(48);
// How long the compiler may take to say its version (a few milliseconds as a rule).
constexpr std::chrono::milliseconds IdentityTimeLimit{1000};

std::string Trailer(const std::string& library) {
    char length[17];
    std::snprintf(length, sizeof length, "%016llx",
                  static_cast<unsigned long long>(library.size()));
    return std::string(TrailerMark) + length + ContentDigest(library);
}

bool IsDigest(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool IsEntryName(const std::string& name) {
    return name.size() == 32 + 3 && name.compare(32, 3, ".so") == 0 &&
           IsDigest(std::string_view(name).substr(0, 32));
}

// Whether `fd` is the file at `path` now (not one removed or replaced since it was opened).
bool SameFile(int fd, const fs::path& path) {
    struct stat open {
    }, now{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
           open.st_dev == now.st_dev && open.st_ino == now.st_ino;
}

// The identity of a compiler's file as it is now (followed through links): device, inode, size
// and the times of its last change; empty when it cannot be read.
std::string CompilerSignature(const std::string& executable) {
    struct stat info {};
    if (executable.empty() || ::stat(executable.c_str(), &info) != 0) return {};
    char text[160];
    std::snprintf(
        text, sizeof text, "%llu %llu %lld %lld.%09ld %lld.%09ld",
        static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
        static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
        info.st_mtim.tv_nsec, static_cast<long long>(info.st_ctim.tv_sec), info.st_ctim.tv_nsec);
    return text;
}

bool ReadAll(int fd, std::string& text, size_t size) {
    text.resize(size);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string ContentDigest(std::string_view text) {
    // FNV-1a with 128 bits: offset basis and prime of the published parameters.
    unsigned __int128 hash =
        (static_cast<unsigned __int128>(0x6c62272e07bb0142ull) << 64) | 0x62b821756295c58dull;
    const unsigned __int128 prime = (static_cast<unsigned __int128>(1) << 88) | 0x13b;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= prime;
    }
    char digits[33];
    std::snprintf(digits, sizeof digits, "%016llx%016llx",
                  static_cast<unsigned long long>(hash >> 64),
                  static_cast<unsigned long long>(hash));
    return digits;
}

TCompiledModelCache::TCompiledModelCache(fs::path folder, std::uintmax_t limitBytes)
    : folder_(std::move(folder)), limit_(limitBytes) {}

fs::path TCompiledModelCache::EntryPath(const std::string& key) const {
    return folder_ / (key + ".so");
}

bool TCompiledModelCache::Usable() {
    std::lock_guard lock(mutex_);
    if (usable_) return *usable_;
    usable_ = false;
    if (folder_.empty() || limit_ == 0) return false;
    std::error_code ec;
    fs::create_directories(folder_.parent_path(), ec);
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // Libraries found here are run: a folder that is a link or that others may write to
    // (they could put their own code under a model's name) is not used.
    struct stat info {};
    if (::lstat(folder_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 022) != 0)
        return false;
    usable_ = true;
    return true;
}

std::optional<fs::path> TCompiledModelCache::MakeBuildFolder() {
    if (!Usable()) return std::nullopt;
    std::string name = (folder_ / (std::string(BuildFolderPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(name.data())) return std::nullopt;
    return fs::path(name);
}

fs::path TCompiledModelCache::NotePath(const std::string& executable) const {
    return folder_ / (std::string(CompilerNotePrefix) + ContentDigest(executable));
}

std::string TCompiledModelCache::KnownIdentity(const std::string& executable) {
    {
        std::lock_guard lock(mutex_);
        auto known = identities_.find(executable);
        if (known != identities_.end()) return known->second;
    }
    if (!Usable()) return {};
    const std::string signature = CompilerSignature(executable);
    if (signature.empty()) return {};
    int fd = ::open(NotePath(executable).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    std::string note;
    const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      info.st_size <= LargestNote &&
                      ReadAll(fd, note, static_cast<size_t>(info.st_size));
    ::close(fd);
    // Only a note of the compiler file as it is now.
    const std::string head = executable + "\n" + signature + "\n";
    if (!read || note.compare(0, head.size(), head) != 0) return {};
    std::lock_guard lock(mutex_);
    identities_.emplace(executable, note);
    return note;
}

std::string TCompiledModelCache::CompilerIdentity(const std::string& executable,
                                                  const TProcessStop* stop) {
    std::string identity = KnownIdentity(executable);
    if (!identity.empty()) return identity;
    const std::string signature = CompilerSignature(executable);
    // Asked before a library is built: a compiler that does not answer at once cannot be told
    // apart from another, so nothing of it is kept (an empty identity).
    ProcessResult version = RunProcess({executable, "--version"}, "/", IdentityTimeLimit, stop);
    // One ended by a signal has not answered either.
    if (version.started && !version.timedOut && !version.stopped && version.exitCode >= 0 &&
        !signature.empty())
        identity = executable + "\n" + signature + "\n" + std::to_string(version.exitCode) + "\n" +
                   version.output;
    if (!identity.empty() && Usable()) {
        // Noted for later programs, so that they find kept libraries without asking.
        std::string temporary = (folder_ / (std::string(TemporaryPrefix) + "note-XXXXXX")).string();
        int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd >= 0) {
            bool written = WriteAll(fd, identity);
            written = ::close(fd) == 0 && written;
            if (!written || ::rename(temporary.c_str(), NotePath(executable).c_str()) != 0)
                ::unlink(temporary.c_str());
        }
    }
    std::lock_guard lock(mutex_);
    if (!version.stopped) identities_.emplace(executable, identity);
    return identity;
}

std::string TCompiledModelCache::KeyWith(const std::string& identity,
                                         std::string_view stampedSource,
                                         const std::vector<std::string>& arguments) const {
    std::string text = "kinorax compiled model\n";
    text += KR_VERSION;
    text += '\n';
    text += identity;
    for (const std::string& argument : arguments) {
        text += '\0';
        text += argument;
    }
    text += '\n';
    text += stampedSource;
    return ContentDigest(text);
}

std::string TCompiledModelCache::Key(std::string_view stampedSource,
                                     const std::vector<std::string>& arguments,
                                     const TProcessStop* stop) {
    const std::string identity =
        CompilerIdentity(arguments.empty() ? std::string() : arguments[0], stop);
    if (identity.empty()) return {};
    return KeyWith(identity, stampedSource, arguments);
}

std::optional<std::string>
TCompiledModelCache::KnownKey(std::string_view stampedSource,
                              const std::vector<std::string>& arguments) {
    const std::string identity = arguments.empty() ? std::string() : KnownIdentity(arguments[0]);
    if (identity.empty()) return std::nullopt;
    return KeyWith(identity, stampedSource, arguments);
}

TCompiledModelCache::TBuildLock TCompiledModelCache::LockBuild(const std::string& digest) {
    TBuildLock result;
    if (!IsDigest(digest) || !Usable()) return result;
    const fs::path path = folder_ / (std::string(LockPrefix) + digest);
    // A holder that has finished removes the file while it holds it; a lock taken on such a
    // file in the meantime is no lock, so it is taken again on the file now there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return result;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            result.State = busy ? TLockState::Busy : TLockState::Unavailable;
            return result;
        }
        if (SameFile(fd, path)) {
            result.State = TLockState::Held;
            result.Descriptor = fd;
            return result;
        }
        ::close(fd);
    }
    result.State = TLockState::Busy;
    return result;
}

void TCompiledModelCache::RemoveBuildLock(const std::string& digest, int descriptor) {
    if (!IsDigest(digest) || descriptor < 0) return;
    const fs::path path = folder_ / (std::string(LockPrefix) + digest);
    if (SameFile(descriptor, path)) ::unlink(path.c_str());
}

std::optional<std::string> TCompiledModelCache::Find(const std::string& key) {
    if (key.empty() || !Usable()) return std::nullopt;
    const fs::path path = EntryPath(key);
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::string content;
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                 static_cast<std::uintmax_t>(info.st_size) <= LargestEntry &&
                 static_cast<size_t>(info.st_size) > TrailerSize &&
                 ReadAll(fd, content, static_cast<size_t>(info.st_size));
    std::string library;
    if (whole) {
        library = content.substr(0, content.size() - TrailerSize);
        whole = content.compare(library.size(), TrailerSize, Trailer(library)) == 0;
    }
    if (whole) {
        // The time of last use orders the files for eviction.
        ::futimens(fd, nullptr);
    } else {
        // Removed unless another program has meanwhile put a whole file in its place.
        struct stat now {};
        if (::lstat(path.c_str(), &now) == 0 && now.st_ino == info.st_ino &&
            now.st_dev == info.st_dev)
            ::unlink(path.c_str());
    }
    ::close(fd);
    if (!whole) return std::nullopt;
    return library;
}

bool TCompiledModelCache::Store(const std::string& key, const std::string& library) {
    if (key.empty() || !Usable() || library.size() + TrailerSize > limit_) return false;
    std::string temporary = (folder_ / (std::string(TemporaryPrefix) + key + "-XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool written = WriteAll(fd, library) && WriteAll(fd, Trailer(library));
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), EntryPath(key).c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    Evict(key);
    return true;
}

void TCompiledModelCache::Evict(const std::string& keep) {
    if (!Usable()) return;
    struct Entry {
        fs::path path;
        std::uintmax_t size;
        fs::file_time_type used;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        const std::string name = it->path().filename().string();
        if (name.rfind(BuildFolderPrefix, 0) == 0 && it->is_directory(entryError) &&
            !it->is_symlink(entryError)) {
            fs::file_time_type changed = it->last_write_time(entryError);
            if (!entryError && now - changed > LeftBuildFolderAge)
                fs::remove_all(it->path(), entryError);
            continue;
        }
        if (!it->is_regular_file(entryError)) continue;
        fs::file_time_type used = it->last_write_time(entryError);
        if (entryError) continue;
        if (name.rfind(TemporaryPrefix, 0) == 0) {
            if (now - used > LeftTemporaryAge) fs::remove(it->path(), entryError);
            continue;
        }
        if (name.rfind(LockPrefix, 0) == 0) {
            // Left by a build that ended without removing it: removed once nobody holds it.
            if (now - used > LeftTemporaryAge) {
                TBuildLock lock = LockBuild(name.substr(LockPrefix.size()));
                if (lock.State == TLockState::Held) {
                    RemoveBuildLock(name.substr(LockPrefix.size()), lock.Descriptor);
                    ::close(lock.Descriptor);
                }
            }
            continue;
        }
        if (!IsEntryName(name)) continue;
        std::uintmax_t size = it->file_size(entryError);
        if (entryError) continue;
        entries.push_back({it->path(), size, used});
        total += size;
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.used < b.used; });
    const std::string kept = keep.empty() ? std::string() : keep + ".so";
    for (const Entry& entry : entries) {
        if (total <= limit_) break;
        if (entry.path.filename() == kept) continue;
        std::error_code removeError;
        fs::remove(entry.path, removeError);
        // Gone either way: removed here or by another program evicting at the same time.
        total -= entry.size;
    }
}

} // namespace kr
