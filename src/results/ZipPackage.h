#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kr::detail {

// Read access to the parts of a zip package (an .xlsx file). Raises TWorkbookError when the
// file is not a readable zip archive.
class TZipPackage {
public:
    explicit TZipPackage(const std::filesystem::path& path);
    ~TZipPackage();
    TZipPackage(const TZipPackage&) = delete;
    TZipPackage& operator=(const TZipPackage&) = delete;

    // The whole content of a part, nothing when the package has no such part. A part that
    // is damaged (bad checksum, cut short) or larger than MaxPartSize raises TWorkbookError.
    std::optional<std::string> Read(const std::string& name);

    static constexpr size_t MaxPartSize = 256u << 20;

    // The name, the first `head` and the last `tail` bytes (all of a part no longer than
    // `head`) of every part, read through in pieces so that a part of any size takes little
    // memory. A damaged part raises TWorkbookError.
    struct TPartEnds {
        std::string Name, Head, Tail;
        bool Whole = false; // Head holds the whole part
    };
    std::vector<TPartEnds> PartEnds(size_t head, size_t tail);

private:
    void* zip_ = nullptr;
};

// The part a relationship target names, resolved against the folder of the part that
// holds the relationship ("xl/workbook.xml" + "worksheets/sheet1.xml").
std::string ResolvePartName(const std::string& sourcePart, const std::string& target);

} // namespace kr::detail
