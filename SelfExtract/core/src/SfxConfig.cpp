/*
 * Parses INI-style text into sections, kept in the order of their first appearance and indexed by
 * name to their position. Each section maps keys to values and lists its keys in the order they
 * first appeared. Parse fills both structures. The getters only look them up, and they fall back
 * to a default or an empty result when a section or key is missing.
 */
#include "sfx/SfxConfig.h"

#include <limits>

namespace sfx {

namespace {

// White space as the classic "C" locale has it.
bool IsSpace(wchar_t c) noexcept {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

std::wstring_view Trim(std::wstring_view s) noexcept {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Strips one surrounding pair of quotation marks: "\"\"" gives an empty value, while "\"a" and
// "a\"" stay as they are.
std::wstring_view Unquote(std::wstring_view value) noexcept {
    if (value.empty() || value.front() != L'"' || value.back() != L'"') return value;
    // A single quotation mark is both the opening and the closing one.
    if (value.size() == 1) return std::wstring_view();
    return value.substr(1, value.size() - 2);
}

// Works like atoi: it skips leading blanks, takes an optional sign and reads digits up to the
// first non-digit. "12abc" gives 12 and "abc" gives 0.
std::int32_t ReadInt(std::wstring_view s) noexcept {
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) negative = s[i++] == L'-';
    // Accumulated as a magnitude in 64 bits and stopped at the limit, so a
    // long run of digits clamps instead of overflowing.
    constexpr std::int64_t kMaxMagnitude = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        magnitude = magnitude * 10 + (s[i] - L'0');
        // For example, "-2147483649" clamps at 2147483648 and comes out as INT32_MIN, while
        // "3000000000" clamps the same way and is then cut to INT32_MAX below.
        if (magnitude > kMaxMagnitude) magnitude = kMaxMagnitude;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace

// Lines end at CR, LF, CRLF or LFCR, and each pair counts as a single break. So "a\r\n\r\nb" gives
// the lines "a", "" and "b". Pairs seen before any header go to the unnamed section.
void SfxConfig::Parse(std::wstring_view text) {
    // Positions, not pointers: adding a section may move the others.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t current = kNone;  // the unnamed section is created on its first pair
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t endOfLine = pos;
        while (endOfLine < text.size() && text[endOfLine] != L'\r' && text[endOfLine] != L'\n') ++endOfLine;
        const std::wstring_view line = text.substr(pos, endOfLine - pos);
        pos = endOfLine;
        if (pos < text.size()) {
            const wchar_t first = text[pos++];
            const wchar_t partner = first == L'\r' ? L'\n' : L'\r';
            if (pos < text.size() && text[pos] == partner) ++pos;
        }

        // Only a ';' in the first column marks a comment; a leading blank makes the line an
        // ordinary one.
        if (line.empty() || line.front() == L';') continue;
        const std::size_t equals = line.find(L'=');
        // A line with '=' is always a pair, even if it also has brackets.
        if (equals != std::wstring_view::npos) {
            if (current == kNone) current = FindOrAddSection(std::wstring_view());
            const std::wstring_view key = Trim(line.substr(0, equals));
            const std::wstring_view value = Unquote(Trim(line.substr(equals + 1)));
            Section& section = sections[current];
            // When a key repeats, its value is replaced but it keeps its first place in keyOrder.
            if (section.pairs.insert_or_assign(std::wstring(key), std::wstring(value)).second) {
                section.keyOrder.emplace_back(key);
            }
            continue;
        }
        // A header is the trimmed text between the first '[' and the last ']'; text outside them
        // is ignored. A repeated header takes up the existing section again.
        const std::size_t open = line.find(L'[');
        const std::size_t close = line.rfind(L']');
        if (open == std::wstring_view::npos || close == std::wstring_view::npos || close < open) continue;
        current = FindOrAddSection(Trim(line.substr(open + 1, close - open - 1)));
    }
}

std::wstring SfxConfig::GetValue(std::wstring_view section, std::wstring_view key,
                                 std::wstring_view defaultValue) const {
    if (const Section* found = FindSection(section)) {
        const auto pair = found->pairs.find(key);
        if (pair != found->pairs.end()) return pair->second;
    }
    return std::wstring(defaultValue);
}

std::int32_t SfxConfig::GetInt(std::wstring_view section, std::wstring_view key,
                               std::int32_t defaultValue) const {
    const std::wstring value = GetValue(section, key, std::wstring_view());
    // A missing or empty value gives the default, but a non-numeric one such as "abc" gives 0.
    return value.empty() ? defaultValue : ReadInt(value);
}

std::vector<std::wstring> SfxConfig::GetSectionNames() const {
    std::vector<std::wstring> names;
    names.reserve(sections.size());
    for (const auto& section : sections) names.push_back(section.name);
    return names;
}

bool SfxConfig::HasSection(std::wstring_view section) const {
    return FindSection(section) != nullptr;
}

std::vector<std::wstring> SfxConfig::GetKeyNames(std::wstring_view section) const {
    const Section* found = FindSection(section);
    return found != nullptr ? found->keyOrder : std::vector<std::wstring>();
}

std::size_t SfxConfig::FindOrAddSection(std::wstring_view name) {
    const auto found = sectionIndex.find(name);
    if (found != sectionIndex.end()) return found->second;
    // Sections are never removed, so the positions stored in sectionIndex stay valid.
    sections.push_back(Section{std::wstring(name), Pairs(), {}});
    sectionIndex.emplace(std::wstring(name), sections.size() - 1);
    return sections.size() - 1;
}

const SfxConfig::Section* SfxConfig::FindSection(std::wstring_view name) const {
    const auto found = sectionIndex.find(name);
    // The pointer goes into the sections vector, so a later FindOrAddSection may move what it
    // points to.
    return found == sectionIndex.end() ? nullptr : &sections[found->second];
}

}  // namespace sfx
