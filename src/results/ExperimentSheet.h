#pragma once

#include <string>
#include <vector>

namespace kr {

// One measured time course as the "Time Course Data" window holds it: the tab name,
// the header texts ("Time", then the variable names) and the data rows as cell texts
// (an empty text is an empty cell). Row 0 of `Rows` is the time-0 row of initial values.
struct TExperimentSheet {
    std::string Name;
    std::vector<std::string> Header;
    std::vector<std::vector<std::string>> Rows;
};

} // namespace kr
