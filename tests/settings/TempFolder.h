/*
 * Test helpers: TempFolder creates a uniquely named folder under the test framework's temporary
 * directory and removes it, with everything inside, when destroyed. Free functions write and read
 * whole files byte for byte and write a small shell script with or without execute permission.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace kr::testing_support {

// A fresh folder for one test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / "kr-settings-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the created folder's name
        // afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(const std::string& name) const { return root_ / name; }

private:
    std::filesystem::path root_;
};

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    // Parent folders are created first, and binary mode writes the text without newline
    // translation.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteScript(const std::filesystem::path& path, bool executable) {
    // Mode 0755 makes the script executable by all; 0644 leaves it readable but not executable.
    WriteText(path, "#!/bin/sh\nexit 0\n");
    ::chmod(path.c_str(), executable ? 0755 : 0644);
}

} // namespace kr::testing_support
