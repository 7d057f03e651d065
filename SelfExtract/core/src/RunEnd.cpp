#include "sfx/RunEnd.h"

#include <cstddef>
#include <cwchar>

namespace sfx {

namespace {

// The name of an enumeration value that counts from 0, or "?" past the table.
template <typename Enum, std::size_t N>
const wchar_t* NameOf(Enum value, const wchar_t* const (&names)[N]) noexcept {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : L"?";
}

}  // namespace

const wchar_t* UiLevelSwitch(UiLevel level) noexcept {
    static const wchar_t* const kNames[] = {L"/q", L"/qm", L"/qb", L"/qx", L"normal"};
    return NameOf(level, kNames);
}

bool AsksQuestions(UiLevel level) noexcept {
    return level != UiLevel::Silent && level != UiLevel::Qm;
}

std::wstring FormatRunEndRecord(std::int32_t exitCode, std::wstring_view reason) {
    const auto code = static_cast<std::uint32_t>(exitCode);
    wchar_t number[64];
    std::swprintf(number, 64, L"The run ends with exit code %lu (0x%08lX): ",
                  static_cast<unsigned long>(code), static_cast<unsigned long>(code));
    std::wstring record(number);
    // One line, so that the file's last line is this record: each run of
    // line breaks (with the blanks around it) becomes one blank.
    bool inBreak = false;
    for (const wchar_t c : reason) {
        if (c == L'\r' || c == L'\n') {
            while (!record.empty() && record.back() == L' ') record.pop_back();
            inBreak = true;
            continue;
        }
        if (inBreak) {
            inBreak = false;
            if (c == L' ') continue;
            record += L' ';
        }
        record += c;
    }
    while (!record.empty() && (record.back() == L' ' || record.back() == L'.')) record.pop_back();
    record += L'.';
    return record;
}

const wchar_t* OverwriteAnswerName(OverwriteAnswer answer) noexcept {
    static const wchar_t* const kNames[] = {L"Yes", L"YesToAll", L"No", L"NoToAll", L"Cancel"};
    return NameOf(answer, kNames);
}

}  // namespace sfx
