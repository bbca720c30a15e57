/*
 * Builds BIFF8 record streams by appending little-endian integers, doubles and strings to one byte
 * string, plus UTF-8 to UTF-16 conversion and colour matching for the workbook writer. Each record
 * is opened with Begin and closed with End, which fills in the length slot Begin reserved; only
 * one start is remembered, so records cannot nest. Patch32 lets a caller fill in four bytes at a
 * position recorded earlier with Size(), such as an offset known only later.
 */
#include "results/BiffRecords.h"

#include "results/Workbook.h"

#include <array>
#include <cstring>

namespace kr::detail {

void TBiffStream::Begin(std::uint16_t type) {
    U16(type);
    recordStart_ = data_.size();
    U16(0);
}

void TBiffStream::End() {
    // The length counts bytes after the two-byte slot: Begin at size 10 puts the slot at 12..13,
    // and 20 data bytes bring the size to 34, giving 34 - 12 - 2 = 20. Longer records throw rather
    // than being cut.
    size_t length = data_.size() - recordStart_ - 2;
    if (length > 8224) throw TWorkbookError("record too long for an .xls workbook");
    data_[recordStart_] = static_cast<char>(length & 0xFF);
    data_[recordStart_ + 1] = static_cast<char>(length >> 8);
}

// Low byte first, as every multi-byte value in the stream is little-endian.
void TBiffStream::U16(std::uint16_t v) {
    data_ += static_cast<char>(v & 0xFF);
    data_ += static_cast<char>(v >> 8);
}

void TBiffStream::U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v & 0xFFFF));
    U16(static_cast<std::uint16_t>(v >> 16));
}

void TBiffStream::F64(double v) {
    // The double's bits are copied unchanged and the low 32 bits are written first, so all eight
    // bytes appear least significant first.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    U32(static_cast<std::uint32_t>(bits & 0xFFFFFFFF));
    U32(static_cast<std::uint32_t>(bits >> 32));
}

void TBiffStream::Patch32(size_t at, std::uint32_t v) {
    // Overwrites four bytes in place; at must come from an earlier Size() with at least four bytes
    // written after it.
    for (int i = 0; i < 4; ++i)
        data_[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

namespace {

std::u16string Cut(std::u16string text, size_t maxChars) {
    if (text.size() <= maxChars) return text;
    // Never leave half of a surrogate pair.
    size_t n = maxChars;
    // A cut that would end on a high surrogate drops the whole pair: with maxChars 3 and "ab"
    // followed by a pair at 2..3, n drops to 2 and "ab" remains.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
    return text.substr(0, n);
}

} // namespace

void TBiffStream::ShortString(const std::string& utf8) {
    // The count is a single byte, so at most 255 UTF-16 units are kept.
    std::u16string text = Cut(Utf16(utf8), 255);
    U8(static_cast<std::uint8_t>(text.size()));
    Characters(text);
}

void TBiffStream::String(const std::string& utf8, size_t maxChars) {
    std::u16string text = Cut(Utf16(utf8), maxChars);
    // The count is in UTF-16 units, so a surrogate pair counts two.
    U16(static_cast<std::uint16_t>(text.size()));
    Characters(text);
}

void TBiffStream::Characters(const std::u16string& text) {
    // One option byte covers the whole text: a single unit above 0xFF makes every unit two bytes;
    // otherwise each is one byte.
    bool wide = false;
    for (char16_t c : text)
        wide = wide || c > 0xFF;
    U8(wide ? 1 : 0);
    for (char16_t c : text) {
        if (wide)
            U16(c);
        else
            U8(static_cast<std::uint8_t>(c));
    }
}

std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[i]);
        // extra is the number of continuation bytes the lead byte announces; a stray continuation
        // byte or a byte from 0xF8 up gives -1.
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        // A sequence cut short by the end of the string fails here, before any continuation byte
        // is read.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Surrogate code points and values above U+10FFFF are rejected too. A failure emits one
        // U+FFFD and advances a single byte, so the next bytes are tried again as new lead bytes.
        ok = ok && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
        if (!ok) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (c >= 0x10000) {
            // U+1F600 becomes 0xF600, giving high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 =
            // 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::uint16_t PaletteIndex(std::uint32_t rgb) {
    static const std::array<std::uint32_t, 56> palette = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
        0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
        0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
        0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
        0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
        0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    auto channel = [](std::uint32_t c, int shift) {
        return static_cast<long>((c >> shift) & 0xFF);
    };
    // Squared RGB distance; the strict < keeps the earliest of equally near entries. The result is
    // the table position plus 8, so position 0 gives 8.
    size_t best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        long d = 0;
        for (int shift : {0, 8, 16}) {
            long delta = channel(palette[i], shift) - channel(rgb, shift);
            d += delta * delta;
        }
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<std::uint16_t>(best + 8);
}

} // namespace kr::detail
