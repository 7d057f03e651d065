#include "SetupLogPlatform.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "common/setup/win/SetupLogCodePage.h"
#include "riviru/io/PathParts.h"
#include "riviru/io/win/FolderHandles.h"
#include "riviru/win/UniqueResource.h"

namespace kvmsi::platform {

namespace {

// A slim reader/writer lock needs neither construction nor destruction.
SRWLOCK logLock = SRWLOCK_INIT;

// Folders on the way are held only to be walked: they share everything, so
// that the run keeps no other program from its own folders.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kWalkAccess = FILE_TRAVERSE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

}  // namespace

void LockLog() {
    ::AcquireSRWLockExclusive(&logLock);
}

void UnlockLog() {
    ::ReleaseSRWLockExclusive(&logLock);
}

LogFileHandle OpenLogFileForAppending(const std::wstring& path, std::wstring& refusal) {
    refusal.clear();
    // The run is elevated, and another program of the user may have put a
    // link (symbolic link, junction) anywhere on the way to a file of the
    // system. The path is walked by handles from its root down: each folder
    // is opened relative to the one above it and refused when it is a link,
    // and held until the file is open; the file is opened relative to its
    // folder's handle, a link at its name opened itself and refused. No path
    // is resolved by the system beyond the root, so nothing can be redirected
    // between a check and an open. A relative path would depend on the
    // current folder (a placeholder that expanded to nothing leaves one).
    riviru::RootedPath split;
    if (!riviru::SplitAbsolutePath(path, split)) {
        refusal = L"it is no absolute path of a file";
        return nullptr;
    }
    const riviru::win::unique_file root(
        ::CreateFileW(split.root.c_str(), kWalkAccess, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!root) return nullptr;
    const std::wstring leaf = std::move(split.parts.back());
    split.parts.pop_back();
    std::vector<riviru::win::unique_handle> folders;
    std::size_t failed = 0;
    const DWORD walked =
        riviru::OpenFolderChain(root.get(), split.parts, kWalkAccess, kShareAll, folders, failed);
    if (walked == ERROR_CANT_ACCESS_FILE) {
        std::wstring link = split.root;
        for (std::size_t i = 0; i <= failed; ++i) link += (i == 0 ? L"" : L"\\") + split.parts[i];
        refusal = L"the folder \"" + link + L"\" is a link";
    }
    if (walked != ERROR_SUCCESS) return nullptr;
    const HANDLE parent = folders.empty() ? root.get() : folders.back().get();
    // Append access alone: every write goes to the end of the file, also
    // when another run appends to it at the same time.
    riviru::win::unique_handle file;
    if (riviru::OpenOrCreateFileIn(parent, leaf, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, kShareAll, file) !=
        ERROR_SUCCESS)
        return nullptr;
    // Only a plain file of a disk: a link is refused, and so is a second
    // name of a file (a hard link); a pipe or a device could block the run.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return nullptr;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        refusal = L"the file is a link";
        return nullptr;
    }
    if (info.nNumberOfLinks > 1) {
        refusal = L"the file has another name (a hard link)";
        return nullptr;
    }
    return file.release();
}

bool WriteLogFile(LogFileHandle file, const std::string& bytes) {
    DWORD written = 0;
    return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

void CloseLogFile(LogFileHandle file) noexcept {
    if (file != nullptr) ::CloseHandle(file);
}

std::string StandardOutputText(std::wstring_view text) {
    return EncodeSetupLogText(text, SetupLogCodePage());
}

bool ToLocalTime(std::time_t seconds, std::tm& local) noexcept {
    return ::localtime_s(&local, &seconds) == 0;
}

std::uint32_t CurrentThreadId() noexcept {
    return ::GetCurrentThreadId();
}

}  // namespace kvmsi::platform
