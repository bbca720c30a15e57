/*
 * Moves measured time courses between files, the sheet grid and the estimation conditions. The
 * grid's own CSV import and export keep cells as text. ReadExperimentFile sends workbooks
 * elsewhere, turns away other binary files and reads CSV through ReadExperimentCsv, which maps
 * each file column by name onto the model's column order. AcceptExperimentSheets then checks the
 * grid text and converts it to numbers. It stores them in the conditions only when every sheet
 * passes, so a rejected check leaves the conditions unchanged. All failures read by the command
 * line are raised as Error, while the grid check returns a message and the cell to focus.
 */
#include "analyses/ExperimentSheets.h"
#include "results/ExperimentWorkbook.h"

#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "results/CalculationCsv.h"
#include "results/CalculationData.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <ostream>

namespace kr {

namespace {

// Splits one CSV line at commas; a field in double quotes may hold commas and "" for ".
std::vector<std::string> SplitCsvLine(const std::string& line) {
    // Starts with one empty field, so even an empty line yields a field 0. For example,
    // a,"b,""c""" splits into a and b,"c". A quote toggles quoted mode anywhere in a field, and a
    // carriage return is dropped only outside quotes.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// Only spaces and tabs are trimmed. An all-blank text becomes empty rather than reaching substr
// with npos.
std::string Trim(const std::string& text) {
    size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return text.substr(a, text.find_last_not_of(" \t") - a + 1);
}

bool IsUnitText(const std::string& text) {
    for (const char* unit : {"Sec", "Min", "Hour", "Day"})
        if (EqualsIgnoreCase(text, unit)) return true;
    return false;
}

// A cell as the grid keeps it: a number of 0 or more in shortest form, else empty.
std::string CellText(const std::string& field) {
    auto value = ParseNumber(Trim(field));
    // Negative values and text that does not parse both become an empty cell.
    return value && *value >= 0 ? ShortestText(*value) : std::string();
}

std::string IncorrectData(const std::string& sheet) {
    return "\r\nAn incorrect data was found in " + sheet + " !" + "\t";
}

} // namespace

void ImportSheetCsv(std::istream& in, const std::vector<std::string>& header,
                    TExperimentSheet& sheet) {
    std::vector<std::string> lines;
    std::string line;
    std::getline(in, line); // the header line
    while (std::getline(in, line))
        lines.push_back(line);
    sheet.Header = header;
    // Always more rows than lines, rounded up to whole tens. For example, 23 data lines give 23 /
    // 10 * 10 + 10 = 30 rows, and 20 lines also give 30, so row k exists for every line k.
    const size_t rows = lines.size() / 10 * 10 + 10;
    sheet.Rows.assign(rows, std::vector<std::string>(header.size()));
    for (size_t k = 0; k < lines.size(); ++k) {
        std::vector<std::string> fields = SplitCsvLine(lines[k]);
        for (size_t c = 0; c < fields.size() && c < header.size(); ++c) {
            // The grid was filled with empty cells, so returning here leaves this unit cell and
            // everything after it empty. Fields beyond the header's width are never read.
            if (IsUnitText(Trim(fields[c]))) return;
            sheet.Rows[k][c] = CellText(fields[c]);
        }
    }
}

void ExportSheetCsv(const TExperimentSheet& sheet, std::ostream& out) {
    for (size_t c = 0; c < sheet.Header.size(); ++c)
        out << (c ? "," : "") << '"' << sheet.Header[c] << '"';
    out << "\n";
    for (const auto& row : sheet.Rows) {
        // Export stops at the first row with an empty time. Cells missing from a short row are
        // written as empty fields.
        if (row.empty() || row[0].empty()) break;
        for (size_t c = 0; c < sheet.Header.size(); ++c)
            out << (c ? "," : "") << (c < row.size() ? row[c] : "");
        out << "\n";
    }
}

TExperimentSheet ReadExperimentCsv(const std::filesystem::path& path,
                                   const std::vector<std::string>& columnNames) {
    // The existence check uses an error code, so a missing path gives the message below instead of
    // a filesystem exception.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw Error("\r\nThe file " + path.string() + " does not exist.\t");
    if (!in || !std::getline(in, line)) throw Error("\r\nFile I/O error.\t");
    std::vector<std::string> names = SplitCsvLine(line);
    // Removes these three leading bytes from the first name, when present, before comparing it
    // with Time.
    if (!names.empty() && names[0].size() >= 3 && names[0].compare(0, 3, "\xEF\xBB\xBF") == 0)
        names[0].erase(0, 3);
    // Each file column goes to the model column of the same name.
    std::vector<int> target(names.size(), -1);
    for (size_t c = 0; c < names.size(); ++c) {
        std::string name = Trim(names[c]);
        if (c == 0) {
            if (!EqualsIgnoreCase(name, "Time"))
                throw Error("\r\nThe data name of first column need to be'Time'!!\t");
            target[0] = 0;
            continue;
        }
        // The search starts at model column 1, so no variable column can land on Time. If a name
        // matches more than one model column, the last match wins.
        for (size_t m = 1; m < columnNames.size(); ++m)
            if (EqualsIgnoreCase(name, columnNames[m])) target[c] = static_cast<int>(m);
        if (target[c] < 0)
            throw Error("\r\nReactant name " + name + " does not exist in the reaction scheme !!" +
                        "\t");
        // Two columns for one variable would leave the later one's values standing unseen.
        for (size_t earlier = 1; earlier < c; ++earlier)
            if (target[earlier] == target[c])
                throw Error("\r\nThe column " + name + " is given twice (columns " +
                            std::to_string(earlier + 1) + " and " + std::to_string(c + 1) + ").\t");
    }
    TExperimentSheet sheet;
    sheet.Name = path.stem().string();
    sheet.Header = columnNames;
    // Blank lines may end the file; any other line needs its time, so that no data after a
    // forgotten time is dropped unseen.
    int lineNumber = 1, blankLine = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::vector<std::string> fields = SplitCsvLine(line);
        // fields[0] always exists, because SplitCsvLine returns at least one field.
        std::string time = Trim(fields[0]);
        // A unit text in the time column ends the data; later lines are not read.
        if (IsUnitText(time)) break;
        const bool blank = std::all_of(fields.begin(), fields.end(),
                                       [](const std::string& f) { return Trim(f).empty(); });
        if (blank) {
            if (!blankLine) blankLine = lineNumber;
            continue;
        }
        if (time.empty() || blankLine)
            throw Error("\r\nThe time of line " +
                        std::to_string(time.empty() ? lineNumber : blankLine) + " is empty.\t");
        // Cells are placed by target into model order, and model columns the file lacks stay
        // empty.
        std::vector<std::string> row(columnNames.size());
        for (size_t c = 0; c < fields.size() && c < target.size(); ++c) {
            std::string cell = Trim(fields[c]);
            // Kept as written so that the check reports a cell that is not a sound number.
            row[target[c]] = ParseNumber(cell) ? ShortestText(*ParseNumber(cell)) : cell;
        }
        sheet.Rows.push_back(std::move(row));
    }
    return sheet;
}

std::vector<TExperimentSheet> ReadExperimentFile(const std::filesystem::path& path,
                                                 const std::vector<std::string>& columnNames) {
    // The extension is lowercased, so .XLSX and .Xls also reach the workbook reader.
    std::string extension = ToLowerAscii(path.extension().string());
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw Error("\r\nThe file " + path.string() + " does not exist.\t");
    if (extension == ".xlsx" || extension == ".xls")
        return ReadExperimentWorkbook(path, columnNames);
    // A workbook of another kind, or one under another name, would read as a CSV file whose
    // first column is not "Time": say what is read instead.
    char start[4] = {};
    // A file shorter than four bytes leaves the remaining bytes zero, so it matches neither
    // signature.
    std::ifstream(path, std::ios::binary).read(start, sizeof start);
    const std::string signature(start, sizeof start);
    if (extension == ".ods" || signature == std::string("PK\x03\x04", 4) ||
        signature == "\xD0\xCF\x11\xE0")
        throw Error("\r\nNot a file of measured data: they are read from CSV files and from "
                    ".xlsx or .xls workbooks.\t");
    return {ReadExperimentCsv(path, columnNames)};
}

TSheetCheck AcceptExperimentSheets(std::vector<TExperimentSheet>& sheets,
                                   const std::vector<std::string>& columnNames,
                                   TOptConditions& conditions) {
    const int columns = static_cast<int>(columnNames.size());
    // Results are collected here and moved into `conditions` only after every sheet passes.
    TOptConditions read;
    bool anyMeasurement = false;
    for (int s = 0; s < static_cast<int>(sheets.size()); ++s) {
        TExperimentSheet& sheet = sheets[s];
        // Every row is padded or cut to the model's column count, so the indexing below stays in
        // range.
        for (auto& row : sheet.Rows)
            row.resize(static_cast<size_t>(columns));
        // An empty sheet gets one blank row, so the time-0 check can report it and focus row 0.
        if (sheet.Rows.empty()) sheet.Rows.emplace_back(static_cast<size_t>(columns));
        const std::string startText = Trim(sheet.Rows[0][0]);
        auto start = ParseNumber(startText);
        // An empty or unreadable start time is also replaced by "0" before the sheet is rejected.
        if (!start || *start != 0.0) {
            sheet.Rows[0][0] = "0";
            return {IncorrectData(sheet.Name) + "\r\n" + "The start time must be 0." + "\t", s, 0,
                    0};
        }
        for (int c = 1; c < columns; ++c)
            if (Trim(sheet.Rows[0][c]).empty())
                return {IncorrectData(sheet.Name) + "\r\n" +
                            "Please input the initial concentration of " + columnNames[c] + "." +
                            "\t",
                        s, 0, c};
        // last is the final row that has a time. Rows after it are ignored; rows before it without
        // a time must hold no values.
        int last = 0;
        for (int r = 0; r < static_cast<int>(sheet.Rows.size()); ++r)
            if (!Trim(sheet.Rows[r][0]).empty()) last = r;
        // A sheet of initial values alone has no time course to compare.
        if (last == 0) return {IncorrectData(sheet.Name), s, 1, 0};
        std::vector<std::vector<double>> values(static_cast<size_t>(columns),
                                                std::vector<double>(static_cast<size_t>(last + 1)));
        double previous = 0.0;
        // previous starts at 0 and is updated only by filled time cells, so an empty time, stored
        // as MissingValue, is not compared.
        for (int r = 0; r <= last; ++r) {
            const bool noTime = Trim(sheet.Rows[r][0]).empty();
            for (int c = 0; c < columns; ++c) {
                std::string text = Trim(sheet.Rows[r][c]);
                if (text.empty()) {
                    values[c][r] = MissingValue;
                    continue;
                }
                auto value = ParseNumber(text);
                // Measurements need a time, and times must not go back: the deviation
                // walks the simulated rows forward only.
                if (!value || *value < 0 || (c > 0 && noTime) || (c == 0 && *value < previous))
                    return {IncorrectData(sheet.Name), s, r, c};
                values[c][r] = *value;
                if (c == 0) previous = *value;
                // Only nonzero values after row 0 count as measurements. This matches the cells
                // AccumulateDeviation compares.
                if (c > 0 && r > 0 && *value != 0.0) anyMeasurement = true;
            }
        }
        read.ExpValues.push_back(std::move(values));
        read.ExpRowCounts.push_back(last + 1);
        // The sheet's end time is the time of its last timed row; the simulation of that sheet
        // runs up to it.
        read.ExpEndTimes.push_back(read.ExpValues.back()[0][last]);
        read.ExpSheetNames.push_back(sheet.Name);
    }
    // With nothing to compare the average deviation would be 0 / 0.
    if (!anyMeasurement && !sheets.empty())
        return {"\r\nNo measured value was found in the time course datasets.\t", 0, 1, 1};
    conditions.ExpValues = std::move(read.ExpValues);
    conditions.ExpRowCounts = std::move(read.ExpRowCounts);
    conditions.ExpEndTimes = std::move(read.ExpEndTimes);
    conditions.ExpSheetNames = std::move(read.ExpSheetNames);
    return {};
}

} // namespace kr
