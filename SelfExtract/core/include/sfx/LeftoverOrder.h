// What the removal of an extraction folder left behind, and the order in
// which it is handed to the system for removal at the next restart.
// Holds: Leftover, OrderForRemovalAtRestart.
#pragma once
#include <string>
#include <vector>

namespace sfx {

struct Leftover {
    std::wstring path;  // full path, parts separated by backslashes, no trailing one
    bool isFolder = false;
};

// The system removes what it was handed, at the next restart, in the order
// it was handed, and a folder only when it is empty by then: files first
// (in the order given), then folders, deepest first (more parts first; of
// equal depth in the order given), so that every folder comes after
// everything inside it and the extraction folder, the shallowest, last.
std::vector<Leftover> OrderForRemovalAtRestart(std::vector<Leftover> left);

}  // namespace sfx
