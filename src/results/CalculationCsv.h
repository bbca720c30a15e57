#pragma once

#include "results/CalculationData.h"

#include <ostream>
#include <string>

namespace kr {

enum class CsvNumberForm {
    FullPrecision, // shortest text that reads back to the same double
    Table,         // as the results table shows: time with 3 decimals, values 8 digits
};

// Writes one run of the calculation data: a header "Time" and the variable names,
// then one line per output row up to the first row with a missing value.
void WriteCalculationCsv(const TCalculationData& data, int run, std::ostream& out,
                         CsvNumberForm form = CsvNumberForm::FullPrecision);

// Texts of the results table: the time in fixed form with 3 decimals (at most 8
// significant digits) and values in exponent form with 8 significant digits and a
// signed exponent of at least one digit ("1.2345000E+3").
std::string TableTimeText(double time);
std::string TableValueText(double value);
// The shortest decimal text that reads back to the same double.
std::string ShortestText(double value);

} // namespace kr
