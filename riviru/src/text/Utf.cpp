/*
 * Converts between UTF-8 bytes and UTF-16 wide strings, and maps bytes to wide units one to one.
 * Decoding is strict and rejects the whole input on any malformed sequence. Encoding is lenient
 * and writes U+FFFD for an unpaired surrogate. wchar_t is treated as a UTF-16 unit.
 */
#include "riviru/text/Utf.h"

#include <algorithm>
#include <cstdint>

namespace riviru {

std::optional<std::wstring> DecodeUtf8(std::string_view bytes) {
    std::wstring out;
    // Each byte yields at most one unit, so the input size bounds the output; for example, four
    // bytes make two units.
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t cp;
        std::uint32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, cp = lead & 0x1Fu, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, cp = lead & 0x0Fu, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, cp = lead & 0x07u, minimum = 0x10000;
        } else {
            // A stray continuation byte or a lead byte from F8 up fails here.
            return std::nullopt;
        }
        // A sequence cut off by the end of input fails instead of reading past it.
        if (n - i < length) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // The minimum rejects overlong forms: C0 80 builds 0, which is below 0x80, so it fails.
        // Surrogate code points and values above U+10FFFF are rejected as well.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        // For example, F0 9F 98 80 gives U+1F600. Subtracting 0x10000 leaves 0xF600, which splits
        // into the high unit D83D and the low unit DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(cp));
        }
        i += length;
    }
    return out;
}

std::string EncodeUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The mask keeps the value within 16 bits where wchar_t is wider.
        std::uint32_t cp = static_cast<std::uint32_t>(text[i]) & 0xFFFFu;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            const std::uint32_t low = static_cast<std::uint32_t>(text[i + 1]) & 0xFFFFu;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                // A high surrogate not followed by a low one becomes U+FFFD, and the next unit is
                // then encoded on its own.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // For example, U+20AC gives E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Each byte becomes the unit of the same value, so 0xE9 gives U+00E9. The unsigned char cast stops
// a signed char from giving 0xFFE9.
std::wstring WidenBytes(std::string_view bytes) {
    std::wstring units(bytes.size(), L'\0');
    std::transform(bytes.begin(), bytes.end(), units.begin(),
                   [](char byte) { return static_cast<wchar_t>(static_cast<unsigned char>(byte)); });
    return units;
}

// This is the reverse of WidenBytes: a unit above 0xFF keeps only its low byte, so U+20AC gives
// 0xAC.
std::string NarrowBytes(std::wstring_view units) {
    std::string bytes(units.size(), '\0');
    std::transform(units.begin(), units.end(), bytes.begin(),
                   [](wchar_t unit) { return static_cast<char>(static_cast<unsigned char>(unit)); });
    return bytes;
}

}  // namespace riviru
