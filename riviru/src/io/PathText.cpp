#include "riviru/io/PathText.h"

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

}  // namespace riviru
