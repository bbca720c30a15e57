#pragma once

#include "results/Workbook.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kr::detail {

// Cell formats 0-14 are the built-in style formats, 15 the default cell format; the
// workbook's own cell formats follow.
inline constexpr std::uint16_t DefaultCellXf = 15;
inline constexpr std::uint16_t FirstCellXf = 16;

struct TXlsCell {
    int Row = 0, Column = 0;
    std::uint16_t Xf = DefaultCellXf;
    size_t Order = 0; // a later write to the same cell wins
    std::variant<double, std::string> Value;
};

struct TXlsSheet {
    std::string Name;
    std::vector<TXlsCell> Cells;
    std::map<int, double> ColumnWidths; // characters
    std::map<int, double> RowHeights;   // points
};

// The content of an .xls workbook; a cell with format FirstCellXf + k has Styles[k].
struct TXlsBook {
    std::vector<TXlsSheet> Sheets;
    std::vector<TCellStyle> Styles;
    std::string FontName = "Arial";
    double FontPoints = 10.0;
    int ActiveSheet = 0;
};

// The BIFF8 workbook stream of a book: the global records, then one substream per sheet
// with its column widths, rows and cells. The sheets' cells are consumed.
std::string BuildBiffWorkbook(TXlsBook& book);

} // namespace kr::detail
