#pragma once

#include "results/Workbook.h"

namespace kr {

// The look every workbook of the program shares.
inline constexpr const char* WorkbookFontName = "Tahoma";
inline constexpr double WorkbookFontPoints = 8.0;
inline constexpr double WorkbookRowHeight = 21.75;
inline constexpr double WorkbookColumnWidth = 20.0;
inline constexpr double ResultsColumnWidth = 25.0;
inline constexpr const char* TimeNumberFormat = "#0.000";
inline constexpr const char* ValueNumberFormat = "#.0000000E+0";
inline constexpr const char* FitnessNumberFormat = "#0.0000000";

// Header cells: shaded and centred.
inline TCellStyle HeaderCellStyle() {
    return {"", HeaderBackColor, HorizontalPosition::Center, VerticalPosition::Center};
}

// Data cells: right-aligned, with an optional number format and shading.
inline TCellStyle DataCellStyle(const char* numberFormat = "", bool shaded = false) {
    TCellStyle style{numberFormat, std::nullopt, HorizontalPosition::Right,
                     VerticalPosition::Center};
    if (shaded) style.BackColor = HeaderBackColor;
    return style;
}

} // namespace kr
