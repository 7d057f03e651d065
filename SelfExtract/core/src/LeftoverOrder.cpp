/*
 * Orders leftovers so that folders come after their contents.
 */
#include "sfx/LeftoverOrder.h"

#include <algorithm>
#include <cstddef>

namespace sfx {
namespace {

std::size_t Depth(const std::wstring& path) {
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), L'\\'));
}

}  // namespace

std::vector<Leftover> OrderForRemovalAtRestart(std::vector<Leftover> left) {
    // Files first, then folders deepest first by backslash count; the stable sort keeps ties in
    // their given order.
    std::stable_sort(left.begin(), left.end(), [](const Leftover& a, const Leftover& b) {
        if (a.isFolder != b.isFolder) return !a.isFolder;
        return a.isFolder && Depth(a.path) > Depth(b.path);
    });
    return left;
}

}  // namespace sfx
