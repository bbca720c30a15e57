#pragma once

#include <string>

namespace kr {

// The most memory a front end that keeps every row accepts for the values of one
// calculation (runs x columns x rows of doubles).
inline constexpr double MaxHeldCalculationBytes = 1024.0 * 1024.0 * 1024.0;

// Empty when the values of `runs` x `columns` x `rows` fit into MaxHeldCalculationBytes;
// otherwise the message that refuses the calculation before it starts.
std::string HeldRowsRefusal(int runs, int columns, int rows);

} // namespace kr
