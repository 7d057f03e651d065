// Files of a normal run that are held from the end of their extraction: the
// setup program (under the names the launch may pick), opened again through
// its folder's handle the moment its writing ends, sharing reading only.
// Nobody can then write, rename, replace or delete it until the launch has
// held it itself (HeldSetupFile) and the setup has ended; the system's start
// of the program and msiexec's or cmd's reading share reading, so they work.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "riviru/win/UniqueResource.h"

struct ExtractedFileHolds {
    // Entries to hold, relative to the extraction folder with backslashes;
    // compared without regard to ASCII case, as the file system does.
    std::vector<std::wstring> entries;
    // What the extraction holds, in the order the entries were written.
    std::vector<riviru::win::unique_handle> handles;

    bool Wants(const std::wstring& entry) const;
};
