#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kr {

// The folders the program works with. Created once by the program (or a test)
// and passed to whoever needs them.
struct Folders {
    std::filesystem::path temporary;     // private per-user folder, mode 0700
    std::filesystem::path documents;     // user's documents folder ("" when there is none)
    std::filesystem::path configuration; // folder that holds the settings file
    std::filesystem::path program;       // folder of the standard symbols document
    std::filesystem::path cache;         // compiled models kept between runs ("" for none)

    // Folders of the running user, from the environment (XDG rules).
    static Folders FromEnvironment(const std::filesystem::path& executable);
};

// Creates (or checks) the private temporary folder "kinorax-<uid>" under `base`:
// it must be a real directory owned by this user with mode 0700. Raises Error otherwise.
std::filesystem::path PrivateTemporaryFolder(const std::filesystem::path& base);

// A folder of one run or one program instance: made by mkdtemp (mode 0700) under
// `base` with a name beginning with `prefix`, and removed with everything in it when
// the object goes, or when the program is stopped by a signal (interrupt_cleanup).
// Raises Error when it cannot be made.
class TPrivateFolder {
public:
    TPrivateFolder(const std::filesystem::path& base, const std::string& prefix);
    ~TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int cleanupTicket_ = -1;
};

inline constexpr const char* BuildHelperName = "kinorax-compile";

// The program that finishes a model's build after the run that started it: "kinorax-compile"
// beside `executable` (as in the build tree), else in "../libexec/kinorax" from it (the
// installed layout). Empty when neither is an executable file.
std::filesystem::path BuildHelperBeside(const std::filesystem::path& executable);

// The user's documents folder: $XDG_DOCUMENTS_DIR, else ~/Documents; nothing when
// neither names an existing folder.
std::optional<std::filesystem::path> DocumentsFolder();

} // namespace kr
