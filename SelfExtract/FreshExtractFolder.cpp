#include "FreshExtractFolder.h"

#include <ntsecapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <limits>

#include "riviru/errors/win/LastError.h"
#include "riviru/io/PathText.h"
#include "riviru/win/UniqueResource.h"

namespace {

// Owned by the administrators; full access for administrators and SYSTEM,
// inherited by everything below; protected, so nothing of the parent's (the
// temporary folder's) applies. OWNER RIGHTS may read the access list and no
// more, inherited too: a policy can make the creating user the owner of what
// administrators create, and an owner may otherwise always rewrite the
// access list of the folder or of a file in it.
constexpr wchar_t kElevatedFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;RC;;;OW)";

}  // namespace

bool SystemRandomBytes(std::uint8_t* buffer, std::size_t size) noexcept {
    if (size > std::numeric_limits<ULONG>::max()) return false;
    return ::RtlGenRandom(buffer, static_cast<ULONG>(size)) != FALSE;
}

riviru::win::unique_local ElevatedFolderSecurity() {
    PSECURITY_DESCRIPTOR converted = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kElevatedFolderSddl, SDDL_REVISION_1,
                                                                &converted, nullptr)) {
        return {};
    }
    return riviru::win::unique_local(converted);
}

bool VolumeKeepsAccessLists(HANDLE folder) noexcept {
    DWORD flags = 0;
    if (!::GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
        return false;
    return (flags & FILE_PERSISTENT_ACLS) != 0;
}

std::wstring SystemTemporaryFolder() {
    wchar_t windows[MAX_PATH] = {};
    const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring folder = riviru::JoinPath(std::wstring(windows, length), L"Temp");
    riviru::EnsureTrailingBackslash(folder);
    return folder;
}

bool IsProcessElevated() noexcept {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    const riviru::win::unique_handle owner(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size)) return false;
    return elevation.TokenIsElevated != 0;
}

HRESULT CreateFreshExtractFolder(const std::wstring& parent, HeldFolder& folder,
                                 const sfx::RandomBytes& random) {
    try {
        riviru::win::unique_local descriptor;
        if (IsProcessElevated()) {
            descriptor = ElevatedFolderSecurity();
            if (!descriptor) return riviru::LastErrorHResult();
        }
        // A temporary folder that does not exist (yet) is made, as every
        // missing folder above an extraction folder is; only the fresh folder
        // itself must be new.
        const int made = ::SHCreateDirectoryExW(nullptr, parent.c_str(), nullptr);
        if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) {
            return riviru::HResultFromWin32(static_cast<DWORD>(made));
        }
        const riviru::win::unique_file parentFolder(
            ::CreateFileW(parent.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!parentFolder) return riviru::LastErrorHResult();
        // The access list is what keeps the user's programs out of an
        // elevated run's folder: a volume that keeps none (FAT, exFAT, some
        // network shares) is refused.
        if (descriptor && !VolumeKeepsAccessLists(parentFolder.get())) return kVolumeKeepsNoAccessLists;
        for (int attempt = 0; attempt < kFreshFolderTries; ++attempt) {
            const std::wstring name = sfx::MakeRandomFolderName(random);
            if (name.empty()) return NTE_FAIL;
            // Created and opened in one step: there is no moment in which
            // another process could put something else under the name.
            riviru::win::unique_handle created;
            const DWORD error = riviru::CreateFolderIn(
                parentFolder.get(), name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                FILE_SHARE_READ | FILE_SHARE_WRITE, descriptor.get(), created);
            if (error == ERROR_ALREADY_EXISTS) continue;
            if (error != ERROR_SUCCESS) return riviru::HResultFromWin32(error);
            riviru::HandleFacts facts;
            if (!riviru::QueryHandleFacts(created.get(), facts)) return riviru::LastErrorHResult();
            if ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
                (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                return riviru::HResultFromWin32(ERROR_DIRECTORY);
            }
            std::wstring path = riviru::FinalPathOf(created.get());
            if (path.empty()) path = riviru::JoinPath(parent, name);
            riviru::EnsureTrailingBackslash(path);
            folder = HeldFolder(std::move(created), std::move(path), facts);
            return S_OK;
        }
        return riviru::HResultFromWin32(ERROR_ALREADY_EXISTS);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
