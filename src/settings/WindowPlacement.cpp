/*
 * Reads and writes a TWindowPlacement as integer keys named prefix plus suffix, driven by one
 * table of member pointers so that both directions use the same key names.
 */
#include "settings/WindowPlacement.h"

#include "settings/IniFile.h"

#include <string>

namespace kr {

namespace {

// One stored key: its suffix, the member it maps to, and whether reading restores it.
struct Field {
    const char* suffix;
    int TWindowPlacement::*member;
    bool read;
};

// The client-size rows have read set to false: they are written on every save but never read back.
constexpr Field kFields[] = {
    {".flags", &TWindowPlacement::flags, true},      {".show", &TWindowPlacement::show, true},
    {".maxx", &TWindowPlacement::maxX, true},        {".maxy", &TWindowPlacement::maxY, true},
    {".left", &TWindowPlacement::left, true},        {".top", &TWindowPlacement::top, true},
    {".width", &TWindowPlacement::width, true},      {".height", &TWindowPlacement::height, true},
    {".state", &TWindowPlacement::state, true},      {".cwidth", &TWindowPlacement::cwidth, false},
    {".cheight", &TWindowPlacement::cheight, false},
};

} // namespace

TWindowPlacement ReadWindowPlacement(const TIniFile& ini, std::string_view section,
                                     std::string_view prefix, const TWindowPlacement& current) {
    TWindowPlacement placement = current;
    // An absent key reads as the current value, so only stored fields change.
    for (const Field& field : kFields)
        if (field.read)
            placement.*field.member =
                ini.ReadInteger(section, std::string(prefix) + field.suffix, current.*field.member);
    return placement;
}

void WriteWindowPlacement(TIniFile& ini, std::string_view section, std::string_view prefix,
                          const TWindowPlacement& placement) {
    // The bare prefix key holds "FORM" beside the per-field keys.
    ini.WriteString(section, prefix, "FORM");
    for (const Field& field : kFields)
        ini.WriteInteger(section, std::string(prefix) + field.suffix, placement.*field.member);
}

} // namespace kr
