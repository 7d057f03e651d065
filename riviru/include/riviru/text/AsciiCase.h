// Case folding of the ASCII letters only, for names whose letters are ASCII
// by definition (file extensions, option names, unit letters): every other
// character is kept as it is, independent of the runtime locale. For names
// that may hold other scripts, riviru/localization/StringILess.h folds more.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace riviru {

// A..Z to a..z; every other unit unchanged.
template <class CharT>
constexpr CharT AsciiToLower(CharT unit) noexcept {
    return (unit >= CharT('A') && unit <= CharT('Z')) ? static_cast<CharT>(unit - CharT('A') + CharT('a'))
                                                      : unit;
}

// text with A..Z as a..z.
template <class CharT>
std::basic_string<CharT> AsciiLower(std::basic_string_view<CharT> text) {
    std::basic_string<CharT> lower(text);
    for (CharT& unit : lower) unit = AsciiToLower(unit);
    return lower;
}

inline std::string AsciiLower(std::string_view text) {
    return AsciiLower<char>(text);
}
inline std::wstring AsciiLower(std::wstring_view text) {
    return AsciiLower<wchar_t>(text);
}

// Whether a and b are equal when A..Z count as a..z.
template <class CharT>
constexpr bool AsciiEqualsIgnoreCase(std::basic_string_view<CharT> a,
                                     std::basic_string_view<CharT> b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
    }
    return true;
}

constexpr bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    return AsciiEqualsIgnoreCase<char>(a, b);
}
constexpr bool AsciiEqualsIgnoreCase(std::wstring_view a, std::wstring_view b) noexcept {
    return AsciiEqualsIgnoreCase<wchar_t>(a, b);
}

}  // namespace riviru
