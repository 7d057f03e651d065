// The setup program (or package, or batch file) of a normal run, held open
// from the moment the launch picks it until the setup has ended. It is
// reached from the held extraction folder's handle part by part, no part may
// be a link, and every handle shares reading only (the folders on the way
// also writing): while it is held, no other process can write, rename,
// replace or delete the setup or a folder above it, so the path the system
// is given to start names the file that was picked.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "HeldFolder.h"
#include "riviru/win/UniqueResource.h"

class HeldSetupFile {
public:
    HeldSetupFile() = default;

    // Whether path lies inside folder's held folder, so that Hold applies.
    static bool IsInside(const HeldFolder& folder, const std::wstring& path);

    // Holds the file at path inside folder, replacing what was held. Returns
    // the Win32 error: ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it is
    // missing, ERROR_CANT_ACCESS_FILE for a link on the way, ERROR_ACCESS_DENIED
    // for a folder, ERROR_INVALID_NAME when path is not inside folder.
    DWORD Hold(const HeldFolder& folder, const std::wstring& path);

    bool IsHeld() const noexcept { return static_cast<bool>(file_); }

    // Lets the file and its folders go.
    void Release() noexcept;

private:
    std::vector<riviru::win::unique_handle> folders_;
    riviru::win::unique_handle file_;
};
