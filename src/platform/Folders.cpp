#include "platform/Folders.h"

#include "platform/Errors.h"
#include "platform/InterruptCleanup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kr {

namespace fs = std::filesystem;

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// The user's home folder: $HOME, else the home the password database gives; nothing when
// neither names an existing folder. A missing home is never made: settings, libraries and
// the compiled-model cache then have no place (HOME=/nonexistent is how many services and
// containers say that).
std::optional<fs::path> HomeFolder() {
    fs::path home = Environment("HOME");
    if (home.is_absolute() && IsFolder(home)) return home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        fs::path own = found->pw_dir;
        if (own.is_absolute() && IsFolder(own)) return own;
    }
    return std::nullopt;
}

// A base folder of the XDG rules: the variable when it holds an absolute path (a relative
// one is invalid and ignored), else `fallback` under the home folder; nothing without either.
fs::path BaseFolder(const char* variable, const fs::path& fallback) {
    fs::path value = Environment(variable);
    if (value.is_absolute()) return value;
    std::optional<fs::path> home = HomeFolder();
    return home ? *home / fallback : fs::path();
}

// Without a documents folder the user's data folder ($XDG_DATA_HOME, else ~/.local/share)
// holds the libraries: many Linux accounts have no ~/Documents.
fs::path DataFolder() {
    fs::path base = BaseFolder("XDG_DATA_HOME", fs::path(".local") / "share");
    if (base.empty()) return {};
    std::error_code ec;
    fs::create_directories(base, ec);
    return IsFolder(base) ? base : fs::path();
}

} // namespace

std::string PrivateTemporaryFolderName() {
    return "kinorax-" + std::to_string(::getuid());
}

fs::path PrivateTemporaryFolder(const fs::path& base) {
    fs::path folder = base / PrivateTemporaryFolderName();
    // Another program that found the folder empty may remove it between our steps: then
    // it is made again.
    for (int attempt = 0;; ++attempt) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw Error("Cannot create the temporary folder " + folder.string());
        struct stat info {};
        // lstat: a symbolic link planted by someone else must not redirect our files.
        const bool found = ::lstat(folder.c_str(), &info) == 0;
        if (!found && errno == ENOENT && attempt < 100) continue;
        if (!found || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
            (info.st_mode & 077) != 0)
            throw Error("The temporary folder " + folder.string() +
                        " is not private to this user.");
        return folder;
    }
}

fs::path MakeUniqueFolder(const fs::path& base, const std::string& prefix) {
    const bool shared = base.filename() == PrivateTemporaryFolderName();
    for (int attempt = 0;; ++attempt) {
        if (shared) PrivateTemporaryFolder(base.parent_path());
        std::string pattern = (base / (prefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data())) return pattern;
        if (!shared || errno != ENOENT || attempt >= 100000)
            throw Error("Cannot create a folder in " + base.string() + ": " + std::strerror(errno));
        // Removed again by a program that found it empty: let that program go on before the
        // next try, so that two programs in step do not keep undoing each other.
        std::this_thread::yield();
    }
}

void RemoveIfEmptyPrivateFolder(const fs::path& folder) {
    // rmdir removes only an empty folder, in one step: a folder another program has just
    // made inside keeps it.
    if (folder.filename() == PrivateTemporaryFolderName()) ::rmdir(folder.c_str());
}

TPrivateFolder::TPrivateFolder(const fs::path& base, const std::string& prefix)
    : path_(MakeUniqueFolder(base, prefix)) {
    cleanupTicket_ = interrupt_cleanup::RememberFolder(
        path_.string(), base.filename() == PrivateTemporaryFolderName());
}

TPrivateFolder::~TPrivateFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    interrupt_cleanup::Forget(cleanupTicket_);
    RemoveIfEmptyPrivateFolder(path_.parent_path());
}

fs::path BuildHelperBeside(const fs::path& executable) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(executable, ec).parent_path();
    if (ec || folder.empty()) return {};
    for (const fs::path& helper :
         {folder / BuildHelperName, folder.parent_path() / "libexec" / "kinorax" / BuildHelperName})
        if (fs::is_regular_file(helper, ec) && ::access(helper.c_str(), X_OK) == 0) return helper;
    return {};
}

std::optional<fs::path> DocumentsFolder() {
    fs::path xdg = Environment("XDG_DOCUMENTS_DIR");
    if (xdg.is_absolute() && IsFolder(xdg)) return xdg;
    std::optional<fs::path> home = HomeFolder();
    if (home && IsFolder(*home / "Documents")) return *home / "Documents";
    return std::nullopt;
}

Folders Folders::FromEnvironment(const fs::path& executable) {
    Folders folders;
    std::string tmp = Environment("TMPDIR");
    // Made (and checked) by the first folder made in it, so that a program that needs none
    // leaves nothing in the shared temporary folder.
    folders.temporary =
        (tmp.empty() ? fs::path("/tmp") : fs::path(tmp)) / PrivateTemporaryFolderName();
    folders.documents = DocumentsFolder().value_or(DataFolder());
    fs::path configBase = BaseFolder("XDG_CONFIG_HOME", ".config");
    if (!configBase.empty()) folders.configuration = configBase / executable.stem().string();
    // Made when the first compiled model is kept; the desktop program and the command line
    // share it.
    fs::path cacheBase = BaseFolder("XDG_CACHE_HOME", ".cache");
    if (!cacheBase.empty()) folders.cache = cacheBase / "kinorax";
    std::error_code ec;
    fs::path exeFolder = fs::weakly_canonical(executable, ec).parent_path();
    if (fs::exists(exeFolder / "StandardSymbols.krm", ec))
        folders.program = exeFolder;
    else
        folders.program = exeFolder.parent_path() / "share" / "kinorax";
    return folders;
}

} // namespace kr
