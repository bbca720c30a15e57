#include "cli/WorkbookOutput.h"

#include "results/CalculationTables.h"
#include "results/Workbook.h"

#include <iostream>

namespace kr::cli {

bool IsWorkbookPath(const std::string& path) {
    return !path.empty() && WorkbookFormatOf(path).has_value();
}

bool WriteWorkbookOutput(const TCalculationData& data, const std::string& path, bool& ok) {
    if (!WorkbookFormatOf(path)) return false;
    try {
        WriteCalculationWorkbook(data, path);
        ok = true;
    } catch (const TWorkbookError& e) {
        std::cerr << "kinorax-cli: File I/O error: " << e.Detail() << "\n";
        ok = false;
    }
    return true;
}

} // namespace kr::cli
