#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace kr::detail {

// The stored result of a formula cell of an .xls workbook, which the cell reader of the
// library does not give.
struct TFormulaResult {
    enum class Kind { Number, Text, Boolean, Error };
    Kind Type = Kind::Number;
    double Number = 0.0;
    std::string Text;
};

// Formula results by sheet name, then by (row, column), from the workbook stream of an
// .xls file. A file whose container or records cannot be followed gives no formulas.
using TFormulaCells =
    std::map<std::string, std::map<std::pair<unsigned, unsigned>, TFormulaResult>>;
TFormulaCells ReadXlsFormulaCells(const std::filesystem::path& path);

// The cell's name in A1 form ("B3" for row 2, column 1).
std::string CellName(unsigned row, unsigned column);

} // namespace kr::detail
