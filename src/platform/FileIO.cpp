/*
 * Reads whole files and writes output in one of two ways: directly, for work files, or through
 * TOutputFile. TOutputFile stages content in a hidden temporary file beside the link-resolved
 * target and renames it over that target only on commit. Its constructor checks the target with
 * OutputTargetProblem and registers the temporary for interrupt cleanup. Write buffers up to 64
 * KiB. Only the first of Commit, CommitAs or CommitPartial can succeed; after it, later commits
 * and writes fail with EBADF. Without a commit, the destructor deletes the temporary and the old
 * target stays as it was.
 */
#include "platform/FileIO.h"

#include "platform/Errors.h"
#include "platform/InterruptCleanup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kr {

namespace fs = std::filesystem;

namespace {

constexpr size_t BufferSize = 1 << 16;

// The process's umask, read without changing it.
mode_t CurrentUmask() {
    // Reading /proc avoids umask(), which can only query the mask by setting a new one. The field
    // is octal, so "Umask:\t0027" gives 027; 022 is assumed when the line is missing.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

std::string Reason(int error) {
    return std::strerror(error);
}

} // namespace

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("Cannot open " + path.string() + ": " + Reason(errno));
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw Error("Cannot read " + path.string());
    return content.str();
}

void WriteFileAtomically(const fs::path& path, const std::string& content) {
    TOutputFile file(path);
    file.Write(content);
    file.Commit();
}

// Not atomic: it truncates an existing file, creates a new one as 0600, and refuses a symlink as
// the last path part. A write that returns 0 is reported as ENOSPC, and a close failure is
// reported only when the writes succeeded.
void WriteWorkFile(const fs::path& path, std::string_view content) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw Error("Cannot write " + path.string() + ": " + Reason(errno));
    size_t done = 0;
    int error = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw Error("Cannot write " + path.string() + ": " + Reason(error));
}

// Stops after 40 hops so that a link loop ends, and returns the last path reached when a link
// cannot be read. A relative target is joined to the link's own folder, so "out/x" pointing to
// "../y" becomes "out/../y".
fs::path FollowLinks(const fs::path& path) {
    fs::path current = path;
    std::error_code ec;
    for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(current, ec)); ++depth) {
        fs::path target = fs::read_symlink(current, ec);
        if (ec) break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

namespace {

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return !b.empty() && fs::equivalent(a, b, ec);
}

// No write permission bit at all, or none the system grants this user.
bool ReadOnly(const fs::path& path, const struct stat& info, int access) {
    return (info.st_mode & 0222) == 0 || ::access(path.c_str(), access) != 0;
}

} // namespace

// Returns "" when writing is possible, otherwise the reason shown to the user. An existing target
// must be a regular, writable file other than the input, and a missing one must not end in '/'.
// The folder then needs write and search permission, and the partial path must not be the input
// either.
std::string OutputTargetProblem(const fs::path& path, const fs::path& input) {
    fs::path target = FollowLinks(path);
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return "it is a folder";
        if (S_ISFIFO(info.st_mode)) return "it is a FIFO, not a regular file";
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return "it is a device, not a regular file";
        if (!S_ISREG(info.st_mode)) return "it is not a regular file";
        if (SameFile(target, input)) return "it is the input document";
        if (ReadOnly(target, info, W_OK)) return "it is read-only";
    } else {
        if (errno != ENOENT) return Reason(errno);
        if (!path.empty() && path.string().back() == '/') return "it names a folder";
    }
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (::stat(folder.c_str(), &info) != 0) return Reason(errno);
    if (!S_ISDIR(info.st_mode)) return Reason(ENOTDIR);
    if (ReadOnly(folder, info, W_OK | X_OK)) return "its folder is read-only";
    if (SameFile(PartialPath(path), input))
        return "its partial result would replace the input document";
    return "";
}

