#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kr {

// Reads a whole file; raises Error when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

// Writes a whole file through TOutputFile, so a failed write never destroys the
// previous file. Raises Error on failure.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& content);

// Writes a whole file of a private work folder, replacing one there (not a link), without
// waiting for it to reach the disk: for files that live only while a program uses them.
// Raises Error on failure.
void WriteWorkFile(const std::filesystem::path& path, std::string_view content);

// The file a path names once every symbolic link on its last part is followed
// (a link to a link, a relative target); the path itself when it is no link.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// Why `path` cannot take an output file, or "" when it can: it is (or links to) a
// folder, a device, a FIFO or a socket, a file without write permission, or its folder
// does not exist or takes no new file; or it (or its partial result) is `input`, the
// document the output is made from. Permission bits are read as well as asked about,
// so a file or folder without write bits is refused even for root.
std::string OutputTargetProblem(const std::filesystem::path& path,
                                const std::filesystem::path& input = {});

// NAME.partial.EXT beside the file `path` names (through symbolic links): where an
// incomplete result goes, so the previous file stays.
std::filesystem::path PartialPath(const std::filesystem::path& path);

// Writes to disk everything written to the file system of `folder` and the folder's own
// entries: the one sync for many files committed with `TOutputFile::SyncLater`. Raises Error
// when it fails.
void SyncFolder(const std::filesystem::path& folder);

// The one way the program writes a file. The target is checked first
// (OutputTargetProblem); the text goes to a temporary file in the target's folder (the
// folder of the file a symbolic link points to, so the link stays and its target is
// replaced), which Commit renames over the target with the target's permissions (new
// files get the usual ones, 0666 less the umask). Until then, and when the object goes
// without a commit, the previous file stays as it was; the temporary file is removed
// even when the program is stopped by a signal (interrupt_cleanup). A library that
// writes files by name may write TemporaryPath() instead of calling Write. Errors are
// "Cannot write PATH: reason".
class TOutputFile {
public:
    // Raises Error when the target is refused or no temporary file can be made.
    explicit TOutputFile(const std::filesystem::path& path,
                         const std::filesystem::path& input = {});
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Appends text (buffered); raises Error when it cannot be written.
    void Write(std::string_view text);
    // Each commit syncs the file to disk first; after this call it does not, and the caller
    // syncs the folder once after many files (SyncFolder).
    void SyncLater() { sync_ = false; }
    // Puts the file in place of the target.
    void Commit();
    // Puts the file at `other` instead (a path in the target's folder).
    void CommitAs(const std::filesystem::path& other);
    // Puts the file at PartialPath(Path()) and returns that path.
    std::filesystem::path CommitPartial();

    const std::filesystem::path& Path() const { return path_; }
    // The temporary file the text goes to until the commit ("" once committed).
    const std::string& TemporaryPath() const { return temporary_; }

private:
    void Flush();
    void Finish(const std::filesystem::path& target);
    [[noreturn]] void Fail(const std::string& what, int error);

    std::filesystem::path path_;   // as given
    std::filesystem::path target_; // the file written in the end
    std::string temporary_;
    int fd_ = -1;
    int cleanupTicket_ = -1;
    bool sync_ = true;
    std::string buffer_;
};

} // namespace kr
