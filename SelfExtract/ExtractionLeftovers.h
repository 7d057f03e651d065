// What the removal of the extraction folder left behind (files still in use,
// say): each entry is logged by its full path, and an elevated run hands
// them to the system, which removes them at the next restart; an unelevated
// run cannot, and logs where the folder stays.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "riviru/io/win/RemoveFolderTree.h"

// Gives the Win32 error of handing path to the system for removal at the
// next restart, 0 when it worked.
using RemoveAtRestartFunction = std::function<DWORD(const std::wstring& path)>;

// Full paths of left, whose paths lie below folder (which ends with a
// backslash; an empty path is folder itself).
std::vector<std::wstring> LeftoverPaths(const std::wstring& folder,
                                        const std::vector<riviru::FolderLeftover>& left);

// Logs each entry of left (paths below folder) as a warning with its error.
// When elevated, hands every entry to removeAtRestart, files first, then
// folders deepest first, folder itself last, and logs how that went;
// otherwise logs that the folder stays and where. Nothing when left is empty.
void ReportLeftovers(const std::wstring& folder, const std::vector<riviru::FolderLeftover>& left,
                     bool elevated, const RemoveAtRestartFunction& removeAtRestart);

// MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT): needs an elevated
// run. Returns the Win32 error, 0 on success.
DWORD RemoveAtNextRestart(const std::wstring& path);
