/*
 * Gives each information line kind its lower-case name and finds the most recent error line.
 */
#include "exchange/SBMLInformation.h"

namespace kr {

const char* SBMLLineKindName(SBMLLineKind kind) {
    switch (kind) {
    case SBMLLineKind::Note:
        return "note";
    case SBMLLineKind::Conversion:
        return "conversion";
    case SBMLLineKind::Warning:
        return "warning";
    case SBMLLineKind::Error:
        return "error";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

std::string TSBMLInformation::LastError() const {
    // The search runs from the back, so the newest error wins.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (it->Kind == SBMLLineKind::Error) return it->Text;
    return "";
}

} // namespace kr
