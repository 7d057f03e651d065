/*
 * Text helpers for paths: joining a folder and a name with one separator between them, and reading
 * the extension of a path's last name.
 */
#include "riviru/io/PathText.h"

#include "riviru/text/AsciiCase.h"

namespace riviru {

void EnsureTrailingBackslash(std::wstring& path, bool slashEnds) {
    if (!EndsWithSeparator(path, slashEnds)) path.push_back(L'\\');
}

std::wstring JoinPath(std::wstring_view folder, std::wstring_view name, bool slashEnds) {
    std::wstring joined(folder);
    EnsureTrailingBackslash(joined, slashEnds);
    joined.append(name);
    return joined;
}

std::wstring_view FileExtension(std::wstring_view path) noexcept {
    const std::size_t nameStart = path.find_last_of(L"\\/") + 1;  // 0 when there is no separator
    const std::size_t dot = path.rfind(L'.');
    // A dot before the last separator belongs to a folder: for C:\x.y\z the extension is empty,
    // and for a\b.tar.gz it is .gz, dot included.
    if (dot == std::wstring_view::npos || dot < nameStart) return {};
    return path.substr(dot);
}

bool HasExtension(std::wstring_view path, std::wstring_view extension) noexcept {
    return AsciiEqualsIgnoreCase(FileExtension(path), extension);
}

}  // namespace riviru
