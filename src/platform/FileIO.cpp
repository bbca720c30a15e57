#include "platform/FileIO.h"

#include "platform/Errors.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kr {

namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("Cannot open " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        throw Error("Cannot read " + path.string());
    return content.str();
}

void WriteFileAtomically(const fs::path& path, const std::string& content) {
    fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw Error("Cannot write " + path.string());
    size_t written = 0;
    while (written < content.size()) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    ::fchmod(fd, 0644);
    bool ok = written == content.size() && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(pattern.c_str(), path.c_str()) != 0) {
        std::remove(pattern.c_str());
        throw Error("Cannot write " + path.string());
    }
}

} // namespace kr
