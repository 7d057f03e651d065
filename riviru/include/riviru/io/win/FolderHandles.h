// Work inside a folder through a handle on it (Windows only): entries are
// created, opened, listed and deleted relative to the folder's handle, never
// through a path that another process could redirect by renaming or linking
// one of its parts. Opens never follow a link at the last part of the name.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "riviru/win/UniqueResource.h"

namespace riviru {

// One entry of a folder as the folder's listing shows it.
struct FolderEntry {
    std::wstring name;
    DWORD attributes = 0;
    std::uint64_t fileId = 0;  // the file system's number of the entry
};

// Identity and kind of what a handle refers to.
struct HandleFacts {
    DWORD attributes = 0;
    std::uint32_t volume = 0;
    std::uint64_t fileId = 0;
};

// The facts of the object behind handle; false with the last error set.
bool QueryHandleFacts(HANDLE handle, HandleFacts& facts) noexcept;

// Opens name inside folder (one part, no separators) without following a
// link at that name: a link is opened itself. Returns the Win32 error (0 on
// success).
DWORD OpenInFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                   win::unique_handle& opened);

// Opens name inside folder as OpenInFolder does, and keeps it only when it
// is a plain entry of the kind asked for: a link (reparse point) is refused
// with ERROR_CANT_ACCESS_FILE, whether the new handle or the folder's
// listing shows it (a system whose opens follow links shows the link only
// in the listing), and so is a listing entry that is not what the handle
// opened; a file where a folder is wanted gives ERROR_DIRECTORY, a folder
// where a file is wanted ERROR_ACCESS_DENIED. Returns the Win32 error.
DWORD OpenPlainInFolder(HANDLE folder, const std::wstring& name, bool wantFolder, ACCESS_MASK access,
                        ULONG share, win::unique_handle& opened);

// Opens the folders names[0], names[1], ... below start, each inside the one
// before it with OpenPlainInFolder (no link on the way), and appends their
// handles to held, where they stay open for the caller. Returns the Win32
// error; on a failure failedIndex tells which name failed and held keeps
// what was opened before it.
DWORD OpenFolderChain(HANDLE start, const std::vector<std::wstring>& names, ACCESS_MASK access, ULONG share,
                      std::vector<win::unique_handle>& held, std::size_t& failedIndex);

// Opens the file name inside folder for access with share, creating it when
// it is missing, without following a link at that name (a link is opened
// itself, so that the caller can refuse it). Returns the Win32 error.
DWORD OpenOrCreateFileIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                         win::unique_handle& opened);

// Creates the file name inside folder, failing when anything of that name
// exists (ERROR_ALREADY_EXISTS): nothing another process placed there
// beforehand, a link least of all, is ever opened. Returns the Win32 error.
DWORD CreateFileIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                   win::unique_handle& created);

// Creates the folder name inside parent, failing when anything of that name
// exists (ERROR_ALREADY_EXISTS), and returns a handle on it with access and
// share; descriptor (may be null) becomes its security descriptor. Returns
// the Win32 error (0 on success).
DWORD CreateFolderIn(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share,
                     PSECURITY_DESCRIPTOR descriptor, win::unique_handle& created);

// Every entry of the folder but "." and "..", in listing order; false with
// the last error set. The folder handle needs FILE_LIST_DIRECTORY.
bool ListFolder(HANDLE folder, std::vector<FolderEntry>& entries);

// The listing's entry for exactly name; false with the last error set (a
// missing entry: ERROR_FILE_NOT_FOUND).
bool FindInFolder(HANDLE folder, const std::wstring& name, FolderEntry& entry);

// Marks what handle refers to for deletion (it goes when the last handle
// closes); needs DELETE access. False with the last error set.
bool DeleteByHandle(HANDLE handle) noexcept;

// The path of what handle refers to, in the usual drive-letter or UNC form
// (without the "\\?\" prefix); empty with the last error set when the system
// cannot tell.
std::wstring FinalPathOf(HANDLE handle);

}  // namespace riviru
