// Which archive entry names may be written below the extraction folder.
#pragma once
#include <string_view>

namespace package {

// Why an entry name may not be written; None when it may.
enum class EntryPathProblem {
    None,
    Empty,               // no name at all
    Rooted,              // begins with a separator: a root, UNC, "\\?\" or "\\.\" path
    Colon,               // a drive letter or an alternate data stream
    ForbiddenCharacter,  // < > " | ? * or a control character
    EmptyPart,           // two separators in a row, or one at the end
    DotStep,             // a part of only dots and spaces: "." and ".." among them
    TrailingDotOrSpace,  // a part that ends with a dot or a space
    DeviceName,          // a part that names a device
};

// The first problem of the entry name path, a relative path of names
// separated by backslashes or slashes. Refused: an empty name; one that
// begins with a separator (root, UNC, "\\?\" and "\\.\" prefixes); any colon
// (drive letters, alternate data streams); a character Windows refuses in
// names (< > " | ? *) or a control character; an empty part; a part that
// ends with a dot or a space, "." and ".." among them (Win32 drops trailing
// dots and spaces when it opens a name, so such a file could not be opened
// by its name once the stub, which writes names as they are stored, had made
// it); a device name as a part (CON, PRN, AUX, NUL, COM1-9 and LPT1-9, also
// with a superscript 1, 2 or 3 as the digit, CONIN$, CONOUT$; also with an
// extension).
EntryPathProblem FindEntryPathProblem(std::wstring_view path) noexcept;

// True when the name may be written below the extraction folder: it has
// none of the problems above, so it stays inside the folder, reaches
// nothing but a file or folder there and is created exactly as stored.
bool IsSafeEntryPath(std::wstring_view path) noexcept;

// The problem in English words for the packaging tool's messages, to follow
// the name or "the name": "names a Windows device (...)". Empty for None.
const char* DescribeEntryPathProblem(EntryPathProblem problem) noexcept;

}  // namespace package
