/*
 * Splits a scan's CSV output into parts that each carry a header line and a footer line, and
 * checks and joins such parts again. ScanPartHeader and ScanPartFooter write the framing lines
 * from the same two printf formats that ReadPart parses back with sscanf, so the formats must stay
 * in step. TakeScanParts reads each text with ReadPart, checks its run lines with CheckRows,
 * compares it with the first part read, and checks its slice bounds and its part number. It
 * returns the CSVs in part order, each with its column header line.
 */
#include "cli/ScanParts.h"

#include "platform/NumberFormat.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace kr::cli {

namespace {

// Shared by writing and reading. The third number is the slice's run count, not its end; ReadPart
// turns it back into EndRun. Part 2/3 of 10 runs holds runs [3, 6) and writes "3 runs from run 4
// of 10".
constexpr const char* HeaderFormat = "# scan part %d/%d: %d runs from run %d of %d, %d rows each";
// Written after the data lines; %lld matches the long long count on both sides.
constexpr const char* FooterFormat = "# end of scan part %d/%d, %lld data lines";

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One part as read: its slice, identity and scan CSV lines.
struct TPart {
    TScanSlice Slice;
    std::string Identity; // the header line after the slice
    std::vector<std::string> Csv;
};

// Returns an empty string on success, otherwise the message; on failure `part` may be partly
// filled. sscanf returns the number of conversions, so a header whose six numbers do not all parse
// is refused, while the identity text after the last number does not change that count.
std::string ReadPart(const std::string& name, const std::string& text, TPart& part) {
    std::vector<std::string> lines = Lines(text);
    TScanSlice& s = part.Slice;
    int first = 0;
    if (lines.empty() || std::sscanf(lines[0].c_str(), HeaderFormat, &s.K, &s.N, &s.EndRun, &first,
                                     &s.RunCount, &s.RowCount) != 6)
        return Quoted(name) + " is not a part of a scan (scan --part K/N writes them)";
    // Reading the example back: EndRun holds 3 and first holds 4, so FirstRun = 3 and EndRun = 3 +
    // 3 = 6.
    s.FirstRun = first - 1;
    s.EndRun += s.FirstRun;
    // Everything from the first " | " on, or empty when the header has no identity pairs; parts
    // are compared on this text exactly as written.
    part.Identity = lines[0].substr(
        lines[0].find(" | ") == std::string::npos ? lines[0].size() : lines[0].find(" | "));
    int k = 0, n = 0;
    long long counted = 0;
    // At least the header, the CSV column line and the footer. A text that does not end in a
    // newline lost its tail while being written, even when its last line happens to parse.
    if (lines.size() < 3 || text.back() != '\n' ||
        std::sscanf(lines.back().c_str(), FooterFormat, &k, &n, &counted) != 3 || k != s.K ||
        n != s.N)
        return Quoted(name) + " is cut off: its end line is missing";
    part.Csv.assign(lines.begin() + 1, lines.end() - 1);
    // The first CSV line is the column header, so it is not counted: 13 CSV lines give 12 data
    // lines.
    const long long data = static_cast<long long>(part.Csv.size()) - 1;
    if (counted != data)
        return Quoted(name) + " is cut off: it holds " + std::to_string(data) +
               " data lines, its end line counts " + std::to_string(counted);
    return "";
}

// Every run of the slice once, in order, with all its rows: a completed run has every row,
// one not integrated only its initial row, a failed one at least that.
std::string CheckRows(const std::string& name, const TPart& part) {
    const TScanSlice& s = part.Slice;
    int expected = s.FirstRun + 1;
    // Index 0 of Csv is the column header. Index i is line i + 2 of the file (after the part
    // header), which is the number the messages give.
    size_t line = 1;
    while (line < part.Csv.size()) {
        const std::string& text = part.Csv[line];
        size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
        auto run = ParseInteger(text.substr(0, a));
        if (b == std::string::npos || !run)
            return Quoted(name) + " has a malformed line " + std::to_string(line + 2);
        // A run below the expected one (repeated or going backwards) or past the slice's last run
        // is out of place. A later run inside the slice means the expected run was skipped. EndRun
        // is exclusive and 0-based, which equals the last 1-based run.
        if (*run != expected)
            return *run < expected || *run > s.EndRun
                       ? Quoted(name) + " has run " + std::to_string(*run) +
                             " out of place (its slice is runs " + std::to_string(s.FirstRun + 1) +
                             "-" + std::to_string(s.EndRun) + ")"
                       : Quoted(name) + " lacks run " + std::to_string(expected);
        // The status is taken from the run's first line only.
        const std::string status = text.substr(a + 1, b - a - 1);
        int rows = 0;
        // Counts the consecutive lines that start with "<run>,". The comma is part of the test, so
        // run 1 does not take in lines of run 12.
        for (; line < part.Csv.size() && part.Csv[line].rfind(std::to_string(*run) + ",", 0) == 0;
             ++line)
            ++rows;
        // Status "0" needs exactly RowCount rows and "-" exactly one. Any other status (an error
        // or an abort) needs between 1 and RowCount rows.
        const bool whole = status == "0"   ? rows == s.RowCount
                           : status == "-" ? rows == 1
                                           : rows >= 1 && rows <= s.RowCount;
        if (!whole)
            return Quoted(name) + " lacks rows of run " + std::to_string(*run) + " (it has " +
                   std::to_string(rows) + " of " + std::to_string(s.RowCount) + ")";
        ++expected;
    }
    // Catches runs missing after the last line, including a part with no data lines for a
    // non-empty slice.
    if (expected <= s.EndRun) return Quoted(name) + " lacks run " + std::to_string(expected);
    return "";
}

} // namespace

