#pragma once

// A small .xls workbook written record by record, with formula cells whose stored results
// are given: the program writes no formulas, spreadsheet programs do.

#include "results/BiffRecords.h"
#include "results/CompoundDocument.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kr::testing_support {

struct XlsCell {
    enum class Kind { Text, Number, FormulaNumber, FormulaText, FormulaError };
    unsigned Row, Column;
    Kind Type;
    double Number = 0.0;
    std::string Text;
};

inline std::string XlsWorkbookWithFormulas(const std::string& sheetName,
                                           const std::vector<XlsCell>& cells) {
    detail::TBiffStream out;
    auto bof = [&](std::uint16_t kind) {
        out.Begin(0x0809);
        for (std::uint16_t v :
             {std::uint16_t(0x0600), kind, std::uint16_t(0x0DBB), std::uint16_t(0x07CC)})
            out.U16(v);
        out.U32(0);
        out.U32(6);
        out.End();
    };
    auto eof = [&] {
        out.Begin(0x000A);
        out.End();
    };
    bof(0x0005);
    out.Begin(0x0042); // code page: UTF-16
    out.U16(1200);
    out.End();
    out.Begin(0x0085); // the sheet: where its records start, visible, a worksheet, its name
    const size_t offsetAt = out.Size();
    out.U32(0);
    out.U8(0);
    out.U8(0);
    out.ShortString(sheetName);
    out.End();
    eof();
    out.Patch32(offsetAt, static_cast<std::uint32_t>(out.Size()));

    bof(0x0010);
    unsigned rows = 0, columns = 0;
    for (const XlsCell& cell : cells) {
        rows = std::max(rows, cell.Row + 1);
        columns = std::max(columns, cell.Column + 1);
    }
    out.Begin(0x0200);
    out.U32(0);
    out.U32(rows);
    out.U16(0);
    out.U16(static_cast<std::uint16_t>(columns));
    out.U16(0);
    out.End();
    for (const XlsCell& cell : cells) {
        auto where = [&] {
            out.U16(static_cast<std::uint16_t>(cell.Row));
            out.U16(static_cast<std::uint16_t>(cell.Column));
            out.U16(15); // the default cell format
        };
        switch (cell.Type) {
        case XlsCell::Kind::Text:
            out.Begin(0x0204);
            where();
            out.String(cell.Text);
            out.End();
            break;
        case XlsCell::Kind::Number:
            out.Begin(0x0203);
            where();
            out.F64(cell.Number);
            out.End();
            break;
        default: {
            out.Begin(0x0006);
            where();
            if (cell.Type == XlsCell::Kind::FormulaNumber) {
                out.F64(cell.Number);
            } else {
                // A result that is no number: its kind, then 0xFFFF in the last two bytes.
                out.U8(cell.Type == XlsCell::Kind::FormulaText ? 0 : 2);
                out.U8(0);
                out.U8(cell.Type == XlsCell::Kind::FormulaError ? 0x07 : 0); // #DIV/0!
                out.U8(0);
                out.U16(0);
                out.U16(0xFFFF);
            }
            out.U16(0);   // options
            out.U32(0);   // unused
            out.U16(3);   // the formula: the number 1 (tNum would be longer; tInt 1)
            out.U8(0x1E); // tInt
            out.U16(1);
            out.End();
            if (cell.Type == XlsCell::Kind::FormulaText) {
                out.Begin(0x0207);
                out.String(cell.Text, 32767);
                out.End();
            }
        }
        }
    }
    eof();
    return BuildCompoundDocument({{"Workbook", out.Data()}});
}

} // namespace kr::testing_support
