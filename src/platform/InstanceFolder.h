#pragma once

#include <filesystem>
#include <string>

namespace kr {

// The folder of one running program instance, made under the private temporary folder and
// held by a lock for the life of the process. Several instances run side by side without
// sharing their autosave, clipboard or work files, and an instance can tell the folder of a
// live one from a folder left by a program that ended without cleaning up (the lock is
// released by the system when a process ends, however it ends).
class TInstanceFolder {
public:
    // Raises Error when the folder or its lock cannot be made.
    explicit TInstanceFolder(const std::filesystem::path& base);
    ~TInstanceFolder(); // removes the folder with everything in it
    TInstanceFolder(const TInstanceFolder&) = delete;
    TInstanceFolder& operator=(const TInstanceFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder stays when the object goes (its lock goes with the process), so that the
    // next start adopts what was left in it.
    void KeepAtExit() { keep_ = true; }

    // Moves the newest file `name` left in the folder of an instance that no longer runs into
    // this folder, and removes that instance's folder. Returns whether a file was taken;
    // other left folders stay for the next start.
    bool AdoptLeftFile(const std::string& name);

private:
    std::filesystem::path base_, path_;
    int lock_ = -1;
    bool keep_ = false;
};

} // namespace kr
