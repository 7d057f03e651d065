// The extraction folder of a normal run: a folder with a random name that
// this run itself has just created, so nobody can have prepared it (planted
// files, a link to elsewhere) beforehand, and that it holds from the moment
// of its creation, so nobody can exchange it afterwards.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "HeldFolder.h"
#include "riviru/errors/HResult.h"
#include "riviru/win/UniqueResource.h"
#include "sfx/ExtractFolder.h"

// Random bytes of the system's cryptographic generator (RtlGenRandom).
bool SystemRandomBytes(std::uint8_t* buffer, std::size_t size) noexcept;

// CreateFreshExtractFolder's answer when an elevated run's folder would lie
// on a volume that keeps no access lists (ERROR_FILE_SYSTEM_LIMITATION).
inline constexpr HRESULT kVolumeKeepsNoAccessLists = riviru::HResultFromWin32(665);

// How many names are tried before CreateFreshExtractFolder gives up.
constexpr int kFreshFolderTries = 16;

// Creates parent + a name of sfx::MakeRandomFolderName(random) as a new
// folder, creating parent first with whatever of it is missing. The folder is
// created and opened in one step, relative to a handle on parent: a name
// that exists already in any form (folder, file, link) is never opened or
// used, another is drawn, at most kFreshFolderTries times. In an elevated
// process the folder gets a protected DACL that grants access to
// administrators and SYSTEM only, and parent must lie on a volume that keeps
// access lists (else kVolumeKeepsNoAccessLists). folder receives the held folder; its path
// is the one the system gives for the handle. Returns S_OK, the failure's
// error as an HRESULT, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) when every
// name was taken, or NTE_FAIL when the random source failed.
HRESULT CreateFreshExtractFolder(const std::wstring& parent, HeldFolder& folder,
                                 const sfx::RandomBytes& random = SystemRandomBytes);

// The security descriptor an elevated run gives its fresh folder: owned by
// the administrators, a protected DACL that grants full access, inherited by
// everything below, to administrators and SYSTEM only, and OWNER RIGHTS no
// more than reading it. Empty when it cannot be made; GetLastError tells why.
riviru::win::unique_local ElevatedFolderSecurity();

// Whether the volume of the open folder keeps access lists
// (FILE_PERSISTENT_ACLS); false when that cannot be told.
bool VolumeKeepsAccessLists(HANDLE folder) noexcept;

// The system's own temporary folder (the Windows folder's Temp), with a
// trailing backslash; empty when it cannot be told.
std::wstring SystemTemporaryFolder();

// Whether the process token is elevated (TokenElevation); false when that
// cannot be told.
bool IsProcessElevated() noexcept;
