#pragma once

#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kr::bench {

// The folders a bench program works in: a private folder of its own in the temporary folder
// (made by mkdtemp, so that benches run at once never share one), removed with its contents
// when the program is done with it.
class TScratchFolders {
public:
    explicit TScratchFolders(const std::string& name) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "work");
        std::filesystem::create_directories(root_ / "documents");
        folders.temporary = root_ / "work";
        folders.documents = root_ / "documents";
        folders.configuration = root_ / "config";
    }
    ~TScratchFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TScratchFolders(const TScratchFolders&) = delete;
    TScratchFolders& operator=(const TScratchFolders&) = delete;

    Folders folders;

private:
    std::filesystem::path root_;
};

} // namespace kr::bench
