#include "HeldFolderTree.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include <winioctl.h>

#include "riviru/io/win/FolderHandles.h"

namespace {

// What every held folder allows: walking through it, listing it (the plain
// check reads the listing) and reading its facts. Deletion is shared with
// nobody.
constexpr ACCESS_MASK kWalkAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kHoldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Folders of the archive get their stored time and attributes at the end.
constexpr ACCESS_MASK kEntryAccess = kWalkAccess | FILE_WRITE_ATTRIBUTES;
constexpr DWORD kStampableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

std::vector<std::wstring> SplitParts(const std::wstring& path) {
    std::vector<std::wstring> parts;
    std::wstring part;
    for (const wchar_t c : path) {
        if (c == L'\\' || c == L'/') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

std::wstring Lowered(std::wstring text) {
    if (!text.empty()) ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Opens the folder name in parent as a plain folder, creating it when it is
// missing. A fresh folder is made and opened in one step;
// one that exists must be no link.
DWORD OpenOrCreateFolder(HANDLE parent, const std::wstring& name, ACCESS_MASK access,
                         riviru::win::unique_handle& folder) {
    const DWORD made = riviru::CreateFolderIn(parent, name, access, kHoldShare, nullptr, folder);
    if (made != ERROR_ALREADY_EXISTS) return made;
    return riviru::OpenPlainInFolder(parent, name, true, access, kHoldShare, folder);
}

// Whether the reparse point behind folder is a volume mounted on a folder: a
// mount point whose target is a volume ("\??\Volume{...}"), which only an
// administrator can make, unlike a junction to another folder.
bool IsMountedVolume(HANDLE folder) noexcept {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &tag, sizeof(tag)) ||
        tag.ReparseTag != IO_REPARSE_TAG_MOUNT_POINT) {
        return false;
    }
    // REPARSE_DATA_BUFFER's mount-point layout: tag, sizes, then the offsets
    // and lengths of the substitute and print names, then the names.
    struct MountPointData {
        ULONG tag;
        USHORT dataLength;
        USHORT reserved;
        USHORT substituteOffset;
        USHORT substituteLength;
        USHORT printOffset;
        USHORT printLength;
        wchar_t names[MAXIMUM_REPARSE_DATA_BUFFER_SIZE / sizeof(wchar_t)];
    };
    static thread_local MountPointData data;
    DWORD returned = 0;
    if (!::DeviceIoControl(folder, FSCTL_GET_REPARSE_POINT, nullptr, 0, &data, sizeof(data), &returned,
                           nullptr))
        return false;
    constexpr wchar_t kVolumePrefix[] = L"\\??\\Volume{";
    constexpr std::size_t kPrefixChars = sizeof(kVolumePrefix) / sizeof(wchar_t) - 1;
    const std::size_t start = data.substituteOffset / sizeof(wchar_t);
    const std::size_t length = data.substituteLength / sizeof(wchar_t);
    if (length < kPrefixChars || start + length > sizeof(data.names) / sizeof(wchar_t)) return false;
    return std::wmemcmp(data.names + start, kVolumePrefix, kPrefixChars) == 0;
}

// Opens the existing folder name in parent on the way to the extraction
// folder: neither the handle nor the parent's listing may show a link. The
// listing's file number is not compared here: a file system mounted on a
// folder (Linux under Wine) lists the number of the folder beneath it.
DWORD OpenAncestor(HANDLE parent, const std::wstring& name, bool create, riviru::win::unique_handle& folder) {
    if (create) {
        const DWORD made = riviru::CreateFolderIn(parent, name, kWalkAccess, kHoldShare, nullptr, folder);
        if (made != ERROR_ALREADY_EXISTS) return made;
    }
    riviru::win::unique_handle candidate;
    DWORD error = riviru::OpenInFolder(parent, name, kWalkAccess, kHoldShare, candidate);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ERROR_PATH_NOT_FOUND;
    if (error != ERROR_SUCCESS) return error;
    riviru::HandleFacts facts;
    riviru::FolderEntry listed;
    if (!riviru::QueryHandleFacts(candidate.get(), facts) || !riviru::FindInFolder(parent, name, listed))
        return ::GetLastError();
    // A link opened itself shows as one; a system whose opens follow links
    // shows it only in the listing, where a file system mounted on the
    // folder (another volume than the parent's) shows the same way.
    const bool linkOpened = (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool linkListed = (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    riviru::HandleFacts parentFacts;
    const bool otherVolume =
        riviru::QueryHandleFacts(parent, parentFacts) && parentFacts.volume != facts.volume;
    if ((linkOpened && !IsMountedVolume(candidate.get())) || (!linkOpened && linkListed && !otherVolume))
        return ERROR_CANT_ACCESS_FILE;
    if ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
    folder = std::move(candidate);
    return ERROR_SUCCESS;
}

}  // namespace

DWORD HeldFolderTree::OpenRoot(const std::wstring& path, bool create) {
    Release();
    const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return ::GetLastError();
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return ERROR_INVALID_NAME;
    full.resize(written);
    if (full.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        full = L"\\\\" + full.substr(8);
    } else if (full.compare(0, 4, L"\\\\?\\") == 0) {
        full = full.substr(4);
    }
    // The root itself: a drive ("C:\") or a share ("\\server\share\").
    std::size_t rest = 0;
    if (full.size() >= 2 && full[1] == L':') {
        rest = 2;
    } else if (full.compare(0, 2, L"\\\\") == 0) {
        const std::size_t server = full.find(L'\\', 2);
        if (server == std::wstring::npos) return ERROR_INVALID_NAME;
        rest = full.find(L'\\', server + 1);
        if (rest == std::wstring::npos) rest = full.size();
    } else {
        return ERROR_INVALID_NAME;
    }
    const std::wstring rootPath = full.substr(0, rest) + L'\\';
    riviru::win::unique_file rootFile(::CreateFileW(
        rootPath.c_str(), kWalkAccess | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!rootFile) return ::GetLastError();
    ancestors_.emplace_back(rootFile.release());
    for (const std::wstring& part : SplitParts(full.substr(rest))) {
        riviru::win::unique_handle next;
        const DWORD error = OpenAncestor(ancestors_.back().get(), part, create, next);
        if (error != ERROR_SUCCESS) {
            Release();
            return error;
        }
        ancestors_.push_back(std::move(next));
    }
    root_ = ancestors_.back().get();
    return ERROR_SUCCESS;
}

void HeldFolderTree::BorrowRoot(HANDLE folder) noexcept {
    Release();
    root_ = folder;
}

DWORD HeldFolderTree::Folder(const std::wstring& relative, HANDLE& folder, std::wstring& failedPart) {
    folder = root_;
    std::wstring key;
    failedPart.clear();
    for (const std::wstring& part : SplitParts(relative)) {
        if (!failedPart.empty()) failedPart += L'\\';
        failedPart += part;
        key = Lowered(failedPart);
        const auto held = below_.find(key);
        if (held != below_.end()) {
            folder = held->second.get();
            continue;
        }
        riviru::win::unique_handle next;
        const DWORD error = OpenOrCreateFolder(folder, part, kEntryAccess, next);
        if (error != ERROR_SUCCESS) return error;
        folder = next.get();
        below_.emplace(key, std::move(next));
    }
    failedPart.clear();
    return ERROR_SUCCESS;
}

void HeldFolderTree::AddFolderStamp(const std::wstring& relative, std::uint64_t lastWrite, DWORD attributes) {
    stamps_.push_back({relative, lastWrite, attributes});
}

void HeldFolderTree::ApplyFolderStamps() noexcept {
    try {
        const auto depth = [](const Stamp& stamp) {
            return std::count_if(stamp.relative.begin(), stamp.relative.end(),
                                 [](wchar_t c) { return c == L'\\' || c == L'/'; });
        };
        std::stable_sort(stamps_.begin(), stamps_.end(),
                         [&](const Stamp& a, const Stamp& b) { return depth(a) > depth(b); });
        for (const Stamp& stamp : stamps_) {
            std::wstring key;
            for (const std::wstring& part : SplitParts(stamp.relative)) {
                if (!key.empty()) key += L'\\';
                key += part;
            }
            const auto held = below_.find(Lowered(key));
            if (held == below_.end()) continue;
            FILE_BASIC_INFO info{};
            info.LastWriteTime.QuadPart = static_cast<LONGLONG>(stamp.lastWrite);
            info.FileAttributes = stamp.attributes & kStampableAttributes;
            if (stamp.attributes != 0) info.FileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
            ::SetFileInformationByHandle(held->second.get(), FileBasicInfo, &info, sizeof(info));
        }
    } catch (...) {
        // Out of memory while sorting: the folders keep the times they have.
    }
}

void HeldFolderTree::Release() noexcept {
    below_.clear();
    ancestors_.clear();
    stamps_.clear();
    root_ = nullptr;
}
