/*
 * Finds out which encoding a legacy text was written in and turns it into UTF-8. IsValidUtf8 comes
 * first: text that passes it is never converted. LegacyCodePage picks CP932 only when a text both
 * has a byte in the double-byte ranges and converts as a whole, and otherwise falls back to
 * CP1252. LegacyTextToUtf8 first converts the whole text through iconv. When that fails, it goes
 * byte by byte, so one bad sequence cannot lose the rest of the text.
 */
#include "exchange/LegacyText.h"

#include <iconv.h>

#include <cerrno>
#include <optional>

namespace kr {

namespace {

// The whole text converted, or nothing when a byte sequence does not belong to the code page.
std::optional<std::string> Convert(std::string_view text, const char* codePage) {
    // A failed iconv_open, for instance for a code page iconv does not know, counts as a failed
    // conversion.
    iconv_t converter = iconv_open("UTF-8", codePage);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Four output bytes per input byte plus slack holds the longest UTF-8 form of each character;
    // for example, 3 input bytes get a 28-byte buffer.
    std::string input(text), output(text.size() * 4 + 16, '\0');
    char* in = input.data();
    char* out = output.data();
    size_t inLeft = input.size(), outLeft = output.size();
    const size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    // Both a reported error and input left over mean the text did not convert in full, so nothing
    // is returned.
    if (done == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
}

bool HasDoubleByteCharacter(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A byte in either range counts as a double-byte character; one such byte is enough.
        if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) return true;
    }
    return false;
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned int code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong two-byte
        // forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms are refused: E0 80 80 decodes to 0, which is below 0x800. Code points
        // above 0x10FFFF and surrogates are refused too.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

const char* LegacyCodePage(std::string_view text) {
    if (IsValidUtf8(text)) return nullptr;
    // Having double-byte characters is not enough; the whole text must also convert as CP932.
    if (HasDoubleByteCharacter(text) && Convert(text, "CP932")) return "CP932";
    return "CP1252";
}

std::string LegacyTextToUtf8(std::string_view text, const char* codePage) {
    if (!codePage || IsValidUtf8(text)) return std::string(text);
    if (std::optional<std::string> whole = Convert(text, codePage)) return *whole;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += text[i];
            continue;
        }
        // One or two bytes at a time, as far as the code page takes them.
        std::optional<std::string> one = Convert(text.substr(i, 1), codePage);
        // Only when a single byte fails does the byte pair get tried, and i skips the second byte
        // if the pair converts.
        if (!one && i + 1 < text.size()) {
            one = Convert(text.substr(i, 2), codePage);
            if (one) ++i;
        }
        // If the code page is CP1252, a byte it cannot convert is written as the Latin-1 code
        // point of the same value. For example, 0x81 becomes C2 81. Any other code page writes the
        // replacement character U+FFFD.
        if (one)
            out += *one;
        else if (std::string_view(codePage) == "CP1252")
            out += {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
        else
            out += "\xEF\xBF\xBD";
    }
    return out;
}

} // namespace kr
