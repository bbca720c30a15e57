/*
 * Holds an INI file as an ordered list of sections, each an ordered list of lines that are either
 * key/value pairs or verbatim text. The constructor parses the file once. Reads find sections and
 * keys ignoring case through FindSection and FindLine. Writes edit the list and set modified_, and
 * Flush, also run by the destructor, writes the text from Text through WriteFileAtomically and
 * clears the flag. Names and values are checked on writing so that the written text parses back to
 * the same sections and keys.
 */
#include "settings/IniFile.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/NumberFormat.h"

#include <climits>
#include <utility>

namespace kr {

namespace fs = std::filesystem;

namespace {

std::string_view Trim(std::string_view text) {
    // Newline is not among the blanks because Parse splits on it first; "\r" is, so lines ending
    // in CRLF read like LF ones.
    const char* blanks = " \t\r\f\v";
    size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(blanks);
    return text.substr(begin, end - begin + 1);
}

bool HasLineBreak(std::string_view text) {
    // The explicit length 3 puts the NUL byte into the set; the plain literal would end at it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names must read back as the same section header or key.
void CheckName(std::string_view name, bool isKey) {
    // Blanks at either end would be trimmed away on reading, giving a different name. The empty
    // check comes first, so name.front() below is reached only for a non-empty name. In keys, "="
    // would split the key, a leading "[" could read as a header, and ";" or "#" as a comment.
    bool bad = Trim(name).empty() || Trim(name) != name || HasLineBreak(name);
    if (isKey)
        bad = bad || name.find('=') != std::string_view::npos || name.front() == '[' ||
              name.front() == ';' || name.front() == '#';
    else
        bad = bad || name.find(']') != std::string_view::npos;
    if (bad)
        throw Error("The " + std::string(isKey ? "key" : "section") + " name '" +
                    std::string(name) + "' cannot be stored in the settings file.");
}

} // namespace

TIniFile::TIniFile(fs::path path) : path_(std::move(path)) {
    std::error_code ec;
    // A missing file, one whose existence cannot be checked, or an empty path leaves the settings
    // empty.
    if (!fs::exists(path_, ec)) return;
    // A folder or device in its place would read as empty and then be overwritten.
    if (!fs::is_regular_file(path_, ec))
        throw Error("Cannot read " + path_.string() + ": it is not a file.");
    Parse(ReadWholeFile(path_));
}

TIniFile::~TIniFile() {
    try {
        Flush();
    } catch (...) {
        // Nothing sensible is left to do at program end; Flush reports to callers that ask.
    }
}

void TIniFile::Parse(std::string_view text) {
    // A UTF-8 byte order mark is skipped; Text does not write it back.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Section* current = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string_view line = Trim(raw);
        if (line.empty()) continue; // blank lines are written back as one between sections
        // Requiring more than 2 characters keeps "[]" from being a header. The name is trimmed, so
        // "[ Main ]" names "Main", while "[  ]" trims to empty and is kept as a verbatim line.
        std::string_view header = line.size() > 2 && line.front() == '[' && line.back() == ']'
                                      ? Trim(line.substr(1, line.size() - 2))
                                      : std::string_view();
        if (!header.empty()) {
            // A section that appears twice continues where it was first seen.
            current = FindSection(header);
            if (!current) {
                sections_.push_back({std::string(header), true, {}});
                current = &sections_.back();
            }
            continue;
        }
        // Lines before the first header go into a headerless section that FindSection skips, so
        // they are kept but never read as keys.
        if (!current) {
            sections_.push_back({"", false, {}});
            current = &sections_.back();
        }
        size_t equals = line.find('=');
        std::string_view key =
            equals == std::string_view::npos ? std::string_view() : Trim(line.substr(0, equals));
        bool comment = line.front() == ';' || line.front() == '#';
        // Lines with no "=", an empty key ("=x"), comments, and repeats of a key already in the
        // section are stored with an empty key, written back verbatim, so lookups find only the
        // first occurrence.
        if (key.empty() || comment || FindLine(*current, key))
            current->lines.push_back({"", std::string(line)});
        else
            current->lines.push_back(
                {std::string(key), std::string(Trim(line.substr(equals + 1)))});
    }
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
    for (const Section& section : sections_)
        if (section.hasHeader && EqualsIgnoreCase(section.name, name)) return &section;
    return nullptr;
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
    // The non-const overload reuses the const search; casting the constness away is allowed
    // because the object itself is not const here.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const TIniFile::Line* TIniFile::FindLine(const Section& section, std::string_view key) {
    for (const Line& line : section.lines)
        if (!line.key.empty() && EqualsIgnoreCase(line.key, key)) return &line;
    return nullptr;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Value(section, key).has_value();
}

std::optional<std::string> TIniFile::Value(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found) return std::nullopt;
    const Line* line = FindLine(*found, key);
    if (!line) return std::nullopt;
    return line->value;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
    auto value = Value(section, key);
    return value ? *value : std::string(fallback);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    auto value = Value(section, key);
    if (!value) return fallback;
    auto number = ParseInteger(*value);
    // Values outside int, such as "3000000000", give the fallback rather than a wrapped number.
    if (!number || *number < INT_MIN || *number > INT_MAX) return fallback;
    return static_cast<int>(*number);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    auto value = Value(section, key);
    if (!value) return fallback;
    auto number = ParseInteger(*value);
    // Only integers count: "true" or "yes" give the fallback, while "2" and "-1" are true.
    return number ? *number != 0 : fallback;
}

