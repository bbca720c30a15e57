/*
 * Helpers for workbook tests: running Python with a fixed interpreter path, checking whether a
 * module imports, writing zip packages from name and content pairs, and parsing what an external
 * dump script prints about a workbook. DumpWorkbook first calls PythonHasModule, so a missing
 * reader gives no dump rather than a failure. It then runs the script and splits each output line
 * with SplitTabs. The first field of each line picks where the rest is stored in a TWorkbookDump.
 */
#pragma once

#include "../settings/TempFolder.h"
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kr::testing_support {

inline const char* Python = "/usr/bin/python3";

// Runs a Python script with the given arguments (sys.argv[1:]); its output is returned.
inline ProcessResult RunPython(const std::string& script, const std::vector<std::string>& args,
                               const std::filesystem::path& folder) {
    // With "-c" the script text is the program, so the appended arguments reach it as
    // sys.argv[1:].
    std::vector<std::string> arguments = {Python, "-c", script};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return RunProcess(arguments, folder);
}

inline bool PythonHasModule(const std::string& module) {
    if (!std::filesystem::exists(Python)) return false;
    // The import exits with success only when the module is installed.
    return RunProcess({Python, "-c", "import " + module}, std::filesystem::temp_directory_path())
        .succeeded();
}

// A zip archive with the given parts, for hand-made .xlsx packages.
inline void WriteZip(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, std::string>>& parts) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // An ASSERT failure here returns only from this helper, not from the calling test.
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : parts) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())),
                  ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

} // namespace kr::testing_support

#include <map>
#include <optional>
#include <sstream>

namespace kr::testing_support {

// What the independent reader (tests/results/dump_workbook.py) saw in a workbook.
struct TWorkbookDump {
    std::string Sheets; // names joined by "|"
    std::string Active;
    // (sheet, "A1") -> value, number format, font, size, fill, horizontal, vertical
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> Cells;
    std::map<std::pair<std::string, int>, double> RowHeights;
    std::map<std::pair<std::string, int>, double> ColumnWidths;
    std::string Output;

    const std::vector<std::string>& Cell(const std::string& sheet, const std::string& ref) const {
        // Seven placeholders, one per stored field after the cell reference, so a missing cell can
        // still be indexed 0 to 6.
        static const std::vector<std::string> none(7, "<none>");
        auto found = Cells.find({sheet, ref});
        return found == Cells.end() ? none : found->second;
    }
};

inline std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    // Consecutive tabs give an empty field, but a tab at the very end adds no trailing empty
    // field.
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// Reads a workbook with the independent reader of its format; nothing when that reader
// is not installed.
inline std::optional<TWorkbookDump> DumpWorkbook(const std::filesystem::path& path) {
    bool xlsx = path.extension() == ".xlsx";
    // Files ending in .xlsx are read with openpyxl; any other extension is read with xlrd.
    if (!PythonHasModule(xlsx ? "openpyxl" : "xlrd")) return std::nullopt;
    ProcessResult result = RunProcess(
        {Python, std::string(KR_SOURCE_DIR) + "/tests/results/dump_workbook.py", path.string()},
        path.parent_path());
    TWorkbookDump dump;
    dump.Output = result.output;
    // The check is non-fatal, so a failed run still returns whatever lines it printed.
    EXPECT_TRUE(result.succeeded()) << result.output;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        auto f = SplitTabs(line);
        if (f.size() == 2 && f[0] == "sheets") dump.Sheets = f[1];
        if (f.size() == 2 && f[0] == "active") dump.Active = f[1];
        // Ten fields are the tag, the sheet, the cell reference and the seven values that Cell
        // returns.
        if (f.size() == 10 && f[0] == "cell") dump.Cells[{f[1], f[2]}] = {f.begin() + 3, f.end()};
        if (f.size() == 4 && f[0] == "row")
            dump.RowHeights[{f[1], std::stoi(f[2])}] = std::stod(f[3]);
        if (f.size() == 4 && f[0] == "col")
            dump.ColumnWidths[{f[1], std::stoi(f[2])}] = std::stod(f[3]);
    }
    return dump;
}

// A number as the dump prints it (hexadecimal, exact).
inline double DumpNumber(const std::string& text) {
    // strtod reads hexadecimal floating text exactly; text it cannot parse gives 0.
    return std::strtod(text.c_str(), nullptr);
}

} // namespace kr::testing_support
