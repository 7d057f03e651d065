// Joining Windows paths as text: a backslash separates a folder from what
// follows it. Nothing here touches the file system.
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

}  // namespace riviru