std::string ScanPartHeader(const TScanSlice& slice, const TScanIdentity& identity) {
    char text[200];
    std::snprintf(text, sizeof text, HeaderFormat, slice.K, slice.N, slice.EndRun - slice.FirstRun,
                  slice.FirstRun + 1, slice.RunCount, slice.RowCount);
    std::string line = text;
    for (const auto& [name, value] : identity)
        line += " | " + name + "=" + value;
    return line + "\n";
}

std::string ScanPartFooter(const TScanSlice& slice, long long dataLines) {
    char text[120];
    std::snprintf(text, sizeof text, FooterFormat, slice.K, slice.N, dataLines);
    return std::string(text) + "\n";
}

std::vector<std::string> TakeScanParts(const std::vector<std::string>& names,
                                       const std::vector<std::string>& texts, std::string& error) {
    std::map<int, TPart> parts;
    std::map<int, std::string> partNames;
    const TPart* first = nullptr;
    std::string firstName;
    // `names` must hold at least as many entries as `texts`. The first failing part stops
    // everything, and the empty vector is returned with `error` set.
    for (size_t p = 0; p < texts.size(); ++p) {
        TPart part;
        error = ReadPart(names[p], texts[p], part);
        if (error.empty()) error = CheckRows(names[p], part);
        if (!error.empty()) return {};
        const TScanSlice& s = part.Slice;
        // Every part is compared with the first one read, not with its neighbour, on the identity
        // text and the three scan-wide counts.
        if (first && (part.Identity != first->Identity || s.N != first->Slice.N ||
                      s.RunCount != first->Slice.RunCount || s.RowCount != first->Slice.RowCount)) {
            error = Quoted(names[p]) + " is a part of another scan than " + Quoted(firstName);
            return {};
        }
        // Widened so that K * RunCount cannot overflow int. With 10 runs and N = 3, part 1 must
        // hold [0, 3), part 2 [3, 6) and part 3 [6, 10).
        const long long runs = s.RunCount;
        if (s.K < 1 || s.K > s.N || s.FirstRun != (s.K - 1) * runs / s.N ||
            s.EndRun != s.K * runs / s.N) {
            error = Quoted(names[p]) + " does not hold the runs of part " + std::to_string(s.K) +
                    "/" + std::to_string(s.N);
            return {};
        }
        // A second file with the same K is refused, naming the file that gave that K first.
        if (partNames.count(s.K)) {
            error = Quoted(names[p]) + " repeats part " + std::to_string(s.K) + "/" +
                    std::to_string(s.N) + " of " + Quoted(partNames[s.K]);
            return {};
        }
        partNames[s.K] = names[p];
        // std::map nodes do not move when others are inserted, so `first` stays valid for the
        // whole loop.
        auto& stored = parts[s.K] = std::move(part);
        if (!first) {
            first = &stored;
            firstName = names[p];
        }
    }
    // All parts share N and have K in 1..N, so this check makes the map hold exactly the keys
    // 1..N. With no texts nothing is read, the result is empty and `error` is left as passed in.
    if (first)
        for (int k = 1; k <= first->Slice.N; ++k)
            if (!parts.count(k)) {
                error = "part " + std::to_string(k) + "/" + std::to_string(first->Slice.N) +
                        " of the scan is missing";
                return {};
            }
    std::vector<std::string> csv;
    // Map order puts the CSVs in part order, whatever the order of the files. Each CSV keeps its
    // own column header line, and every line gets its newline back.
    for (auto& [k, part] : parts) {
        std::string text;
        for (const std::string& line : part.Csv)
            text += line + "\n";
        csv.push_back(std::move(text));
    }
    return csv;
}

} // namespace kr::cli