double TIniFile::ReadReal(std::string_view section, std::string_view key, double fallback) const {
    auto value = Value(section, key);
    if (!value) return fallback;
    return ParseNumber(*value).value_or(fallback);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    CheckName(section, false);
    CheckName(key, true);
    // A line break in a value would let it forge further keys on the next start.
    if (HasLineBreak(value))
        throw Error("The value of '" + std::string(key) +
                    "' cannot be stored in the settings file because it contains a line break.");
    // The search ignores case, so writing to "main" updates an existing "[Main]" and keeps its
    // spelling, as does an existing key.
    Section* target = FindSection(section);
    if (!target) {
        sections_.push_back({std::string(section), true, {}});
        target = &sections_.back();
    }
    if (Line* line = const_cast<Line*>(FindLine(*target, key))) {
        // An unchanged value leaves modified_ as it was, so Flush does not rewrite the file for
        // it.
        if (line->value == value) return;
        line->value = std::string(value);
    } else {
        target->lines.push_back({std::string(key), std::string(value)});
    }
    modified_ = true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteReal(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FormatGeneral(value, 15));
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* found = FindSection(section);
    if (!found) return;
    if (const Line* line = FindLine(*found, key)) {
        // line points into found->lines, so subtracting data() gives its index for erase.
        found->lines.erase(found->lines.begin() + (line - found->lines.data()));
        modified_ = true;
    }
}

std::string TIniFile::Text() const {
    std::string text;
    for (const Section& section : sections_) {
        // Every section after the first is preceded by one blank line; blank lines read from the
        // file are not kept, so they come back as this single separator.
        if (!text.empty()) text += "\n";
        if (section.hasHeader) text += "[" + section.name + "]\n";
        for (const Line& line : section.lines)
            text += line.key.empty() ? line.value + "\n" : line.key + "=" + line.value + "\n";
    }
    return text;
}

void TIniFile::Flush() {
    // With an empty path the changes stay in memory and modified_ stays set.
    if (!modified_ || path_.empty()) return;
    // Replace the file a link points to, not the link (settings kept under a dotfile manager).
    std::error_code ec;
    fs::path target = path_;
    // weakly_canonical follows the link to its target; when that fails the link's own path is
    // used.
    if (fs::is_symlink(path_, ec)) {
        fs::path resolved = fs::weakly_canonical(path_, ec);
        if (!ec) target = resolved;
    }
    WriteFileAtomically(target, Text());
    // Cleared only after WriteFileAtomically returns, so a write that raises leaves the changes
    // pending for a later Flush or the destructor.
    modified_ = false;
}

} // namespace kr
