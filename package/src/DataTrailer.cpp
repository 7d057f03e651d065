/*
 * Builds and parses the UTF-16LE data trailer. Both directions build the marker bytes with
 * MarkerText and Utf16Le. EncodeDataTrailer escapes each key and value with AppendEscaped.
 * FindDataTrailer locates the markers in the given bytes and splits the text between them into
 * pieces, which DecodeEscapes turns back into code units.
 */
#include "package/DataTrailer.h"

#include <algorithm>
#include <string_view>

namespace package {

namespace {

// Stored with another first character, so that the stub's own bytes never
// hold the markers it looks for; the first character is '#'.
constexpr char kStartMarker[] = "_#DATA##";
constexpr char kEndMarker[] = "_#ENDDATA##";

// Copies the N - 1 characters before the array's terminating null and puts '#' first, so
// "_#DATA##" yields "##DATA##".
template <std::size_t N>
std::string MarkerText(const char (&marker)[N]) {
    std::string text(marker, N - 1);
    text.front() = '#';
    return text;
}

// Writes each byte as a code unit with a zero high byte, which is UTF-16LE for ASCII text such as
// the markers.
std::vector<std::uint8_t> Utf16Le(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

void AppendUnit(std::vector<std::uint8_t>& out, unsigned unit) {
    out.push_back(static_cast<std::uint8_t>(unit));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// Masks each wchar_t to 16 bits. Only the three separator characters are escaped, as uppercase
// hex: '=' (0x3D) becomes "%3D", '%' becomes "%25" and '&' becomes "%26".
void AppendEscaped(std::vector<std::uint8_t>& out, const std::wstring& text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const wchar_t c : text) {
        const unsigned unit = static_cast<unsigned>(c) & 0xFFFF;
        if (unit == '%' || unit == '&' || unit == '=') {
            AppendUnit(out, '%');
            AppendUnit(out, static_cast<unsigned char>(kHex[unit >> 4]));
            AppendUnit(out, static_cast<unsigned char>(kHex[unit & 0xF]));
        } else {
            AppendUnit(out, unit);
        }
    }
}

// Returns -1 for any character that is not a hex digit; DecodeEscapes stops collecting digits
// there.
int HexDigit(wchar_t c) noexcept {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// "%" and the two characters after it (always both consumed) become one code
// unit made of their leading hex digits (0 when the first is none). false for
// a "%" followed by fewer than two characters.
bool DecodeEscapes(std::wstring_view text, std::wstring& decoded) {
    decoded.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            decoded.push_back(text[i]);
            continue;
        }
        // Fewer than three units from i means the "%" lacks its two following characters.
        if (text.size() - i < 3) return false;
        unsigned unit = 0;
        for (std::size_t k = 1; k <= 2; ++k) {
            const int digit = HexDigit(text[i + k]);
            // "%4G" gives 4 and "%G1" gives 0, but both still consume three characters.
            if (digit < 0) break;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        decoded.push_back(static_cast<wchar_t>(unit));
        // Together with the loop's ++i, this skips both characters after the "%".
        i += 2;
    }
    return true;
}

}  // namespace

std::string DataTrailerStartText() {
    return MarkerText(kStartMarker);
}

std::string DataTrailerEndText() {
    return MarkerText(kEndMarker);
}

// Every item gets an "=", even one with an empty value. With no items, the result is the two
// markers back to back.
std::vector<std::uint8_t> EncodeDataTrailer(const std::vector<DataTrailerItem>& items) {
    std::vector<std::uint8_t> out = Utf16Le(DataTrailerStartText());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) AppendUnit(out, '&');
        AppendEscaped(out, items[i].first);
        AppendUnit(out, '=');
        AppendEscaped(out, items[i].second);
    }
    const auto end = Utf16Le(DataTrailerEndText());
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

std::optional<FoundDataTrailer> FindDataTrailer(const std::uint8_t* data, std::size_t size) {
    const auto start = Utf16Le(DataTrailerStartText());
    const auto end = Utf16Le(DataTrailerEndText());
    const std::uint8_t* const last = data + size;
    // The byte-wise search can match at an odd offset within the bytes.
    const std::uint8_t* const startAt = std::search(data, last, start.begin(), start.end());
    if (startAt == last) return std::nullopt;
    FoundDataTrailer found;
    found.offset = static_cast<std::size_t>(startAt - data);
    const std::uint8_t* const textAt = startAt + start.size();
    const std::uint8_t* const endAt = std::search(textAt, last, end.begin(), end.end());
    // Without an end marker, only the offset is set: size stays 0 and there are no items.
    if (endAt == last) {
        found.complete = false;
        return found;
    }
    // For example, a start marker at offset 10 with 4 bytes of text ends the end marker at 10 + 16
    // + 4 + 22, so size is 42.
    found.size = static_cast<std::size_t>(endAt + end.size() - startAt);

    // The markers are searched byte by byte, so the text between them may
    // have an odd length; its last odd byte belongs to no code unit.
    std::wstring text;
    for (const std::uint8_t* p = textAt; endAt - p >= 2; p += 2)
        text += static_cast<wchar_t>(p[0] | (p[1] << 8));
    std::size_t from = 0;
    // A trailing "&" leaves from equal to text.size(), so the empty last piece is dropped. Empty
    // text yields no items.
    while (from < text.size()) {
        const std::size_t amp = text.find(L'&', from);
        const std::wstring_view piece =
            std::wstring_view(text).substr(from, amp == std::wstring::npos ? std::wstring::npos : amp - from);
        const std::size_t eq = piece.find(L'=');
        DataTrailerItem item;
        // Without an "=", substr(0, npos) makes the whole piece the key. A failed decode keeps the
        // items already parsed and marks the trailer incomplete.
        if (!DecodeEscapes(piece.substr(0, eq), item.first) ||
            (eq != std::wstring_view::npos && !DecodeEscapes(piece.substr(eq + 1), item.second))) {
            found.complete = false;
            break;
        }
        found.items.push_back(std::move(item));
        if (amp == std::wstring::npos) break;
        from = amp + 1;
    }
    return found;
}

}  // namespace package
