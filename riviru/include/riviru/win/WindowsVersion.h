// The version of the running Windows, for the features that came with a
// given release (visual styles with 5.1, the Vista dialogs and metrics with
// 6.0). It is read with RtlGetVersion, which reports the true version:
// GetVersionExW reports at most 6.2 to a program whose manifest names no
// newer system.
#pragma once
#include <windows.h>

namespace riviru::win {

// Whether the running system is major.minor or later; whenUnknown when its
// version cannot be read.
bool IsWindowsVersionOrLater(DWORD major, DWORD minor, bool whenUnknown) noexcept;

}  // namespace riviru::win
