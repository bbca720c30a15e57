#pragma once

#include <string_view>

namespace kr {

class TIniFile;

// A window's placement as the settings file keeps it, one key per field under a
// prefix ("Position.left", ...). The values mirror the desktop's placement
// record: `width` and `height` hold the right and bottom edge of the restored
// window in screen coordinates, not its extent.
struct TWindowPlacement {
    int flags = 0;
    int show = 0;
    int maxX = 0; // position when maximised
    int maxY = 0;
    int left = 0; // restored window
    int top = 0;
    int width = 0;  // right edge
    int height = 0; // bottom edge
    int state = 0;  // 0 normal, 1 minimised, 2 maximised
    int cwidth = 0; // client area, written for information only
    int cheight = 0;

    int RestoredWidth() const { return width - left; }
    int RestoredHeight() const { return height - top; }
    bool operator==(const TWindowPlacement&) const = default;
};

// Starts from `current` (the window's own placement) and replaces every field
// whose key is stored; the client size is never read back.
TWindowPlacement ReadWindowPlacement(const TIniFile& ini, std::string_view section,
                                     std::string_view prefix, const TWindowPlacement& current);

// Writes all keys, and the prefix key itself with the marker "FORM".
void WriteWindowPlacement(TIniFile& ini, std::string_view section, std::string_view prefix,
                          const TWindowPlacement& placement);

} // namespace kr
