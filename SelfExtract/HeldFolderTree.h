// HeldFolderTree: the folders an extraction writes into, reached and held by
// handles. The extraction folder is opened once by its path, every part from
// the root on refused when it is a link (or junction), or it is borrowed from
// the run that created it; every folder below it is opened or created
// relative to its parent's handle, never through a path. Every handle shares
// no deletion, so no other process can rename or replace a folder on the way
// while the extraction lasts: what is written lands in the folders that were
// checked, wherever a racer moves names around them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "riviru/win/UniqueResource.h"

class HeldFolderTree {
public:
    HeldFolderTree() = default;
    HeldFolderTree(const HeldFolderTree&) = delete;
    HeldFolderTree& operator=(const HeldFolderTree&) = delete;

    // Opens path (absolute) as the extraction folder, walking from its root;
    // missing folders are created when create is set. Returns the Win32
    // error: ERROR_CANT_ACCESS_FILE for a link on the way, ERROR_DIRECTORY
    // for a file, ERROR_PATH_NOT_FOUND for a missing folder without create.
    DWORD OpenRoot(const std::wstring& path, bool create);

    // Uses a folder handle the caller holds (and keeps) as the extraction folder.
    void BorrowRoot(HANDLE folder) noexcept;

    HANDLE Root() const noexcept { return root_; }

    // The handle on the folder relative (parts separated by backslashes or
    // slashes; empty: the extraction folder), each part opened plain or
    // created. Returns the Win32 error; on a failure failedPart tells how
    // far the walk came (relative path of the part that failed).
    DWORD Folder(const std::wstring& relative, HANDLE& folder, std::wstring& failedPart);

    // Remembers a folder entry's stored last-write time and attributes
    // (0: none stored), given to it by ApplyFolderStamps.
    void AddFolderStamp(const std::wstring& relative, std::uint64_t lastWrite, DWORD attributes);

    // Gives every remembered folder its stamp, deepest first, through the
    // held handles; after the last file was written, since writing into a
    // folder changes its time. Failures are ignored: the stamps are a
    // courtesy.
    void ApplyFolderStamps() noexcept;

    // Lets go of every held folder.
    void Release() noexcept;

private:
    struct Stamp {
        std::wstring relative;
        std::uint64_t lastWrite = 0;
        DWORD attributes = 0;
    };

    HANDLE root_ = nullptr;
    // The folders on the way to the extraction folder, the folder itself
    // when this object opened it, and every folder below it, by the key of
    // their relative path (lower case; the root's ancestors have none).
    std::vector<riviru::win::unique_handle> ancestors_;
    std::map<std::wstring, riviru::win::unique_handle> below_;
    std::vector<Stamp> stamps_;
};
