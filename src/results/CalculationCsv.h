#pragma once

#include "results/CalculationData.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

enum class CsvNumberForm {
    FullPrecision, // shortest text that reads back to the same double
    Table,         // as the results table shows: time with 3 decimals, values 8 digits
};

// Writes one run of the calculation data: a header "Time" and the variable names,
// then one line per output row up to the first row with a missing value.
void WriteCalculationCsv(const TCalculationData& data, int run, std::ostream& out,
                         CsvNumberForm form = CsvNumberForm::FullPrecision);

// A CSV field as RFC 4180 writes it: quoted, with quotes doubled, when it holds a
// comma, a quote or a line break.
std::string CsvField(std::string_view text);
// The header line ("Time" and the variable names) and one line of values.
std::string CsvHeader(const TCalculationData& data);
std::string CsvRow(const std::vector<double>& values, int columnCount, CsvNumberForm form);

// Writes one run as CSV while it is calculated: the header before the first row, then
// each row as the calculation data completes it (a row with a missing value is left
// out, as WriteCalculationCsv stops there).
class TCsvRowStream : public TCalculationRowSink {
public:
    using Writer = std::function<void(const std::string&)>;
    TCsvRowStream(const TCalculationData& data, int run, Writer write,
                  CsvNumberForm form = CsvNumberForm::FullPrecision);
    void RowComplete(int run, int row, const std::vector<double>& values) override;
    // Writes the header when no row was written.
    void Finish();
    long long RowsWritten() const { return rows_; }
    double LastTime() const { return lastTime_; }

private:
    const std::string& FullPrecisionRow(const std::vector<double>& values);

    const TCalculationData& data_;
    int run_;
    Writer write_;
    CsvNumberForm form_;
    long long rows_ = 0;
    double lastTime_ = 0.0;
    // The text of each column's last value (TextSlot characters a column): most columns of
    // a time course (parameters, values at rest) repeat their value from row to row, and a
    // copy of its text is far cheaper than converting the number again.
    std::vector<std::uint64_t> lastBits_;
    std::vector<unsigned char> lastLength_; // 0: no value yet
    std::vector<char> lastText_;
    std::string line_;
};

// Texts of the results table: the time in fixed form with 3 decimals (at most 8
// significant digits) and values in exponent form with 8 significant digits and a
// signed exponent of at least one digit ("1.2345000E+3").
std::string TableTimeText(double time);
std::string TableValueText(double value);
// The shortest decimal text that reads back to the same double.
std::string ShortestText(double value);

} // namespace kr
