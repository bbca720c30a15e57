/*
 * Returns empty when the values of a calculation fit the memory limit, otherwise builds the
 * refusal message with the size needed and the counts behind it.
 */
#include "results/HeldRowsLimit.h"

#include <algorithm>
#include <cstdio>

namespace kr {

std::string HeldRowsRefusal(int runs, int columns, int rows) {
    // The product is formed in double so large counts cannot overflow int, and negative counts
    // count as 0. 1 run x 100 columns x 2,000,000 rows x 8 bytes is 1.6e9 bytes, which is refused
    // as "1.5" GB.
    const double bytes = static_cast<double>(std::max(runs, 0)) * std::max(columns, 0) *
                         std::max(rows, 0) * sizeof(double);
    if (bytes <= MaxHeldCalculationBytes) return {};
    char needed[32];
    std::snprintf(needed, sizeof needed, "%.1f", bytes / MaxHeldCalculationBytes);
    std::string text = "\r\nThe results of this calculation would need " + std::string(needed) +
                       " GB of memory (" + std::to_string(columns) + " values x " +
                       std::to_string(rows) + " output points";
    if (runs > 1) text += " x " + std::to_string(runs) + " runs";
    return text + "); at most 1 GB is kept.\t\r\nReduce the number of plot points" +
           (runs > 1 ? std::string(" or scan points") : std::string()) +
           ", or run the calculation with the command line program, which writes its rows to " +
           "a file as they are calculated.\t";
}

} // namespace kr
