#pragma once

#include "platform/Errors.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kr::petab {

// A fault in the files of a problem, with the place it was found: the file, and where
// known the row as the file numbers it (the header is row 1) and the column's name.
class TPetabError : public Error {
public:
    TPetabError(const std::string& file, int row, const std::string& column,
                const std::string& message);
    explicit TPetabError(const std::string& message) : Error(message) {}
};

// One tab-separated table: the header and the data rows, cells trimmed of blanks and of
// surrounding double quotes. Rows shorter than the header read as empty cells.
class TTable {
public:
    // Reads the file; a missing file, an empty one or one whose header names a column
    // twice is refused.
    static TTable Read(const std::filesystem::path& path);

    std::string File; // the file name shown in messages
    std::vector<std::string> Header;
    std::vector<std::vector<std::string>> Rows;
    std::vector<int> Lines; // file row of each data row

    // Index of a column, or -1.
    int Column(const std::string& name) const;
    // Index of a column the table must have; refuses its absence.
    int RequiredColumn(const std::string& name) const;
    // The cell of row r (0-based data row), "" for a missing column or cell.
    const std::string& Cell(size_t r, int column) const;

    [[noreturn]] void Fail(size_t r, int column, const std::string& message) const;
    [[noreturn]] void Fail(size_t r, const std::string& column, const std::string& message) const;
};

// A finite or infinite number as PEtab tables write it ("inf", "-inf", "nan" in any
// case are accepted), or nothing.
std::optional<double> ParseTableNumber(const std::string& text);

// Whether a condition or parameter cell keeps the model's value: empty or NaN.
bool IsEmptyValue(const std::string& text);

// Splits a ";"-separated list of placeholder values; an empty text is no value.
std::vector<std::string> SplitValues(const std::string& text);

} // namespace kr::petab
