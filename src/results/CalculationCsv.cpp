/*
 * Turns calculation data into CSV text, either a whole run at once or row by row as a
 * TCsvRowStream receives completed rows from the store. Numbers take one of two forms: the
 * shortest round-trip text from std::to_chars, or the results-table texts from TableTimeText and
 * TableValueText. Both paths share CsvHeader and CsvRow, so a streamed file matches one written
 * afterwards. The stream differs only in caching each column's last full-precision text.
 */
#include "results/CalculationCsv.h"

#include "platform/NumberFormat.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kr {

std::string ShortestText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string TableTimeText(double time) {
    char buffer[64];
    // Rounding to 8 significant digits first keeps at most 8 of them in the fixed text: 1234.56789
    // becomes 1.2345679E+03, that is 1234.5679, before FormatFixed writes it with 3 decimals.
    std::snprintf(buffer, sizeof buffer, "%.7E", time);
    return FormatFixed(std::strtod(buffer, nullptr), 3);
}

std::string TableValueText(double value) {
    std::string text = FormatExponent(value, 8, 1);
    auto e = text.find('E');
    // Text without an exponent, or with a negative one, is kept; otherwise a '+' goes after the
    // 'E', so "1.2345000E3" becomes "1.2345000E+3".
    if (e == std::string::npos || text[e + 1] == '-') return text;
    return text.substr(0, e + 1) + "+" + text.substr(e + 1);
}

std::string CsvField(std::string_view text) {
    // Plain text is returned unchanged; otherwise each quote is doubled inside the surrounding
    // quotes, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvHeader(const TCalculationData& data) {
    std::string line;
    for (int c = 0; c < data.ColumnCount; ++c) {
        if (c) line += ',';
        // Columns beyond ColumnNames still get their comma, but with an empty field.
        if (c < static_cast<int>(data.ColumnNames.size())) line += CsvField(data.ColumnNames[c]);
    }
    return line + "\n";
}

std::string CsvRow(const std::vector<double>& values, int columnCount, CsvNumberForm form) {
    std::string line;
    if (form == CsvNumberForm::FullPrecision) {
        // Straight into one buffer: rows are written while the run goes on.
        line.resize(static_cast<size_t>(columnCount) * 25 + 1);
        char* out = line.data();
        char* end = line.data() + line.size();
        for (int c = 0; c < columnCount; ++c) {
            if (c) *out++ = ',';
            out = std::to_chars(out, end, values[static_cast<size_t>(c)]).ptr;
        }
        *out++ = '\n';
        line.resize(static_cast<size_t>(out - line.data()));
        return line;
    }
    for (int c = 0; c < columnCount; ++c) {
        double v = values[static_cast<size_t>(c)];
        if (c) line += ',';
        line += c == 0 ? TableTimeText(v) : TableValueText(v);
    }
    return line + "\n";
}

void WriteCalculationCsv(const TCalculationData& data, int run, std::ostream& out,
                         CsvNumberForm form) {
    out << CsvHeader(data);
    std::vector<double> values(static_cast<size_t>(data.ColumnCount));
    for (int row = 0; row < data.RowCount; ++row) {
        bool missing = false;
        for (int c = 0; c < data.ColumnCount; ++c) {
            values[static_cast<size_t>(c)] = data.GetCalcValue(run, c, row);
            missing = missing || values[static_cast<size_t>(c)] == MissingValue;
        }
        // Stops at the first row in which any shown column (the check-model columns are not read)
        // is MissingValue, so later rows are never written even when filled.
        if (missing) break;
        out << CsvRow(values, data.ColumnCount, form);
    }
}

TCsvRowStream::TCsvRowStream(const TCalculationData& data, int run, Writer write,
                             CsvNumberForm form)
    : data_(data), run_(run), write_(std::move(write)), form_(form) {}

void TCsvRowStream::RowComplete(int run, int, const std::vector<double>& values) {
    // A row with a missing value is skipped, but later rows of the run are still written.
    if (run != run_) return;
    for (int c = 0; c < data_.ColumnCount; ++c)
        if (values[static_cast<size_t>(c)] == MissingValue) return;
    // The header is written just before the first written row, so a run that yields no row gets it
    // only from Finish.
    if (rows_ == 0) write_(CsvHeader(data_));
    if (form_ == CsvNumberForm::FullPrecision)
        write_(FullPrecisionRow(values));
    else
        write_(CsvRow(values, data_.ColumnCount, form_));
    ++rows_;
    lastTime_ = values[0];
}

// The row as CsvRow writes it in full precision, each value's text converted only when it
// differs from the column's last one (bit for bit, so that -0 and 0 keep their own texts).
const std::string& TCsvRowStream::FullPrecisionRow(const std::vector<double>& values) {
    constexpr size_t TextSlot = 32; // the longest shortest text of a double has 24 characters
    const size_t columns = static_cast<size_t>(data_.ColumnCount);
    if (lastBits_.size() != columns) {
        lastBits_.assign(columns, 0);
        lastLength_.assign(columns, 0);
        lastText_.assign(columns * TextSlot, '\0');
    }
    // Room for a whole slot copied after the last column (the copies below move whole
    // slots, a fixed size, and the line goes on after each text's own length).
    line_.resize(columns * (TextSlot + 1) + TextSlot + 1);
    char* out = line_.data();
    for (size_t c = 0; c < columns; ++c) {
        if (c) *out++ = ',';
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(values[c]);
        char* text = &lastText_[c * TextSlot];
        // A length of 0 marks an empty slot, so the first row always converts, even for +0.0,
        // whose bits equal the initial 0 of lastBits_.
        if (lastLength_[c] == 0 || bits != lastBits_[c]) {
            lastBits_[c] = bits;
            lastLength_[c] = static_cast<unsigned char>(
                std::to_chars(text, text + TextSlot, values[c]).ptr - text);
        }
        std::memcpy(out, text, TextSlot);
        out += lastLength_[c];
    }
    *out++ = '\n';
    line_.resize(static_cast<size_t>(out - line_.data()));
    // The reference is to line_, which the next row overwrites, so a writer that keeps the text
    // must copy it.
    return line_;
}

void TCsvRowStream::Finish() {
    // An empty run still gives a CSV with its header line; after rows were written this adds
    // nothing.
    if (rows_ == 0) write_(CsvHeader(data_));
}

} // namespace kr
