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
    std::filesystem::path configuration; // folder that holds the settings file ("" for none)
    std::filesystem::path program;       // folder of the standard symbols document
    std::filesystem::path cache;         // compiled models kept between runs ("" for none)

    // Folders of the running user, from the environment (XDG rules). Without a home folder
    // ($HOME, else the password database's) and without absolute XDG variables, the
    // configuration, documents and cache folders are empty.
    static Folders FromEnvironment(const std::filesystem::path& executable);
};

// "kinorax-<uid>": the name of this user's private temporary folder.
std::string PrivateTemporaryFolderName();

// Creates (or checks) the private temporary folder "kinorax-<uid>" under `base`:
// it must be a real directory owned by this user with mode 0700. Raises Error otherwise.
// The folder is shared by every program of the user that runs at the time, and the last
// one to leave it empty removes it (RemoveIfEmptyPrivateFolder).
std::filesystem::path PrivateTemporaryFolder(const std::filesystem::path& base);

// Makes a new folder (mkdtemp, mode 0700) under `base` with a name beginning with
// `prefix`. When `base` is the private temporary folder, it is made (and checked) first,
// and made again when another program removed it meanwhile. Raises Error when it cannot.
std::filesystem::path MakeUniqueFolder(const std::filesystem::path& base,
                                       const std::string& prefix);

// Removes `folder` when it is the private temporary folder and nothing is left in it; one
// that holds the folders of other running programs stays.
void RemoveIfEmptyPrivateFolder(const std::filesystem::path& folder);

// A folder of one run or one program instance: made by MakeUniqueFolder under `base` with
// a name beginning with `prefix`, and removed with everything in it (and the private
// temporary folder holding it, once empty) when the object goes, or when the program is
// stopped by a signal (interrupt_cleanup). Raises Error when it cannot be made.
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
