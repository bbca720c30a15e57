/*
 * Reads tab-separated PEtab tables into TTable and interprets single cells. Read splits each
 * non-blank line at tabs, trims every cell, takes the first such line as the header and fits each
 * data row to the header's width. It also keeps each data row's file line in Lines, so Fail can
 * raise a TPetabError naming file, row and column. Cell returns an empty string for any index
 * outside the table, so callers need not check widths. ParseTableNumber, IsEmptyValue and
 * SplitValues interpret a cell's text after reading.
 */
#include "exchange/petab/PetabTables.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>

namespace kr::petab {

namespace {

// Blanks are removed first, then one pair of enclosing double quotes, and only when both ends
// carry one: `"a` stays as it is, `""` becomes empty, and `" a "` keeps its inner blanks as ` a `.
std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    std::string cell = text.substr(b, e - b);
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
        cell = cell.substr(1, cell.size() - 2);
    return cell;
}

// Each tab is a cell boundary, so n tabs give n+1 cells, empty ones included: "a\t\tb" gives "a",
// "", "b", and a line without a tab is one cell.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        cells.push_back(
            Trim(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return cells;
}

// Each byte goes through unsigned char so bytes above 127 never reach tolower as negative values.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// Builds "file, row R, column C: message", leaving out the row part when row is 0 or less and the
// column part when the column is empty, so ("p.tsv", 0, "", "x") gives "p.tsv: x".
TPetabError::TPetabError(const std::string& file, int row, const std::string& column,
                         const std::string& message)
    : Error(file + (row > 0 ? ", row " + std::to_string(row) : std::string()) +
            (column.empty() ? std::string() : ", column " + column) + ": " + message) {}

TTable TTable::Read(const std::filesystem::path& path) {
    TTable table;
    table.File = path.filename().string();
    std::error_code ec;
    // The error_code overloads turn a failed status query into false instead of an exception; the
    // existence check then only chooses the message.
    if (!std::filesystem::is_regular_file(path, ec))
        throw TPetabError(
            path.string() + ": " +
            (std::filesystem::exists(path, ec) ? "not a regular file" : "no such file"));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TPetabError(path.string() + ": cannot be read");
    std::string line;
    int number = 0;
    bool header = true;
    while (std::getline(in, line)) {
        ++number;
        // Binary mode hands line endings through unchanged, so a trailing carriage return is
        // dropped here and files with either line ending give the same cells.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A fixed three-byte prefix is dropped from the first line only, so it never becomes part
        // of the first column's name.
        if (header && number == 1 && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        // Blank lines are skipped wherever they stand, even before the header, yet were already
        // counted in number, so Lines still matches the file's rows.
        if (std::all_of(line.begin(), line.end(),
                        [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
            continue;
        std::vector<std::string> cells = SplitTabs(line);
        if (header) {
            table.Header = cells;
            for (size_t i = 0; i < cells.size(); ++i)
                for (size_t j = 0; j < i; ++j)
                    if (cells[i] == cells[j])
                        throw TPetabError(table.File, number, cells[i],
                                          "the column is named twice");
            header = false;
            continue;
        }
        // Extra cells are allowed only when all are empty, as trailing tabs produce: with 3
        // columns, "a\tb\tc\t" gives 4 cells, the last empty, and is cut back to 3.
        if (cells.size() > table.Header.size()) {
            bool extraEmpty = std::all_of(cells.begin() + static_cast<long>(table.Header.size()),
                                          cells.end(), [](const auto& c) { return c.empty(); });
            if (!extraEmpty)
                throw TPetabError(table.File, number, "",
                                  "the row has more cells than the header has columns");
            cells.resize(table.Header.size());
        }
        // Rows shorter than the header are padded here with empty strings.
        cells.resize(table.Header.size());
        table.Rows.push_back(std::move(cells));
        table.Lines.push_back(number);
    }
    // header still true means no non-blank line was found; row 0 leaves the row out of the
    // message.
    if (header) throw TPetabError(table.File, 0, "", "the table has no header row");
    return table;
}

int TTable::Column(const std::string& name) const {
    auto it = std::find(Header.begin(), Header.end(), name);
    // Read refuses duplicate names, so the first match is the only one.
    return it == Header.end() ? -1 : static_cast<int>(it - Header.begin());
}

int TTable::RequiredColumn(const std::string& name) const {
    int c = Column(name);
    // The fault is placed at row 1, the header's row in the numbering TPetabError uses.
    if (c < 0) throw TPetabError(File, 1, name, "the required column is missing");
    return c;
}

const std::string& TTable::Cell(size_t r, int column) const {
    // A static empty string lets the returned reference outlive the call.
    static const std::string empty;
    if (column < 0 || r >= Rows.size() || static_cast<size_t>(column) >= Rows[r].size())
        return empty;
    return Rows[r][static_cast<size_t>(column)];
}

void TTable::Fail(size_t r, int column, const std::string& message) const {
    // A data row outside Lines gives row 0 and a column outside Header gives an empty name, so the
    // message simply omits that part.
    throw TPetabError(File, r < Lines.size() ? Lines[r] : 0,
                      column >= 0 && static_cast<size_t>(column) < Header.size()
                          ? Header[static_cast<size_t>(column)]
                          : std::string(),
                      message);
}

void TTable::Fail(size_t r, const std::string& column, const std::string& message) const {
    throw TPetabError(File, r < Lines.size() ? Lines[r] : 0, column, message);
}

std::optional<double> ParseTableNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::string lower = Lower(text);
    if (lower == "inf" || lower == "+inf" || lower == "infinity")
        return std::numeric_limits<double>::infinity();
    if (lower == "-inf" || lower == "-infinity") return -std::numeric_limits<double>::infinity();
    if (lower == "nan") return std::numeric_limits<double>::quiet_NaN();
    // Plain decimal numbers only: no hexadecimal, no trailing text.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' ||
              c == '+' || c == '-'))
            return std::nullopt;
    // A leading '+' is stepped over because from_chars accepts only a leading '-'.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    double value = 0.0;
    auto [end, error] = std::from_chars(first, last, value);
    // end != last rejects partial parses: "1e" or "1.2.3" parse only a prefix and give nothing,
    // and a lone "+" leaves first == last.
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

bool IsEmptyValue(const std::string& text) {
    // The "nan" test ignores case, so "NaN" and "NAN" also keep the model's value.
    return text.empty() || Lower(text) == "nan";
}

std::vector<std::string> SplitValues(const std::string& text) {
    std::vector<std::string> values;
    // Only a wholly empty text gives no values; "a;;b" gives "a", "", "b", and "a;" gives "a", "".
    if (text.empty()) return values;
    size_t start = 0;
    while (true) {
        size_t semi = text.find(';', start);
        values.push_back(
            Trim(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start)));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return values;
}

} // namespace kr::petab
