// Windows paths as text: a backslash separates a folder from what follows
// it, and a file name's extension begins at its last dot. Nothing here
// touches the file system.
#pragma once
#include <string>
#include <string_view>

namespace riviru {

// Whether path ends with a backslash or, when slashEnds, also with a slash
// (paths given by the user or the archive engine may use either).
inline bool EndsWithSeparator(std::wstring_view path, bool slashEnds = false) noexcept {
    return !path.empty() && (path.back() == L'\\' || (slashEnds && path.back() == L'/'));
}

// Appends a backslash to path unless it already ends with one (see
// EndsWithSeparator). The empty path becomes a single backslash.
void EnsureTrailingBackslash(std::wstring& path, bool slashEnds = false);

// folder, a backslash unless folder already ends with one (see
// EndsWithSeparator), and name. An empty folder gives a backslash and name.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name, bool slashEnds = false);

// The extension of the file name at the end of path (after its last
// backslash or slash), from its last dot on: ".exe". Empty when that name
// has no dot.
std::wstring_view FileExtension(std::wstring_view path) noexcept;

// Whether path's extension is extension (with its dot), A..Z counting as
// a..z: extensions that the system recognises are ASCII.
bool HasExtension(std::wstring_view path, std::wstring_view extension) noexcept;

}  // namespace riviru
