#include "platform/InstanceFolder.h"

#include "platform/Errors.h"
#include "platform/Folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

namespace kr {

namespace fs = std::filesystem;

namespace {

constexpr const char* Prefix = "instance-";
constexpr const char* LockName = "lock";

// True when the folder's lock can be taken: its instance no longer runs. A folder without a
// lock file is being made by an instance just starting and counts as live.
bool Abandoned(const fs::path& folder) {
    int fd = ::open((folder / LockName).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

} // namespace

// The folder gets its instance name only once it is locked, so that a folder named like an
// instance always has a lock that tells whether its instance runs.
TInstanceFolder::TInstanceFolder(const fs::path& base) : base_(base) {
    const fs::path starting = MakeUniqueFolder(base, "starting-");
    lock_ = ::open((starting / LockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    std::error_code ec;
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        std::string why = std::strerror(errno);
        if (lock_ >= 0) ::close(lock_);
        fs::remove_all(starting, ec);
        throw Error("cannot lock " + (starting / LockName).string() + ": " + why);
    }
    path_ = base / (Prefix + starting.filename().string().substr(std::strlen("starting-")));
    fs::rename(starting, path_, ec);
    if (ec) {
        ::close(lock_);
        fs::remove_all(starting, ec);
        throw Error("cannot make a folder in " + base.string() + ": " + ec.message());
    }
}

TInstanceFolder::~TInstanceFolder() {
    std::error_code ignored;
    if (!keep_) fs::remove_all(path_, ignored);
    ::close(lock_);
    if (!keep_) RemoveIfEmptyPrivateFolder(base_);
}

bool TInstanceFolder::AdoptLeftFile(const std::string& name) {
    std::error_code ec;
    std::optional<fs::path> newest;
    fs::file_time_type newestTime{};
    std::vector<fs::path> empty;
    for (const auto& entry : fs::directory_iterator(base_, ec)) {
        const fs::path folder = entry.path();
        if (folder == path_ || folder.filename().string().rfind(Prefix, 0) != 0) continue;
        if (!entry.is_directory(ec) || !Abandoned(folder)) continue;
        const fs::path file = folder / name;
        if (!fs::exists(file, ec)) {
            empty.push_back(folder);
            continue;
        }
        auto time = fs::last_write_time(file, ec);
        if (!newest || time > newestTime) {
            newest = file;
            newestTime = time;
        }
    }
    // Left folders without the file hold nothing worth keeping.
    for (const fs::path& folder : empty)
        fs::remove_all(folder, ec);
    if (!newest) return false;
    fs::rename(*newest, path_ / name, ec);
    if (ec) return false;
    fs::remove_all(newest->parent_path(), ec);
    return true;
}

} // namespace kr
