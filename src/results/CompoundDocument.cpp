/*
 * Builds the bytes of a compound document in memory from named streams. Streams under 4096 bytes
 * are packed into a mini stream, and larger ones each get a chain of whole sectors. Every chain is
 * laid out as consecutive indices, so each allocation entry points to the next index. After the
 * data come the mini stream, the mini allocation table and the directory. Last come the allocation
 * table's own sectors and any extra list sectors, sized by iterating until the counts stop
 * changing. The 512-byte header comes first, so sector n starts at byte (n+1)*512.
 */
#include "results/CompoundDocument.h"

#include "results/Workbook.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace kr {

namespace {

constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FatSector = 0xFFFFFFFD;
constexpr std::uint32_t DifatSector = 0xFFFFFFFC;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
constexpr size_t SectorSize = 512;
constexpr size_t MiniSectorSize = 64;
// Streams of 4096 bytes or more get whole 512-byte sectors; smaller ones go into 64-byte mini
// sectors.
constexpr size_t MiniStreamCutoff = 4096;
constexpr size_t HeaderDifatEntries = 109;
// Each allocation sector holds 128 four-byte entries.
constexpr size_t EntriesPerSector = SectorSize / 4;

void Put16(std::string& out, size_t at, std::uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& out, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Ceiling division: 1000 bytes at 512 gives 2 sectors, and 0 bytes gives 0.
size_t SectorsFor(size_t bytes, size_t sectorSize) {
    return (bytes + sectorSize - 1) / sectorSize;
}

// Appends a chain of `count` consecutive entries starting at `first` to an allocation table.
std::uint32_t AppendChain(std::vector<std::uint32_t>& table, size_t count) {
    // An empty chain starts at EndOfChain and adds nothing. With the table holding 5 entries and
    // count 3, entries 5, 6 and 7 become 6, 7 and EndOfChain, and 5 is returned.
    if (count == 0) return EndOfChain;
    auto first = static_cast<std::uint32_t>(table.size());
    for (size_t i = 0; i < count; ++i)
        table.push_back(i + 1 == count ? EndOfChain : static_cast<std::uint32_t>(table.size() + 1));
    return first;
}

// Left, Right and Child are indices into the directory vector; Start is the first sector (or mini
// sector) and Size the length in bytes.
struct TDirectoryEntry {
    std::string Name;
    std::uint8_t Type = 2; // 1 storage, 2 stream, 5 root
    std::uint32_t Left = NoStream, Right = NoStream, Child = NoStream;
    std::uint32_t Start = EndOfChain;
    std::uint64_t Size = 0;
};

// Directory order: shorter names first, then by upper-case name.
bool EntryLess(const std::string& a, const std::string& b) {
    // "Book" sorts before "Sheet1" because it is shorter; names of equal length compare
    // upper-cased, so "abc" and "ABC" rank equal.
    if (a.size() != b.size()) return a.size() < b.size();
    auto upper = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        return s;
    };
    return upper(a) < upper(b);
}

// Writes one 128-byte record at `at`. The sibling and child fields are set to NoStream first, so
// unused records carry them too. Each name byte is widened to 16 bits, and the length field counts
// bytes including the terminating zero: "Root Entry" gives 22.
void WriteEntry(std::string& out, size_t at, const TDirectoryEntry& e) {
    Put32(out, at + 68, NoStream);
    Put32(out, at + 72, NoStream);
    Put32(out, at + 76, NoStream);
    if (e.Type == 0) return; // an unused entry
    for (size_t i = 0; i < e.Name.size(); ++i)
        Put16(out, at + 2 * i, static_cast<unsigned char>(e.Name[i]));
    Put16(out, at + 64, static_cast<std::uint16_t>((e.Name.size() + 1) * 2));
    out[at + 66] = static_cast<char>(e.Type);
    out[at + 67] = 1; // black
    Put32(out, at + 68, e.Left);
    Put32(out, at + 72, e.Right);
    Put32(out, at + 76, e.Child);
    Put32(out, at + 116, e.Start);
    Put32(out, at + 120, static_cast<std::uint32_t>(e.Size));
}

} // namespace

