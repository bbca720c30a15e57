#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Runs the built kinorax-cli with `arguments` (no shell), capturing both streams.
inline RunResult RunCli(const std::vector<std::string>& arguments) {
    const fs::path folder = fs::temp_directory_path();
    const std::string stem = "kr-cli-" + std::to_string(::getpid());
    const fs::path outPath = folder / (stem + ".out"), errPath = folder / (stem + ".err");
    const std::string program = std::string(KR_BIN_DIR) + "/kinorax-cli";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    RunResult result;
    pid_t child = ::fork();
    if (child == 0) {
        if (!std::freopen(outPath.c_str(), "w", stdout) ||
            !std::freopen(errPath.c_str(), "w", stderr))
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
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
