#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

private:
    void* zip_ = nullptr;
};

// The part a relationship target names, resolved against the folder of the part that
// holds the relationship ("xl/workbook.xml" + "worksheets/sheet1.xml").
std::string ResolvePartName(const std::string& sourcePart, const std::string& target);

} // namespace kr::detail
