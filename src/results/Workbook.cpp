/*
 * Chooses the workbook format by file extension, sends creation and reading to the format's own
 * writer or reader, reads cells as text, and turns wanted sheet names into acceptable, distinct
 * ones.
 */
#include "results/Workbook.h"

#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"
#include "results/WorkbookFormats.h"

#include <algorithm>

namespace kr {

namespace {

constexpr size_t MaxSheetNameLength = 31;

// Cuts a UTF-8 text after `count` characters.
std::string FirstCharacters(const std::string& text, size_t count) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == count) return text.substr(0, i);
    }
    return text;
}

size_t CharacterCount(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

std::optional<WorkbookFormat> WorkbookFormatOf(const std::filesystem::path& path) {
    // The extension is lower-cased, so ".XLSX" is accepted as well.
    std::string extension = ToLowerAscii(path.extension().string());
    if (extension == ".xlsx") return WorkbookFormat::Xlsx;
    if (extension == ".xls") return WorkbookFormat::Xls;
    return std::nullopt;
}

std::string TWorkbookReader::GetString(int row, int column) const {
    TCell cell = GetCell(row, column);
    switch (cell.Type) {
    case TCell::Kind::Number:
        return ShortestText(cell.Number);
    case TCell::Kind::Text:
        return cell.Text;
    default:
        return {};
    }
}

int MaxWorkbookRows(WorkbookFormat format) {
    return format == WorkbookFormat::Xlsx ? 1048576 : 65536;
}

std::unique_ptr<TWorkbookWriter> CreateWorkbook(const std::filesystem::path& path,
                                                const TWorkbookOptions& options) {
    auto format = WorkbookFormatOf(path);
    if (!format) throw TWorkbookError("not a workbook name: " + path.string());
    // Failures other than TWorkbookError become TWorkbookError, so callers catch a single type.
    try {
        return *format == WorkbookFormat::Xlsx ? detail::CreateXlsxWorkbook(path, options)
                                               : detail::CreateXlsWorkbook(path, options);
    } catch (const TWorkbookError&) {
        throw;
    } catch (const Error& e) {
        throw TWorkbookError(e.what());
    }
}

std::unique_ptr<TWorkbookReader> ReadWorkbook(const std::filesystem::path& path) {
    auto format = WorkbookFormatOf(path);
    if (!format) throw TWorkbookError("not a workbook name: " + path.string());
    return *format == WorkbookFormat::Xlsx ? detail::ReadXlsxWorkbook(path)
                                           : detail::ReadXlsWorkbook(path);
}

std::string TSheetNames::Add(const std::string& wanted) {
    std::string name;
    for (char c : wanted)
        name += std::string_view("[]:*?/\\").find(c) == std::string_view::npos &&
                        static_cast<unsigned char>(c) >= 0x20
                    ? c
                    : '_';
    name = FirstCharacters(name, MaxSheetNameLength);
    if (name.empty()) name = "Sheet";
    if (name.front() == '\'') name.front() = '_';
    if (name.back() == '\'') name.back() = '_';
    auto taken = [&](const std::string& candidate) {
        return std::any_of(used_.begin(), used_.end(),
                           [&](const std::string& u) { return EqualsIgnoreCase(u, candidate); });
    };
    std::string candidate = name;
    for (int n = 2; taken(candidate); ++n) {
        std::string suffix = " (" + std::to_string(n) + ")";
        candidate = FirstCharacters(name, MaxSheetNameLength - CharacterCount(suffix)) + suffix;
    }
    // The returned name is recorded, so later calls compare against it.
    used_.push_back(candidate);
    return candidate;
}

} // namespace kr