// Inserts ".partial" before the extension, so "run/out.csv" gives "run/out.partial.csv". "run/out"
// and ".profile" have no extension and get ".partial" appended.
fs::path PartialPath(const fs::path& path) {
    fs::path target = FollowLinks(path);
    fs::path extension = target.extension();
    std::string stem = target.stem().string();
    if (stem.empty() || extension.empty()) return target.string() + ".partial";
    return target.parent_path() / (stem + ".partial" + extension.string());
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw Error("Cannot write " + folder.string() + ": " + Reason(errno));
    // errno is taken before close so that close cannot overwrite it. syncfs flushes the whole
    // filesystem, and fsync flushes the folder entry itself.
    int error = ::syncfs(fd) == 0 && ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0) throw Error("Cannot write " + folder.string() + ": " + Reason(error));
}

TOutputFile::TOutputFile(const fs::path& path, const fs::path& input)
    : path_(path), target_(FollowLinks(path)) {
    if (std::string problem = OutputTargetProblem(path, input); !problem.empty())
        throw Error("Cannot write " + path_.string() + ": " + problem);
    fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    // The temporary sits in the target's own folder so the final rename stays within one
    // filesystem.
    temporary_ = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        int error = errno;
        temporary_.clear();
        throw Error("Cannot write " + path_.string() + ": " + Reason(error));
    }
    cleanupTicket_ = interrupt_cleanup::RememberFile(temporary_);
    buffer_.reserve(BufferSize);
}

TOutputFile::~TOutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    interrupt_cleanup::Forget(cleanupTicket_);
}

void TOutputFile::Fail(const std::string& what, int error) {
    throw Error("Cannot write " + what + ": " + Reason(error));
}

void TOutputFile::Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(path_.string(), n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
}

void TOutputFile::Write(std::string_view text) {
    if (fd_ < 0) Fail(path_.string(), EBADF);
    // With 60000 bytes buffered, a 10000-byte text first flushes those 60000 bytes. A text of 64
    // KiB or more is written out at once; assign loses nothing because the buffer is empty by
    // then, either flushed or never filled.
    if (buffer_.size() + text.size() > BufferSize) Flush();
    if (text.size() >= BufferSize) {
        buffer_.assign(text);
        Flush();
    } else {
        buffer_.append(text);
    }
}

void TOutputFile::Finish(const fs::path& target) {
    if (fd_ < 0) Fail(path_.string(), EBADF);
    Flush();
    // Only a regular file is ever replaced, even one that became something else since.
    struct stat current {};
    // lstat does not follow links, so a target that has become a link, folder or device since
    // construction is refused.
    if (::lstat(target.c_str(), &current) == 0 && !S_ISREG(current.st_mode))
        throw Error("Cannot write " + target.string() + ": it is not a regular file");
    // An existing file keeps its permissions (and owner, where we may); a new one gets
    // what the user's umask allows.
    struct stat existing {};
    // mkostemp creates the temporary as 0600, so the mode is set here. An existing file's bits are
    // copied, including setuid and sticky bits. A new file gets 0666 minus the umask, e.g. 0644
    // under umask 022. A failed ownership change is ignored.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd_, existing.st_mode & 07777);
        if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
            ::fchown(fd_, existing.st_uid, existing.st_gid) != 0) {
            // Not ours to give away: the file becomes this user's, as any rewrite would.
        }
    } else {
        ::fchmod(fd_, 0666 & ~CurrentUmask());
    }
    if (sync_ && ::fsync(fd_) != 0) Fail(target.string(), errno);
    int closed = ::close(fd_);
    // Cleared before close is checked, so the destructor never closes the descriptor a second
    // time.
    fd_ = -1;
    if (closed != 0) Fail(target.string(), errno);
    if (std::rename(temporary_.c_str(), target.c_str()) != 0) Fail(target.string(), errno);
    // Cleared after the rename so the destructor does not delete the file that now sits at the
    // target.
    temporary_.clear();
    interrupt_cleanup::Forget(std::exchange(cleanupTicket_, -1));
}

void TOutputFile::Commit() {
    Finish(target_);
}

void TOutputFile::CommitAs(const fs::path& other) {
    // Resolves links in the other path at commit time, whereas Commit uses the target resolved at
    // construction. OutputTargetProblem checked only the original path.
    Finish(FollowLinks(other));
}

// Uses the partial name derived from the original path and leaves any file at the full target
// untouched.
fs::path TOutputFile::CommitPartial() {
    fs::path partial = PartialPath(path_);
    Finish(partial);
    return partial;
}

} // namespace kr
