// Removal of an extraction folder with everything in it (Windows only).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "riviru/io/FolderRemoveFlags.h"

namespace riviru {

// An entry that a removal could not remove: its path below the folder given
// to the removal (parts joined with backslashes; empty for that folder
// itself), whether it is a folder, and the error of its removal (for a folder
// that stays because something inside it stays: ERROR_DIR_NOT_EMPTY).
struct FolderLeftover {
    std::wstring path;
    bool isFolder = false;
    DWORD error = ERROR_SUCCESS;
};

// Removes what lies inside the folder that folder (a handle with
// FILE_LIST_DIRECTORY) refers to; RemoveRoot plays no part. Every entry is
// opened relative to its folder's handle without following links, checked
// through that handle and deleted through it, so the removal stays inside
// the folder whatever is renamed or linked meanwhile, and paths of any length
// are reached. Links (junctions, symbolic links) are removed themselves,
// never entered; where the system cannot open a link itself (Wine follows
// links on open), the link stays and the removal fails. True when everything
// is gone; on false the thread's last error is that of the last failure.
bool RemoveFolderContents(HANDLE folder, FolderRemoveFlags flags);
// As above; every entry that stays is appended to left, each folder after
// what stays inside it.
bool RemoveFolderContents(HANDLE folder, FolderRemoveFlags flags, std::vector<FolderLeftover>& left);

// Removes the contents of path and, with RemoveRoot, the folder itself, as
// RemoveFolderContents does. True when everything that was to be removed is
// gone. On false the thread's last error is that of the last failure; files
// that cannot be deleted stay, and so do the folders above them. A path that
// IsRemovableFolderPath refuses gives false with ERROR_INVALID_PARAMETER and
// touches nothing. A path that is itself a link: only the link goes.
bool RemoveFolderTree(const std::wstring& path, FolderRemoveFlags flags);
// As above; every entry that stays is appended to left, each folder after
// what stays inside it, the folder itself (with RemoveRoot) last. A path that
// is refused or cannot be found adds nothing.
bool RemoveFolderTree(const std::wstring& path, FolderRemoveFlags flags, std::vector<FolderLeftover>& left);

}  // namespace riviru
