/*
 * Owns at most one dlopen handle, which is closed on Close, on move assignment and on destruction;
 * a move hands the handle over and leaves the source empty. Open loads a path directly and keeps
 * the dlerror text on failure. OpenCopy first writes the library to a uniquely named hidden file
 * beside it, loads that copy and then removes the name, so the loaded code stays mapped but no
 * file is left behind. Symbol and Function look up exports and return null when nothing is open.
 */
#include "platform/DynamicLibrary.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace kr {

namespace fs = std::filesystem;

namespace {

// Copies `from` into the open descriptor `to`.
bool CopyInto(const fs::path& from, int to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        // Reads 64 KiB at a time and retries interrupted reads and writes. The inner loop repeats
        // partial writes, and a write that returns 0 counts as a failure so the loop cannot spin.
        // The destination descriptor stays open for the caller.
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    return ok;
}

} // namespace

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::Open(const fs::path& path) {
    Close();
    error_.clear();
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* text = ::dlerror();
        error_ = text ? text : "cannot load " + path.string();
    }
    return handle_ != nullptr;
}

bool DynamicLibrary::OpenCopy(const fs::path& path) {
    Close();
    // The copy lives beside the original (the same private folder) only until it is
    // mapped; a unique name keeps it apart from every library loaded before.
    fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // mkostemps replaces the six X characters and keeps the 3-character ".so" suffix, so
    // "lib/model.so" becomes "lib/.model-" plus six random characters plus ".so".
    std::string copy = (folder / ("." + path.stem().string() + "-XXXXXX.so")).string();
    int fd = ::mkostemps(copy.data(), 3, O_CLOEXEC);
    if (fd < 0) {
        error_ = "cannot copy " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    bool copied = CopyInto(path, fd);
    copied = ::close(fd) == 0 && copied;
    if (!copied) {
        ::unlink(copy.c_str());
        error_ = "cannot copy " + path.string();
        return false;
    }
    // The name is unlinked whether or not loading worked; a loaded mapping survives the unlink.
    bool opened = Open(copy);
    ::unlink(copy.c_str());
    return opened;
}

void DynamicLibrary::Close() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

} // namespace kr
