/*
 * Splits absolute Windows paths into a root and their name parts, and finds the parts of a path
 * that lie below a folder. Both accept backslash and slash as separators. Both refuse a path with
 * any empty, "." or ".." part, so the parts hold no relative steps.
 */
#include "riviru/io/PathParts.h"

#include "riviru/text/AsciiCase.h"

namespace riviru {
namespace {

bool IsSeparator(wchar_t c) noexcept {
    return c == L'\\' || c == L'/';
}

bool IsAsciiLetter(wchar_t c) noexcept {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Splits rest at its separators; false for an empty, "." or ".." part or
// when there is no part at all.
bool SplitParts(std::wstring_view rest, std::vector<std::wstring>& parts) {
    parts.clear();
    if (rest.empty()) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::wstring_view part = rest.substr(start, end - start);
        // A trailing or doubled separator leaves an empty part, so "a\" and "a\\b" are refused as
        // well.
        if (part.empty() || part == L"." || part == L"..") return false;
        parts.emplace_back(part);
        if (end == rest.size()) return true;
        start = end + 1;
    }
}

// The length of the next part of path from start (up to a separator).
std::size_t PartEnd(std::wstring_view path, std::size_t start) noexcept {
    while (start < path.size() && !IsSeparator(path[start])) ++start;
    return start;
}

}  // namespace

bool SplitAbsolutePath(std::wstring_view path, RootedPath& split) {
    // Reset first, so a refused path leaves split empty.
    split = RootedPath();
    bool unc = false;
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == L'?' &&
        IsSeparator(path[3])) {
        path.remove_prefix(4);
        if (path.size() >= 4 && AsciiEqualsIgnoreCase(path.substr(0, 3), std::wstring_view(L"UNC")) &&
            IsSeparator(path[3])) {
            path.remove_prefix(4);
            unc = true;
        }
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        path.remove_prefix(2);
        unc = true;
    }
    std::wstring_view rest;
    if (unc) {
        const std::size_t server = PartEnd(path, 0);
        // The server needs a name and a separator after it; a path that ends right after the
        // server has no share.
        if (server == 0 || server == path.size()) return false;
        const std::size_t share = PartEnd(path, server + 1);
        // The share too must be followed by a separator, so \\srv\docs alone is refused. The root
        // is rebuilt with backslashes whatever separators the input used.
        if (share == server + 1 || share == path.size()) return false;
        const std::wstring_view serverName = path.substr(0, server);
        const std::wstring_view shareName = path.substr(server + 1, share - server - 1);
        // "\\.\" and "\\?\" lead to devices, not to a share.
        if (serverName == L"." || serverName == L"?" || serverName == L".." || shareName == L"." ||
            shareName == L"..") {
            return false;
        }
        split.root = L"\\\\" + std::wstring(serverName) + L"\\" + std::wstring(shareName) + L"\\";
        rest = path.substr(share + 1);
    } else {
        if (path.size() < 3 || !IsAsciiLetter(path[0]) || path[1] != L':' || !IsSeparator(path[2]))
            return false;
        split.root = std::wstring(path.substr(0, 2)) + L"\\";
        rest = path.substr(3);
    }
    // Clears the root set above, so a caller never sees half a result.
    if (!SplitParts(rest, split.parts)) {
        split = RootedPath();
        return false;
    }
    return true;
}

bool PartsBelow(std::wstring_view folder, std::wstring_view path, std::vector<std::wstring>& parts) {
    parts.clear();
    while (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
    if (folder.empty() || path.size() <= folder.size() + 1) return false;
    if (!AsciiEqualsIgnoreCase(path.substr(0, folder.size()), folder) || !IsSeparator(path[folder.size()]))
        return false;
    if (SplitParts(path.substr(folder.size() + 1), parts)) return true;
    parts.clear();
    return false;
}

}  // namespace riviru