// Throws TWorkbookError for an empty name, a name longer than 31 characters or data too large for
// a 32-bit size.
std::string BuildCompoundDocument(const std::vector<TCompoundStream>& streams) {
    std::vector<TDirectoryEntry> entries(1);
    entries[0].Name = "Root Entry";
    entries[0].Type = 5;
    std::vector<std::uint32_t> fat, miniFat;
    std::string miniStream;
    struct TPlaced {
        size_t Entry;
        const std::string* Data;
    };
    std::vector<TPlaced> bigStreams;
    for (const TCompoundStream& s : streams) {
        if (s.Name.empty() || s.Name.size() > 31 || s.Data.size() > 0xFFFFFFFFu)
            throw TWorkbookError("bad compound document stream " + s.Name);
        TDirectoryEntry e;
        e.Name = s.Name;
        e.Size = s.Data.size();
        // Each small stream is padded to whole mini sectors, so mini sector i lies at byte i*64 of
        // the mini stream: 100 bytes take 2 mini sectors and pad the mini stream by 28 zeros.
        if (s.Data.size() < MiniStreamCutoff) {
            e.Start = AppendChain(miniFat, SectorsFor(s.Data.size(), MiniSectorSize));
            miniStream += s.Data;
            miniStream.resize(miniFat.size() * MiniSectorSize, '\0');
        } else {
            e.Start = AppendChain(fat, SectorsFor(s.Data.size(), SectorSize));
            // Only a pointer to the data is kept; the bytes are copied once the output exists.
            bigStreams.push_back({entries.size(), &s.Data});
        }
        entries.push_back(e);
    }
    entries[0].Size = miniStream.size();
    // The mini stream is stored as an ordinary chain after the large streams, and the root entry
    // points to it; an empty mini stream gets EndOfChain.
    entries[0].Start = AppendChain(fat, SectorsFor(miniStream.size(), SectorSize));
    // The mini allocation table takes 4 bytes per entry and gets its own chain.
    std::uint32_t miniFatStart = AppendChain(fat, SectorsFor(miniFat.size() * 4, SectorSize));
    size_t miniFatSectors = SectorsFor(miniFat.size() * 4, SectorSize);

    // The children of the root form a balanced binary tree in directory order.
    std::vector<size_t> order;
    for (size_t i = 1; i < entries.size(); ++i)
        order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return EntryLess(entries[a].Name, entries[b].Name); });
    // Recursively makes the middle of each sorted range the node and returns its entry index. With
    // 5 children, sorted position 2 becomes the root and positions 1 and 4 its left and right
    // children.
    std::function<std::uint32_t(size_t, size_t)> tree = [&](size_t lo, size_t hi) -> std::uint32_t {
        if (lo >= hi) return NoStream;
        size_t mid = (lo + hi) / 2;
        TDirectoryEntry& e = entries[order[mid]];
        e.Left = tree(lo, mid);
        e.Right = tree(mid + 1, hi);
        return static_cast<std::uint32_t>(order[mid]);
    };
    entries[0].Child = tree(0, order.size());
    // Four 128-byte records fit a sector, and the count includes the root entry.
    size_t directorySectors = SectorsFor(entries.size() * 128, SectorSize);
    std::uint32_t directoryStart = AppendChain(fat, directorySectors);

    // The allocation table describes itself too, and beyond 109 table sectors the header's
    // list of them continues in extra sectors.
    size_t fatSectors = 0, difatSectors = 0;
    // Allocation sectors need entries for themselves and for the list sectors, so the counts are
    // recomputed until they stop changing. With 200 entries, 2 allocation sectors are needed; 202
    // entries still need 2, so the loop stops. Each list sector holds 127 sector numbers plus a
    // link.
    for (;;) {
        size_t total = fat.size() + fatSectors + difatSectors;
        size_t needFat = SectorsFor(total, EntriesPerSector);
        size_t needDifat = needFat > HeaderDifatEntries
                               ? SectorsFor(needFat - HeaderDifatEntries, EntriesPerSector - 1)
                               : 0;
        if (needFat == fatSectors && needDifat == difatSectors) break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // The allocation sectors and then the list sectors come after every data chain and are marked
    // FatSector and DifatSector.
    auto fatStart = static_cast<std::uint32_t>(fat.size());
    fat.insert(fat.end(), fatSectors, FatSector);
    auto difatStart = static_cast<std::uint32_t>(fat.size());
    fat.insert(fat.end(), difatSectors, DifatSector);
    // sectorCount is taken before the table is padded with FreeSector to whole sectors, so the
    // output holds only sectors actually used.
    size_t sectorCount = fat.size();
    fat.resize(fatSectors * EntriesPerSector, FreeSector);

    std::string out((sectorCount + 1) * SectorSize, '\0');
    auto sectorAt = [](size_t sector) { return (sector + 1) * SectorSize; };
    // Header.
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, out.begin());
    Put16(out, 24, 0x003E);
    Put16(out, 26, 0x0003);
    Put16(out, 28, 0xFFFE);
    Put16(out, 30, 9);
    Put16(out, 32, 6);
    Put32(out, 44, static_cast<std::uint32_t>(fatSectors));
    Put32(out, 48, directoryStart);
    Put32(out, 56, MiniStreamCutoff);
    Put32(out, 60, miniFatSectors ? miniFatStart : EndOfChain);
    Put32(out, 64, static_cast<std::uint32_t>(miniFatSectors));
    Put32(out, 68, difatSectors ? difatStart : EndOfChain);
    Put32(out, 72, static_cast<std::uint32_t>(difatSectors));
    // The header lists the first 109 allocation sectors; unused slots are FreeSector.
    for (size_t i = 0; i < HeaderDifatEntries; ++i)
        Put32(out, 76 + 4 * i,
              i < fatSectors ? fatStart + static_cast<std::uint32_t>(i) : FreeSector);
    // Extra lists of table sectors: 127 entries, then the next list sector.
    for (size_t d = 0; d < difatSectors; ++d) {
        size_t at = sectorAt(difatStart + d);
        for (size_t i = 0; i < EntriesPerSector - 1; ++i) {
            // k continues the overall list after the 109 header entries.
            size_t k = HeaderDifatEntries + d * (EntriesPerSector - 1) + i;
            Put32(out, at + 4 * i,
                  k < fatSectors ? fatStart + static_cast<std::uint32_t>(k) : FreeSector);
        }
        // The last slot links to the next list sector, or ends the chain.
        Put32(out, at + SectorSize - 4,
              d + 1 < difatSectors ? difatStart + static_cast<std::uint32_t>(d + 1) : EndOfChain);
    }
    // Each large stream's sectors are consecutive, so one copy places it; the rest of its last
    // sector stays zero.
    for (const TPlaced& p : bigStreams)
        std::copy(p.Data->begin(), p.Data->end(),
                  out.begin() + static_cast<std::ptrdiff_t>(sectorAt(entries[p.Entry].Start)));
    if (!miniStream.empty())
        std::copy(miniStream.begin(), miniStream.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(sectorAt(entries[0].Start)));
    // Pads the mini allocation table to whole sectors; with no mini sectors both it and the loop
    // are empty.
    miniFat.resize(miniFatSectors * EntriesPerSector, FreeSector);
    for (size_t i = 0; i < miniFat.size(); ++i)
        Put32(out, sectorAt(miniFatStart) + 4 * i, miniFat[i]);
    // Every slot of the directory sectors is written, and slots past the real entries become
    // unused records.
    for (size_t i = 0; i < directorySectors * 4; ++i) {
        TDirectoryEntry unused;
        unused.Type = 0;
        WriteEntry(out, sectorAt(directoryStart) + 128 * i,
                   i < entries.size() ? entries[i] : unused);
    }
    // The allocation sectors are consecutive from fatStart, so the table is written as one run.
    for (size_t i = 0; i < fat.size(); ++i)
        Put32(out, sectorAt(fatStart) + 4 * i, fat[i]);
    return out;
}

} // namespace kr
