#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// An INI file held in memory: read whole when created, written whole (through a
// temporary file) by Flush and on destruction. Section and key names compare
// ignoring case. Sections, keys, comments and lines it does not understand are
// kept in their order, so a round trip loses nothing another version wrote.
class TIniFile {
public:
    // Reads `path` when it exists; a missing file gives an empty memory copy. An empty
    // `path` keeps the settings in memory only.
    // Raises Error when the file exists but cannot be read.
    explicit TIniFile(std::filesystem::path path);
    // Writes pending changes; a failure here is silent (call Flush to see it).
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Typed reads: a missing key or a text that does not parse gives `fallback`.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
    // "0" is false, any other integer true.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    double ReadReal(std::string_view section, std::string_view key, double fallback) const;

    // Writes replace the value of an existing key in place and append new keys
    // (and sections) at the end. Raises Error for names or values that would
    // break the line structure (line breaks, "=" or "]" in names).
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteReal(std::string_view section, std::string_view key, double value);

    void DeleteKey(std::string_view section, std::string_view key);

    // The file text as Flush writes it.
    std::string Text() const;
    bool Modified() const { return modified_; }
    // Writes the memory copy when it changed since reading or the last flush.
    // Raises Error when the file cannot be written.
    void Flush();

private:
    struct Line {
        std::string key;   // empty for a line kept verbatim (comment, malformed text)
        std::string value; // or the verbatim text
    };
    struct Section {
        std::string name;
        bool hasHeader = true; // false only for lines before the first section
        std::vector<Line> lines;
    };

    void Parse(std::string_view text);
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    static const Line* FindLine(const Section& section, std::string_view key);

    std::filesystem::path path_;
    std::vector<Section> sections_;
    bool modified_ = false;
};

} // namespace kr
