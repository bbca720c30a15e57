/*
 * Turns a TXlsBook into one BIFF8 byte stream: the globals substream first, then one substream per
 * sheet. WriteGlobals collects the distinct custom number formats of the styles, writes the shared
 * records and one sheet entry per sheet with its stream offset left at zero; BuildBiffWorkbook
 * patches each offset with the stream size right before that sheet is written. WriteSheet sorts
 * and de-duplicates the cells of the sheet it gets and empties the sheet's own cell list, so
 * building changes the book.
 */
#include "results/BiffWorkbook.h"

#include "results/BiffRecords.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kr::detail {

namespace {

constexpr std::uint16_t FirstCustomNumberFormat = 164;

// An empty format maps to 0; any other gives its list position plus 164, so the second collected
// format is 165. WriteGlobals must have collected the format first.
std::uint16_t NumberFormatIndex(const std::vector<std::string>& numberFormats,
                                const std::string& format) {
    if (format.empty()) return 0;
    auto found = std::find(numberFormats.begin(), numberFormats.end(), format);
    return static_cast<std::uint16_t>(FirstCustomNumberFormat + (found - numberFormats.begin()));
}

// Only kind varies between calls: the globals pass 0x0005 and each sheet 0x0010.
void WriteBof(TBiffStream& out, std::uint16_t kind) {
    out.Begin(0x0809);
    out.U16(0x0600);
    out.U16(kind);
    out.U16(0x0DBB);
    out.U16(0x07CC);
    out.U32(0x00000000);
    out.U32(0x00000006);
    out.End();
}

void WriteEof(TBiffStream& out) {
    out.Begin(0x000A);
    out.End();
}

void WriteXf(TBiffStream& out, const TCellStyle& style, bool styleXf,
             const std::vector<std::string>& numberFormats) {
    out.Begin(0x00E0);
    out.U16(0); // font
    out.U16(NumberFormatIndex(numberFormats, style.NumberFormat));
    out.U16(styleXf ? 0xFFF5 : 0x0001); // locked; a style has no parent
    std::uint8_t horizontal = style.Horizontal == HorizontalPosition::Center  ? 2
                              : style.Horizontal == HorizontalPosition::Right ? 3
                                                                              : 0;
    std::uint8_t vertical = style.Vertical == VerticalPosition::Center ? 1 : 2;
    out.U8(static_cast<std::uint8_t>(horizontal | (vertical << 4)));
    out.U8(0);
    out.U8(0);
    out.U8(styleXf ? 0x00 : 0xFC); // which attributes the cell sets itself
    out.U32(0);                    // no borders
    // A background colour puts fill pattern 1 in the field starting at bit 26 and its nearest
    // palette index in the foreground colour; without one the pattern is 0.
    std::uint32_t fill = style.BackColor ? 1u : 0u;
    out.U32(fill << 26);
    std::uint16_t fore = style.BackColor ? PaletteIndex(*style.BackColor) : 64;
    std::uint16_t back = style.BackColor ? 64 : 65;
    out.U16(static_cast<std::uint16_t>(fore | (back << 7)));
    out.End();
}

// Returns where each sheet's stream offset is to be filled in.
std::vector<size_t> WriteGlobals(TBiffStream& out, const TXlsBook& book,
                                 std::vector<std::string>& numberFormats) {
    // Each format is collected once, in first-seen order, so the indexes NumberFormatIndex gives
    // match the format records written below.
    for (const TCellStyle& s : book.Styles)
        if (!s.NumberFormat.empty() && std::find(numberFormats.begin(), numberFormats.end(),
                                                 s.NumberFormat) == numberFormats.end())
            numberFormats.push_back(s.NumberFormat);
    WriteBof(out, 0x0005);
    out.Begin(0x0042); // code page: UTF-16
    out.U16(1200);
    out.End();
    out.Begin(0x003D); // window
    for (std::uint16_t v : {0, 0, 0x4000, 0x2000, 0x0038})
        out.U16(v);
    out.U16(static_cast<std::uint16_t>(book.ActiveSheet));
    for (std::uint16_t v : {0, 1, 0x0258})
        out.U16(v);
    out.End();
    out.Begin(0x0022); // dates count from 1900
    out.U16(0);
    out.End();
    // Five font records; the fifth one has index 5, as index 4 is never used.
    for (int i = 0; i < 5; ++i) {
        out.Begin(0x0031);
        // Height in twentieths of a point: 10 points gives 200.
        out.U16(static_cast<std::uint16_t>(std::lround(book.FontPoints * 20)));
        out.U16(0);
        out.U16(0x7FFF);
        out.U16(400);
        out.U16(0);
        out.U32(0);
        out.ShortString(book.FontName);
        out.End();
    }
    for (size_t i = 0; i < numberFormats.size(); ++i) {
        out.Begin(0x041E);
        out.U16(static_cast<std::uint16_t>(FirstCustomNumberFormat + i));
        out.String(numberFormats[i]);
        out.End();
    }
    // Fifteen style XFs then one cell XF, all defaults; the book's styles follow, so style k of
    // book.Styles is XF record 16 + k.
    for (int i = 0; i < 16; ++i)
        WriteXf(out, TCellStyle{}, i < 15, numberFormats);
    for (const TCellStyle& s : book.Styles)
        WriteXf(out, s, false, numberFormats);
    out.Begin(0x0293); // the built-in "Normal" style
    out.U16(0x8000);
    out.U8(0);
    out.U8(0xFF);
    out.End();
    std::vector<size_t> offsets;
    for (const TXlsSheet& sheet : book.Sheets) {
        out.Begin(0x0085);
        // Records where the four-byte offset goes, just past the length slot; BuildBiffWorkbook
        // patches it once the sheet's start is known.
        offsets.push_back(out.Size());
        out.U32(0);
        out.U16(0);
        out.ShortString(sheet.Name);
        out.End();
    }
    WriteEof(out);
    return offsets;
}

void WriteSheet(TBiffStream& out, TXlsSheet& sheet, bool active) {
    // Sorted by row, column, then Order, so of several cells at one position the one with the
    // highest Order comes last and the loop below keeps it.
    std::sort(sheet.Cells.begin(), sheet.Cells.end(), [](const TXlsCell& a, const TXlsCell& b) {
        return std::tie(a.Row, a.Column, a.Order) < std::tie(b.Row, b.Column, b.Order);
    });
    // Keep the last write of each cell.
    std::vector<TXlsCell> cells;
    for (TXlsCell& c : sheet.Cells) {
        if (!cells.empty() && cells.back().Row == c.Row && cells.back().Column == c.Column)
            cells.back() = std::move(c);
        else
            cells.push_back(std::move(c));
    }
    // The sheet's cells are moved out and cleared, so building the same book again writes no
    // cells.
    sheet.Cells.clear();
    // With no cells both stay -1, so the dimensions and row records give 0 rows and 0 columns.
    int lastRow = -1, lastColumn = -1;
    for (const TXlsCell& c : cells) {
        lastRow = std::max(lastRow, c.Row);
        lastColumn = std::max(lastColumn, c.Column);
    }
    WriteBof(out, 0x0010);
    for (auto [column, width] : sheet.ColumnWidths) {
        out.Begin(0x007D);
        out.U16(static_cast<std::uint16_t>(column));
        out.U16(static_cast<std::uint16_t>(column));
        // Width in 1/256 of a character, clamped to 16 bits: 12.5 gives 3200.
        out.U16(static_cast<std::uint16_t>(std::clamp(std::lround(width * 256), 0L, 65535L)));
        out.U16(15);
        out.U16(0x0002);
        out.U16(0);
        out.End();
    }
    out.Begin(0x0200); // dimensions: first row, last row + 1, first column, last column + 1
    out.U32(0);
    out.U32(static_cast<std::uint32_t>(lastRow + 1));
    out.U16(0);
    out.U16(static_cast<std::uint16_t>(lastColumn + 1));
    out.U16(0);
    out.End();
    // Rows in blocks of 32: the row records of the block, then its cells.
    size_t next = 0;
    // Rows with cells but no set height get -1, which selects the default height; set heights are
    // kept, even for rows without cells.
    auto heights = sheet.RowHeights;
    for (const TXlsCell& c : cells)
        heights.try_emplace(c.Row, -1.0);
    for (auto block = heights.begin(); block != heights.end();) {
        // A block ends at the next multiple of 32 above its first row: row 40 gives 64, so rows
        // 40..63 and then all their cells come next. Cells are sorted by row, so next only moves
        // forward.
        int blockEnd = (block->first / 32 + 1) * 32;
        auto it = block;
        for (; it != heights.end() && it->first < blockEnd; ++it) {
            out.Begin(0x0208);
            out.U16(static_cast<std::uint16_t>(it->first));
            out.U16(0);
            out.U16(static_cast<std::uint16_t>(lastColumn + 1));
            // Set heights go in twentieths of a point, clamped to 0..8192, and use the other flag
            // word.
            bool custom = it->second >= 0;
            out.U16(static_cast<std::uint16_t>(
                custom ? std::clamp(std::lround(it->second * 20), 0L, 8192L) : 225));
            out.U32(0);
            out.U32(custom ? 0x000F0140u : 0x000F0100u);
            out.End();
        }
        for (; next < cells.size() && cells[next].Row < blockEnd; ++next) {
            const TXlsCell& c = cells[next];
            bool number = std::holds_alternative<double>(c.Value);
            // A double gets one record type; any other value is written as a string of up to 255
            // characters in the other.
            out.Begin(number ? 0x0203 : 0x0204);
            out.U16(static_cast<std::uint16_t>(c.Row));
            out.U16(static_cast<std::uint16_t>(c.Column));
            out.U16(c.Xf);
            if (number)
                out.F64(std::get<double>(c.Value));
            else
                out.String(std::get<std::string>(c.Value));
            out.End();
        }
        block = it;
    }
    out.Begin(0x023E); // window: grid lines, headers, zeros; the active sheet is selected
    // Only the active sheet gets the extra bits in the option word.
    out.U16(static_cast<std::uint16_t>(0x00B6 | (active ? 0x0600 : 0)));
    out.U16(0);
    out.U16(0);
    out.U32(64);
    out.U16(0);
    out.U16(0);
    out.U32(0);
    out.End();
    WriteEof(out);
}

} // namespace

std::string BuildBiffWorkbook(TXlsBook& book) {
    std::vector<std::string> numberFormats;
    TBiffStream stream;
    std::vector<size_t> sheetOffsets = WriteGlobals(stream, book, numberFormats);
    for (size_t s = 0; s < book.Sheets.size(); ++s) {
        // Each sheet's offset is the stream size just before its records are written; sheetOffsets
        // holds one entry per sheet, in the same order.
        stream.Patch32(sheetOffsets[s], static_cast<std::uint32_t>(stream.Size()));
        WriteSheet(stream, book.Sheets[s], static_cast<int>(s) == book.ActiveSheet);
    }
    // Moves the bytes out of the stream, which is discarded.
    return std::move(stream.Data());
}

} // namespace kr::detail
