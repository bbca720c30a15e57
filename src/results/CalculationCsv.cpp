#include "results/CalculationCsv.h"

#include "platform/NumberFormat.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace kr {

std::string ShortestText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string TableTimeText(double time) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7E", time);
    return FormatFixed(std::strtod(buffer, nullptr), 3);
}

std::string TableValueText(double value) {
    std::string text = FormatExponent(value, 8, 1);
    auto e = text.find('E');
    if (e == std::string::npos || text[e + 1] == '-') return text;
    return text.substr(0, e + 1) + "+" + text.substr(e + 1);
}

void WriteCalculationCsv(const TCalculationData& data, int run, std::ostream& out,
                         CsvNumberForm form) {
    for (int c = 0; c < data.ColumnCount; ++c)
        out << (c ? "," : "")
            << (c < static_cast<int>(data.ColumnNames.size()) ? data.ColumnNames[c] : "");
    out << "\n";
    for (int row = 0; row < data.RowCount; ++row) {
        bool missing = false;
        for (int c = 0; c < data.ColumnCount; ++c)
            missing = missing || data.GetCalcValue(run, c, row) == MissingValue;
        if (missing) break;
        for (int c = 0; c < data.ColumnCount; ++c) {
            double v = data.GetCalcValue(run, c, row);
            std::string text = form == CsvNumberForm::FullPrecision ? ShortestText(v)
                               : c == 0                             ? TableTimeText(v)
                                                                    : TableValueText(v);
            out << (c ? "," : "") << text;
        }
        out << "\n";
    }
}

} // namespace kr
