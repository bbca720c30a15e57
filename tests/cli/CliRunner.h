#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kr::test {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

inline std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline fs::path MakeTempFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// A home of the program's own for tests: settings, documents, data and temporary
// folders nobody else uses, removed afterwards. Its settings file has the compiler
// switched off (`--compile` still finds cc on PATH), so runs are interpreted unless a
// test asks otherwise. Several runs may share one home, as runs of one user do.
class CliHome {
public:
    CliHome() : root_(MakeTempFolder("kr-cli-home-")) {
        fs::create_directories(root_ / "config" / "kinorax");
        fs::create_directories(root_ / "Documents");
        fs::create_directories(root_ / "tmp");
        std::ofstream(root_ / "config" / "kinorax" / "KINORAX2.ini")
            << "[Compiler]\nUseCompiler=0\nBCCBinFile=\nBCCIncPath=\nBCCLibPath=\n";
    }
    ~CliHome() {
        WaitForDetachedBuilds();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Waits (a minute at most) until no build that a run left to finish after it is going on
    // in this home's cache: each works in a folder ".build-*" of the cache, which it removes
    // when done. True when none is left.
    bool WaitForDetachedBuilds() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (DetachedBuilds() > 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    int DetachedBuilds() const {
        int builds = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root_ / "cache" / "kinorax", ec))
            if (entry.path().filename().string().rfind(".build-", 0) == 0) ++builds;
        return builds;
    }
    CliHome(const CliHome&) = delete;
    CliHome& operator=(const CliHome&) = delete;

    const fs::path& root() const { return root_; }
    fs::path operator/(const std::string& name) const { return root_ / name; }
    // The environment of a run: ours, with the home's folders in place of the user's.
    std::vector<std::string> Environment() const {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            if (name != "HOME" && name != "TMPDIR" && name.rfind("XDG_", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("HOME=" + root_.string());
        env.push_back("TMPDIR=" + (root_ / "tmp").string());
        env.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
        env.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
        env.push_back("XDG_CACHE_HOME=" + (root_ / "cache").string());
        env.push_back("XDG_DOCUMENTS_DIR=" + (root_ / "Documents").string());
        return env;
    }

private:
    fs::path root_;
};

// The built kinorax-cli's path, argument vector and environment (that of `home`) as
// posix_spawn takes them. Not copied: the vectors point into its own strings.
class CliCommandLine {
public:
    CliCommandLine(const std::vector<std::string>& arguments, const CliHome& home)
        : program(std::string(KR_BIN_DIR) + "/kinorax-cli"), environment_(home.Environment()) {
        arguments_.push_back(program);
        arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
        for (std::string& argument : arguments_)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (std::string& entry : environment_)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
    CliCommandLine(const CliCommandLine&) = delete;
    CliCommandLine& operator=(const CliCommandLine&) = delete;

    const std::string program;
    std::vector<char*> argv, envp;

private:
    std::vector<std::string> arguments_, environment_;
};

// Runs the built kinorax-cli with `arguments` (no shell) in `home` (a private one when
// none is given), capturing both streams. Safe to call from several threads at once.
inline RunResult RunCli(const std::vector<std::string>& arguments, const CliHome* home = nullptr) {
    CliHome own;
    const CliHome& where = home ? *home : own;
    std::string outPath = (where / "out-XXXXXX").string(),
                errPath = (where / "err-XXXXXX").string();
    int outFd = ::mkstemp(outPath.data()), errFd = ::mkstemp(errPath.data());
    const CliCommandLine line(arguments, where);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    RunResult result;
    pid_t child = -1;
    if (outFd >= 0 && errFd >= 0 &&
        posix_spawn(&child, line.program.c_str(), &actions, nullptr, line.argv.data(),
                    line.envp.data()) == 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (outFd >= 0) ::close(outFd);
    if (errFd >= 0) ::close(errFd);
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

inline std::string Example(const std::string& name) {
    return std::string(KR_SOURCE_DIR) + "/examples/" + name;
}

} // namespace kr::test
