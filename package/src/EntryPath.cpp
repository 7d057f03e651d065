/*
 * Checks a relative entry path, with backslash or slash separators, against the rules that keep it
 * naming an entry inside a folder on Windows, and reports the first problem it meets.
 * FindEntryPathProblem scans the characters once. A colon or a forbidden character returns at
 * once, and each separator, or the end of the text, closes a part that FindPartProblem checks for
 * emptiness, dot steps, trailing dots or spaces and device names. IsSafeEntryPath turns the result
 * into a yes or no, and DescribeEntryPathProblem turns it into a phrase for a message.
 */
#include "package/EntryPath.h"

namespace package {

namespace {

bool IsSeparator(wchar_t c) noexcept {
    return c == L'\\' || c == L'/';
}

wchar_t Upper(wchar_t c) noexcept {
    // Only ASCII a..z are raised; every other character is compared as it stands.
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Only text is folded, so upper must already be written in capitals.
bool EqualsUpper(std::wstring_view text, std::wstring_view upper) noexcept {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Upper(text[i]) != upper[i]) return false;
    }
    return true;
}

// Windows maps these names to devices in every folder, whatever follows the
// first dot, and ignores trailing spaces before it.
bool IsDeviceName(std::wstring_view part) noexcept {
    // With no dot, find gives npos and substr keeps the whole part: "nul.txt" gives "nul", and
    // "CON  .x" gives "CON" once the spaces go.
    std::wstring_view base = part.substr(0, part.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    static constexpr std::wstring_view kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (std::wstring_view name : kNames) {
        if (EqualsUpper(base, name)) return true;
    }
    // "com1" matches, while "COM0" fails the digit test and "COM10" fails the size test.
    if (base.size() == 4 &&
        (EqualsUpper(base.substr(0, 3), L"COM") || EqualsUpper(base.substr(0, 3), L"LPT"))) {
        // COM1-9 and LPT1-9, also with the superscript digits Windows accepts.
        const wchar_t digit = base[3];
        return (digit >= L'1' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return false;
}

// Characters Windows refuses in a name, beside the separators and the colon.
bool IsForbiddenCharacter(wchar_t c) noexcept {
    // Every code below 0x20, that is each control character, is refused.
    return c < 0x20 || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' || c == L'*';
}

// Win32 drops a name's trailing dots and spaces when it opens it (so "a."
// opens "a", and "." and ".." are steps).
EntryPathProblem FindPartProblem(std::wstring_view part) noexcept {
    if (part.empty()) return EntryPathProblem::EmptyPart;
    // This is checked before the trailing-dot test, which "." and ".." would also meet, so ". ."
    // is reported as DotStep.
    if (part.find_first_not_of(L". ") == std::wstring_view::npos) return EntryPathProblem::DotStep;
    if (part.back() == L'.' || part.back() == L' ') return EntryPathProblem::TrailingDotOrSpace;
    if (IsDeviceName(part)) return EntryPathProblem::DeviceName;
    return EntryPathProblem::None;
}

}  // namespace

EntryPathProblem FindEntryPathProblem(std::wstring_view path) noexcept {
    if (path.empty()) return EntryPathProblem::Empty;
    if (IsSeparator(path.front())) return EntryPathProblem::Rooted;
    std::size_t start = 0;
    // i runs one past the end so the last part is closed as if a separator followed it. For "a/b",
    // i=1 checks "a" and sets start to 2, then i=3 checks "b".
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size()) {
            const wchar_t c = path[i];
            // A part is checked only when it closes, so "a.:" reports Colon, but "a./b:" reports
            // TrailingDotOrSpace for "a." first.
            if (c == L':') return EntryPathProblem::Colon;
            if (IsForbiddenCharacter(c)) return EntryPathProblem::ForbiddenCharacter;
            if (!IsSeparator(c)) continue;
        }
        // A trailing separator ("a/") or a doubled one closes an empty part, which gives
        // EmptyPart.
        const EntryPathProblem problem = FindPartProblem(path.substr(start, i - start));
        if (problem != EntryPathProblem::None) return problem;
        start = i + 1;
    }
    return EntryPathProblem::None;
}

bool IsSafeEntryPath(std::wstring_view path) noexcept {
    return FindEntryPathProblem(path) == EntryPathProblem::None;
}

const char* DescribeEntryPathProblem(EntryPathProblem problem) noexcept {
    switch (problem) {
        case EntryPathProblem::None:
            break;
        case EntryPathProblem::Empty:
            return "is empty";
        case EntryPathProblem::Rooted:
            return "begins with a separator: it names a place outside the extraction folder";
        case EntryPathProblem::Colon:
            return "holds ':', which names a drive or an alternate data stream";
        case EntryPathProblem::ForbiddenCharacter:
            return "holds a control character or one of < > \" | ? *, which Windows does not allow in names";
        case EntryPathProblem::EmptyPart:
            return "holds an empty folder name (two separators in a row)";
        case EntryPathProblem::DotStep:
            return "has a part of only dots and spaces (\".\" or \"..\"), which leads to another folder";
        case EntryPathProblem::TrailingDotOrSpace:
            return "ends a name with a dot or a space, which Windows cannot open by that name";
        case EntryPathProblem::DeviceName:
            return "names a Windows device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, also with "
                   "an extension)";
    }
    // None, and any value outside the listed cases, gives the empty string.
    return "";
}

}  // namespace package
