#include "sfx/RunEnd.h"

#include <cwchar>

namespace sfx {

const wchar_t* UiLevelSwitch(UiLevel level) noexcept {
    switch (level) {
        case UiLevel::Silent:
            return L"/q";
        case UiLevel::Qm:
            return L"/qm";
        case UiLevel::Qb:
            return L"/qb";
        case UiLevel::Qx:
            return L"/qx";
        case UiLevel::Normal:
            return L"normal";
    }
    return L"?";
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
    switch (answer) {
        case OverwriteAnswer::Yes:
            return L"Yes";
        case OverwriteAnswer::YesToAll:
            return L"YesToAll";
        case OverwriteAnswer::No:
            return L"No";
        case OverwriteAnswer::NoToAll:
            return L"NoToAll";
        case OverwriteAnswer::Cancel:
            return L"Cancel";
    }
    return L"?";
}

}  // namespace sfx
