/*
 * Encodes data trailer items as UTF-16LE text between a start and an end marker, as key=value
 * pairs joined by '&', with '%', '&' and '=' escaped as %XX, and finds and decodes such a trailer
 * in a byte range. FindDataTrailer reports where the first start marker lies, whether an end
 * marker follows it and every item that decodes, so the writer can compare what the stub would
 * read against what was encoded.
 */
#include "DataTrailer.h"

#include <algorithm>
#include <array>

#include "sfx/ForwardedValues.h"

namespace sfxpack {

namespace {

// The stub keeps these with another first character in its own bytes; here
// they are only written and searched for in data, so they may stand as they are.
const char kStartText[] = "##DATA##";
const char kEndText[] = "##ENDDATA##";

template <std::size_t N>
std::vector<std::uint8_t> Utf16Le(const char (&text)[N]) {
    std::vector<std::uint8_t> bytes;
    // N counts the terminating zero, so i + 1 < N leaves it out; each ASCII character becomes its
    // byte followed by a zero high byte.
    for (std::size_t i = 0; i + 1 < N; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(text[i]));
        bytes.push_back(0);
    }
    return bytes;
}

void AppendUnit(std::vector<std::uint8_t>& out, unsigned unit) {
    out.push_back(static_cast<std::uint8_t>(unit));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

void AppendEscaped(std::vector<std::uint8_t>& out, const std::wstring& text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const wchar_t c : text) {
        // Only the low 16 bits of the character are kept as the code unit.
        const unsigned unit = static_cast<unsigned>(c) & 0xFFFF;
        if (unit == '%' || unit == '&' || unit == '=') {
            AppendUnit(out, '%');
            // For example '=' (0x3D) becomes the three units '%', '3', 'D'.
            AppendUnit(out, static_cast<unsigned char>(kHex[unit >> 4]));
            AppendUnit(out, static_cast<unsigned char>(kHex[unit & 0xF]));
        } else {
            AppendUnit(out, unit);
        }
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeDataTrailer(const std::vector<DataTrailerItem>& items) {
    std::vector<std::uint8_t> out = Utf16Le(kStartText);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) AppendUnit(out, '&');
        AppendEscaped(out, items[i].first);
        AppendUnit(out, '=');
        AppendEscaped(out, items[i].second);
    }
    const auto end = Utf16Le(kEndText);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

std::optional<FoundDataTrailer> FindDataTrailer(const std::uint8_t* data, std::size_t size) {
    const auto start = Utf16Le(kStartText);
    const auto end = Utf16Le(kEndText);
    const std::uint8_t* const last = data + size;
    const std::uint8_t* const startAt = std::search(data, last, start.begin(), start.end());
    // No start marker gives nothing; a start marker without an end marker after it gives an
    // incomplete result with no items and no size.
    if (startAt == last) return std::nullopt;
    FoundDataTrailer found;
    found.offset = static_cast<std::size_t>(startAt - data);
    const std::uint8_t* const dataAt = startAt + start.size();
    const std::uint8_t* const endAt = std::search(dataAt, last, end.begin(), end.end());
    if (endAt == last) {
        found.complete = false;
        return found;
    }
    // The size runs from the first byte of the start marker through the last byte of the end
    // marker.
    found.size = static_cast<std::size_t>(endAt + end.size() - startAt);

    // The markers are searched byte by byte, so the text between them may
    // have an odd length; its last odd byte belongs to no code unit.
    std::wstring text;
    for (const std::uint8_t* p = dataAt; endAt - p >= 2; p += 2)
        text += static_cast<wchar_t>(p[0] | (p[1] << 8));
    std::vector<std::wstring> pieces;
    std::size_t from = 0;
    // Pieces are split at each '&'; an empty text, or an empty tail after a final '&', adds no
    // piece.
    for (std::size_t amp; (amp = text.find(L'&', from)) != std::wstring::npos; from = amp + 1) {
        pieces.push_back(text.substr(from, amp - from));
    }
    if (from < text.size()) pieces.push_back(text.substr(from));
    for (const std::wstring& piece : pieces) {
        // A piece without '=' decodes as a key alone, with an empty value.
        const std::size_t eq = piece.find(L'=');
        DataTrailerItem item;
        if (!sfx::DecodeTrailerEscapes(piece.substr(0, eq), item.first) ||
            (eq != std::wstring::npos && !sfx::DecodeTrailerEscapes(piece.substr(eq + 1), item.second))) {
            // The first piece that fails to decode ends the loop and marks the trailer incomplete;
            // items before it are kept.
            found.complete = false;
            break;
        }
        found.items.push_back(std::move(item));
    }
    return found;
}

}  // namespace sfxpack
