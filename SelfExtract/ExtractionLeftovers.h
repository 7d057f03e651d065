// What the removal of the extraction folder left behind (files still in use,
// say): each entry is logged by its full path, and the folder stays where it
// is. Nothing is handed to the system for removal at the next restart: that
// removal goes by path, long after the run let go of the folder, and a
// program of the user could by then have put a link where the folder was
// and turned it on files of the system.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "riviru/io/win/RemoveFolderTree.h"

// Logs each entry of left (paths below folder, which ends with a backslash;
// an empty path is folder itself) as a warning with its full path and its
// error, then that the folder stays and where. Nothing when left is empty.
void ReportLeftovers(const std::wstring& folder, const std::vector<riviru::FolderLeftover>& left);
