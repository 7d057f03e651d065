#include "HeldSetupFile.h"

#include <utility>

#include "riviru/io/PathParts.h"
#include "riviru/io/win/FolderHandles.h"

namespace {

// Folders on the way share writing, so that the setup can still work in them
// (its working folder among them), but not deletion: they cannot be renamed.
constexpr ULONG kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK kFolderAccess = FILE_TRAVERSE | FILE_LIST_DIRECTORY | SYNCHRONIZE;
// The file shares reading only: the system opens it to run it (read and
// execute access), nobody can write, rename or delete it.
constexpr ULONG kFileShare = FILE_SHARE_READ;
constexpr ACCESS_MASK kFileAccess = FILE_READ_DATA | FILE_EXECUTE | SYNCHRONIZE;

}  // namespace

bool HeldSetupFile::IsInside(const HeldFolder& folder, const std::wstring& path) {
    std::vector<std::wstring> parts;
    return folder.IsHeld() && riviru::PartsBelow(folder.Path(), path, parts);
}

DWORD HeldSetupFile::Hold(const HeldFolder& folder, const std::wstring& path) {
    Release();
    std::vector<std::wstring> parts;
    if (!folder.IsHeld() || !riviru::PartsBelow(folder.Path(), path, parts)) return ERROR_INVALID_NAME;
    const std::wstring leaf = std::move(parts.back());
    parts.pop_back();
    std::vector<riviru::win::unique_handle> folders;
    std::size_t failed = 0;
    const DWORD walked =
        riviru::OpenFolderChain(folder.Handle(), parts, kFolderAccess, kFolderShare, folders, failed);
    if (walked != ERROR_SUCCESS) return walked == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : walked;
    const HANDLE parent = folders.empty() ? folder.Handle() : folders.back().get();
    riviru::win::unique_handle file;
    const DWORD error = riviru::OpenPlainInFolder(parent, leaf, false, kFileAccess, kFileShare, file);
    if (error != ERROR_SUCCESS) return error;
    folders_ = std::move(folders);
    file_ = std::move(file);
    return ERROR_SUCCESS;
}

void HeldSetupFile::Release() noexcept {
    file_.reset();
    folders_.clear();
}
