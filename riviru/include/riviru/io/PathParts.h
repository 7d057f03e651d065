// Windows paths taken apart into the parts a walk by handles opens one by
// one: the root it starts from and the names below it. Nothing here touches
// the file system. A part that is empty, "." or ".." is refused rather than
// resolved: the walk opens exactly the names it was given.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace riviru {

// An absolute path taken apart: root is "C:\" or "\\server\share\", parts
// the names below it in order.
struct RootedPath {
    std::wstring root;
    std::vector<std::wstring> parts;
};

// Splits a drive path ("C:\a\b"), a UNC path ("\\server\share\a") or either
// with the "\\?\" prefix; a slash separates as a backslash does. False for
// anything else: an empty or relative path, a drive-relative one ("C:a"), a
// device path ("\\.\"), a path that names only its root, and one with an
// empty, "." or ".." part (a trailing separator included).
bool SplitAbsolutePath(std::wstring_view path, RootedPath& split);

// The parts of path below folder (with or without a trailing backslash; A..Z
// and a..z compare equal, as the file system's names do), as
// SplitAbsolutePath takes them apart. False when path does not lie below
// folder, names folder itself or has an empty, "." or ".." part.
bool PartsBelow(std::wstring_view folder, std::wstring_view path, std::vector<std::wstring>& parts);

}  // namespace riviru
