#pragma once

namespace kr {

// The title bands of the main window's panels (comments, property sheet, global kinetic
// parameters, symbol explorer).
inline constexpr const char* PanelTitleStyle = "QLabel { background: #3A5F8F; color: white;"
                                               " font-weight: bold; padding: 3px 4px; }";

} // namespace kr
