// Removal of an extraction folder with everything in it (Windows only).
#pragma once
#include <windows.h>

#include <string>

#include "riviru/io/FolderRemoveFlags.h"

namespace riviru {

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

// Removes the contents of path and, with RemoveRoot, the folder itself, as
// RemoveFolderContents does. True when everything that was to be removed is
// gone. On false the thread's last error is that of the last failure; files
// that cannot be deleted stay, and so do the folders above them. A path that
// IsRemovableFolderPath refuses gives false with ERROR_INVALID_PARAMETER and
// touches nothing. A path that is itself a link: only the link goes.
bool RemoveFolderTree(const std::wstring& path, FolderRemoveFlags flags);

}  // namespace riviru
