#include "platform/InterruptCleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kr::interrupt_cleanup {

namespace {

// FolderInShared: a folder whose parent (the shared private temporary folder) goes too once
// empty.
enum class Kind : int { Free, Claimed, File, Folder, FolderInShared, Group, Process };

constexpr int SlotCount = 64;
constexpr size_t PathSize = 4096;

// A slot is claimed, filled and then published with its kind, so a handler that runs
// in between sees a free or claimed slot and leaves it alone.
struct Slot {
    std::atomic<int> kind{static_cast<int>(Kind::Free)};
    pid_t group = 0;
    char path[PathSize] = {};
};

Slot slots[SlotCount];

int Claim(Kind kind, const std::string& path, pid_t group) {
    if (path.size() >= PathSize) return -1;
    for (int i = 0; i < SlotCount; ++i) {
        int expected = static_cast<int>(Kind::Free);
        if (!slots[i].kind.compare_exchange_strong(expected, static_cast<int>(Kind::Claimed)))
            continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].group = group;
        slots[i].kind.store(static_cast<int>(kind));
        return i;
    }
    return -1;
}

struct LinuxDirent {
    ino64_t inode;
    off64_t offset;
    unsigned short length;
    unsigned char type;
    char name[];
};

// Removes everything inside the open folder `fd` with system calls only (no memory is
// allocated), to a limited depth; closes `fd`.
void EmptyFolder(int fd, int depth) {
    alignas(8) char buffer[4096];
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(fd, 0, SEEK_SET);
        for (;;) {
            long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                auto* entry = reinterpret_cast<LinuxDirent*>(buffer + at);
                at += entry->length;
                const char* name = entry->name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                if (::unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (depth <= 0) continue;
                int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner < 0) continue;
                EmptyFolder(inner, depth - 1);
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
    }
    ::close(fd);
}

void RemoveFolder(const char* path) {
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    EmptyFolder(fd, 6);
    ::rmdir(path);
}

// rmdir of the folder that holds `path`: it goes only when nothing else is in it.
void RemoveEmptyParent(const char* path) {
    char parent[PathSize];
    std::strncpy(parent, path, PathSize - 1);
    parent[PathSize - 1] = '\0';
    char* slash = std::strrchr(parent, '/');
    if (!slash || slash == parent) return;
    *slash = '\0';
    ::rmdir(parent);
}

extern "C" void CleanUpAndStop(int signal) {
    CleanUpAfterInterrupt();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

int RememberFile(const std::string& path) {
    return Claim(Kind::File, path, 0);
}

int RememberFolder(const std::string& path, bool removeEmptyParent) {
    return Claim(removeEmptyParent ? Kind::FolderInShared : Kind::Folder, path, 0);
}

int RememberProcessGroup(pid_t group) {
    return Claim(Kind::Group, std::string(), group);
}

int RememberProcess(pid_t process) {
    return Claim(Kind::Process, std::string(), process);
}

void Forget(int ticket) {
    if (ticket >= 0 && ticket < SlotCount) slots[ticket].kind.store(static_cast<int>(Kind::Free));
}

void KillProcessGroups() {
    for (Slot& slot : slots) {
        // The kind is published after the process id: read first.
        const int kind = slot.kind.load();
        if (slot.group <= 0) continue;
        if (kind == static_cast<int>(Kind::Group))
            ::kill(-slot.group, SIGKILL);
        else if (kind == static_cast<int>(Kind::Process))
            ::kill(slot.group, SIGTERM);
    }
}

void CleanUpAfterInterrupt() {
    KillProcessGroups();
    for (Slot& slot : slots) {
        int kind = slot.kind.load();
        if (kind == static_cast<int>(Kind::File))
            ::unlink(slot.path);
        else if (kind == static_cast<int>(Kind::Folder) ||
                 kind == static_cast<int>(Kind::FolderInShared))
            RemoveFolder(slot.path);
    }
    // Parents last: every folder of this program in them is gone by now.
    for (Slot& slot : slots)
        if (slot.kind.load() == static_cast<int>(Kind::FolderInShared))
            RemoveEmptyParent(slot.path);
}

void InstallDefaultHandlers() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, CleanUpAndStop);
}

} // namespace kr::interrupt_cleanup
