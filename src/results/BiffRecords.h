#pragma once

#include <cstdint>
#include <string>

namespace kr::detail {

// Builds a BIFF8 record stream: each record is its type, its length and its data.
class TBiffStream {
public:
    void Begin(std::uint16_t type);
    void End();
    void U8(std::uint8_t v) { data_ += static_cast<char>(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void F64(double v);
    // A string with an 8-bit (short) or 16-bit character count and an option byte; texts
    // of Latin-1 characters are written one byte per character. Longer texts are cut to
    // `maxChars` characters.
    void ShortString(const std::string& utf8);
    void String(const std::string& utf8, size_t maxChars = 255);

    size_t Size() const { return data_.size(); }
    void Patch32(size_t at, std::uint32_t v);
    const std::string& Data() const { return data_; }
    std::string& Data() { return data_; }

private:
    void Characters(const std::u16string& text);
    std::string data_;
    size_t recordStart_ = 0;
};

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string Utf16(const std::string& utf8);

// The index of a colour in the classic 56-colour palette (8 .. 63), the nearest one when
// the colour is not in it.
std::uint16_t PaletteIndex(std::uint32_t rgb);

} // namespace kr::detail
