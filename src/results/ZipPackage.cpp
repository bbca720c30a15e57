/*
 * Reads entries of a zip package through one minizip handle in two ways. Read finds one entry by
 * name, ignoring case, and unpacks it whole into memory under a size cap. PartEnds walks every
 * entry in archive order, streaming each through a 64 KiB buffer and keeping only its first and
 * last bytes. Both move the handle's single current-entry cursor, and both compare the bytes read
 * with the size recorded in the entry, raising TWorkbookError when they differ. ResolvePartName is
 * separate string work that joins a relationship target to the folder of its source part.
 */
#include "results/ZipPackage.h"

#include "results/Workbook.h"

#include <unzip.h>

#include <string_view>
#include <vector>

namespace kr::detail {

TZipPackage::TZipPackage(const std::filesystem::path& path) {
    // unzOpen64 gives null on failure; the handle is then owned by this object and closed in the
    // destructor, and copying is deleted so only one object closes it.
    zip_ = unzOpen64(path.c_str());
    if (!zip_) throw TWorkbookError("not a readable zip package: " + path.string());
}

TZipPackage::~TZipPackage() {
    unzClose(zip_);
}

std::optional<std::string> TZipPackage::Read(const std::string& name) {
    constexpr int CaseInsensitive = 2;
    if (unzLocateFile(zip_, name.c_str(), CaseInsensitive) != UNZ_OK) return std::nullopt;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw TWorkbookError("damaged zip entry " + name);
    if (info.uncompressed_size > MaxPartSize) throw TWorkbookError("part too large: " + name);
    if (unzOpenCurrentFile(zip_) != UNZ_OK) throw TWorkbookError("cannot unpack " + name);
    std::string content;
    content.reserve(static_cast<size_t>(info.uncompressed_size));
    std::vector<char> buffer(1 << 16);
    int n = 0;
    while ((n = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()))) >
           0) {
        // Breaking out here leaves n positive, so the check after the loop raises for an entry
        // whose data runs past the cap even when its header claimed a smaller size.
        if (content.size() + static_cast<size_t>(n) > MaxPartSize) break;
        content.append(buffer.data(), static_cast<size_t>(n));
    }
    int closed = unzCloseCurrentFile(zip_);
    // The read must have ended cleanly (n exactly 0, not a negative error), closing must succeed
    // (minizip checks the CRC there), and the byte count must match the header.
    if (n != 0 || closed != UNZ_OK || content.size() != info.uncompressed_size)
        throw TWorkbookError("damaged zip entry " + name);
    return content;
}

std::vector<TZipPackage::TPartEnds> TZipPackage::PartEnds(size_t head, size_t tail) {
    std::vector<TPartEnds> parts;
    std::vector<char> buffer(1 << 16);
    for (int at = unzGoToFirstFile(zip_); at == UNZ_OK; at = unzGoToNextFile(zip_)) {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            unzOpenCurrentFile(zip_) != UNZ_OK)
            throw TWorkbookError("damaged zip entry");
        TPartEnds part;
        part.Name = name;
        unsigned long long size = 0;
        int n = 0;
        while ((n = unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()))) >
               0) {
            const std::string_view piece(buffer.data(), static_cast<size_t>(n));
            size += piece.size();
            // Head takes bytes only until it holds `head` of them: with head 65536 and 65536-byte
            // pieces, the first piece fills it and later ones add nothing.
            if (part.Head.size() < head) part.Head.append(piece.substr(0, head - part.Head.size()));
            part.Tail.append(piece);
            // Tail is a sliding window: each piece is appended and the front trimmed back to
            // `tail` bytes, so after a 100000-byte part with tail 512 it holds the final 512
            // bytes.
            if (part.Tail.size() > tail) part.Tail.erase(0, part.Tail.size() - tail);
        }
        if (unzCloseCurrentFile(zip_) != UNZ_OK || n != 0 || size != info.uncompressed_size)
            throw TWorkbookError("damaged zip entry " + part.Name);
        // A part of exactly `head` bytes counts as whole, since Head then holds all of it; with
        // head 65536 a 65537-byte part does not.
        part.Whole = size <= head;
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string ResolvePartName(const std::string& sourcePart, const std::string& target) {
    std::string joined;
    // A target starting with "/" is taken from the package root; otherwise it is appended to the
    // source part's folder, everything up to and including its last "/" (nothing when there is
    // none, as npos + 1 wraps to 0).
    if (!target.empty() && target[0] == '/')
        joined = target.substr(1);
    else
        joined = sourcePart.substr(0, sourcePart.rfind('/') + 1) + target;
    std::vector<std::string> segments;
    size_t start = 0;
    // The "<=" lets the text after the final slash be read as the last segment. Empty and "."
    // segments drop, and ".." removes the one before it (ignored at the root):
    // "xl/worksheets/sheet1.xml" with "../media/image1.png" gives "xl/media/image1.png".
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string name;
    for (const std::string& s : segments)
        name += (name.empty() ? "" : "/") + s;
    return name;
}

} // namespace kr::detail
