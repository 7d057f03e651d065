/*
 * Opens, creates, lists and deletes entries relative to an already-open folder handle through
 * NtCreateFile and NtQueryDirectoryFile, so each step names a single path part instead of walking
 * a full path. No open follows a link at the last part of the name. OpenPlainInFolder checks the
 * opened handle against a fresh listing of the same name and refuses links or a different file ID.
 * OpenFolderChain chains these opens along a list of names and keeps every handle alive, so each
 * later open is made relative to a parent that is still held. Failures are returned, or set as the
 * last error, as Win32 codes mapped from NTSTATUS.
 */
#include "riviru/io/win/FolderHandles.h"

#include <winternl.h>

#include <cstring>
#include <utility>

// Not declared by the SDK's winternl.h; exported by ntdll since Windows NT.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apcRoutine,
                                               PVOID apcContext, PIO_STATUS_BLOCK ioStatus, PVOID information,
                                               ULONG length, FILE_INFORMATION_CLASS informationClass,
                                               BOOLEAN returnSingleEntry, PUNICODE_STRING fileName,
                                               BOOLEAN restartScan);

namespace riviru {

namespace {

// Status codes compared by name below: end of a listing, no matching entry, and a name that
// already exists.
constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006L);
constexpr NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000FL);
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035L);
// Opens never follow a link at the last part of the name; handles are used
// synchronously; the backup intent lets a folder be opened as well as a file.
constexpr ULONG kOpenReparsePoint = 0x00200000;  // FILE_OPEN_REPARSE_POINT
constexpr ULONG kSynchronousIo = 0x00000020;     // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kOpenForBackup = 0x00004000;     // FILE_OPEN_FOR_BACKUP_INTENT
constexpr ULONG kOpenOptions = kOpenReparsePoint | kSynchronousIo | kOpenForBackup;
constexpr ULONG kDirectoryFile = 0x00000001;     // FILE_DIRECTORY_FILE
constexpr ULONG kNonDirectoryFile = 0x00000040;  // FILE_NON_DIRECTORY_FILE
constexpr ULONG kCreateNew = 2;                  // FILE_CREATE
constexpr ULONG kOpenOrCreate = 3;               // FILE_OPEN_IF
constexpr ULONG kOpenExisting = 1;               // FILE_OPEN
// Size in bytes of the buffer each ListFolder query fills with several records.
constexpr std::size_t kListingBufferBytes = 64 * 1024;

// One part of a path, nothing that could lead elsewhere.
bool IsSinglePart(const std::wstring& name) noexcept {
    // Refuses empty, dot and dot-dot names and names longer than 32767 characters. The length cap
    // keeps CountedString's byte length within USHORT: 32767 × 2 = 65534.
    if (name.empty() || name == L"." || name == L".." || name.size() > 32767) return false;
    return name.find_first_of(L"\\/") == std::wstring::npos;
}

// The result borrows text's buffer without a terminator. Length is in bytes, so text must outlive
// every use of the counted string.
UNICODE_STRING CountedString(const std::wstring& text) noexcept {
    UNICODE_STRING counted;
    counted.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    counted.MaximumLength = counted.Length;
    counted.Buffer = const_cast<wchar_t*>(text.data());
    return counted;
}

DWORD OpenOrCreate(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                   ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR descriptor,
                   win::unique_handle& result) {
    // result is emptied first, so it holds a handle only when ERROR_SUCCESS is returned.
    result.reset();
    if (!IsSinglePart(name)) return ERROR_INVALID_NAME;
    UNICODE_STRING counted = CountedString(name);
    OBJECT_ATTRIBUTES attributes;
    // The name is resolved relative to folder and compared without regard to case.
    InitializeObjectAttributes(&attributes, &counted, OBJ_CASE_INSENSITIVE, folder, descriptor);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    // SYNCHRONIZE is always added because the synchronous I/O option in the open options requires
    // it.
    const NTSTATUS code = ::NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &status, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, share, disposition, options, nullptr, 0);
    // A collision is reported as ERROR_ALREADY_EXISTS. This is what CreateFileIn and
    // CreateFolderIn return when the name is taken.
    if (code == kNameCollision) return ERROR_ALREADY_EXISTS;
    if (!NT_SUCCESS(code)) {
        const ULONG error = ::RtlNtStatusToDosError(code);
        // A status with no Win32 mapping converts to 0, which becomes ERROR_GEN_FAILURE, so
        // failure is never reported as success.
        return error != 0 ? error : ERROR_GEN_FAILURE;
    }
    result.reset(handle);
    return ERROR_SUCCESS;
}

FolderEntry EntryFrom(const FILE_ID_BOTH_DIR_INFO& info) {
    FolderEntry entry;
    // FileNameLength counts bytes and the name has no terminator. For example, 10 bytes gives 5
    // characters.
    entry.name.assign(info.FileName, info.FileNameLength / sizeof(wchar_t));
    entry.attributes = info.FileAttributes;
    entry.fileId = static_cast<std::uint64_t>(info.FileId.QuadPart);
    return entry;
}

bool FailWith(NTSTATUS code) noexcept {
    // Sets the Win32 error for an NTSTATUS and always returns false, so callers can write return
    // FailWith(code). A missing entry becomes ERROR_FILE_NOT_FOUND.
    const ULONG error = code == kNoSuchFile ? ERROR_FILE_NOT_FOUND : ::RtlNtStatusToDosError(code);
    ::SetLastError(error != 0 ? error : ERROR_GEN_FAILURE);
    return false;
}

}  // namespace

bool QueryHandleFacts(HANDLE handle, HandleFacts& facts) noexcept {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) return false;
    facts.attributes = information.dwFileAttributes;
    facts.volume = information.dwVolumeSerialNumber;
    // The 64-bit ID joins the two index halves. For example, a high half of 1 and a low half of 2
    // give 0x100000002.
    facts.fileId = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

DWORD OpenInFolder(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                   win::unique_handle& opened) {
    // Opens an existing entry, file or folder, without creating anything and without following a
    // link at the name.
    return OpenOrCreate(folder, name, access, share, kOpenExisting, kOpenOptions, nullptr, opened);
}

DWORD OpenPlainInFolder(HANDLE folder, const std::wstring& name, bool wantFolder, ACCESS_MASK access,
                        ULONG share, win::unique_handle& opened) {
    win::unique_handle candidate;
    // FILE_READ_ATTRIBUTES is added so QueryHandleFacts can read the new handle.
    const DWORD error = OpenInFolder(folder, name, access | FILE_READ_ATTRIBUTES, share, candidate);
    if (error != ERROR_SUCCESS) return error;
    HandleFacts facts;
    if (!QueryHandleFacts(candidate.get(), facts)) return ::GetLastError();
    FolderEntry listed;
    // A second, independent lookup of the name in the folder's listing, used to cross-check the
    // open.
    if (!FindInFolder(folder, name, listed)) return ::GetLastError();
    // A reparse point reported by either the handle or the listing is refused.
    if (((facts.attributes | listed.attributes) & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return ERROR_CANT_ACCESS_FILE;
    // The listing's entry must be what was opened: anything else stood under
    // the name for a moment, or the open went somewhere else.
    if (listed.fileId != 0 && facts.fileId != 0 && listed.fileId != facts.fileId)
        return ERROR_CANT_ACCESS_FILE;
    const bool isFolder = (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Type mismatches give distinct errors: ERROR_DIRECTORY when a folder was wanted,
    // ERROR_ACCESS_DENIED when a file was wanted.
    if (wantFolder && !isFolder) return ERROR_DIRECTORY;
    if (!wantFolder && isFolder) return ERROR_ACCESS_DENIED;
    // opened changes only on success. On every error path the candidate handle closes here.
    opened = std::move(candidate);
    return ERROR_SUCCESS;
}

// Each name is opened as a plain folder inside the one before, starting from start. With no names
// it succeeds and holds nothing.
DWORD OpenFolderChain(HANDLE start, const std::vector<std::wstring>& names, ACCESS_MASK access, ULONG share,
                      std::vector<win::unique_handle>& held, std::size_t& failedIndex) {
    HANDLE parent = start;
    for (std::size_t i = 0; i < names.size(); ++i) {
        win::unique_handle next;
        const DWORD error = OpenPlainInFolder(parent, names[i], true, access, share, next);
        if (error != ERROR_SUCCESS) {
            // On failure, failedIndex names the part that failed, and held keeps the handles
            // already opened before it. held is appended to, not cleared.
            failedIndex = i;
            return error;
        }
        // The parent is taken before the move. The handle value stays the same inside held, which
        // keeps it open for the next open.
        parent = next.get();
        held.push_back(std::move(next));
    }
    return ERROR_SUCCESS;
}

DWORD OpenOrCreateFileIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                         win::unique_handle& opened) {
    // Opens the file or creates it. The non-directory option makes a folder standing under the
    // name fail instead of being opened.
    return OpenOrCreate(folder, name, access, share, kOpenOrCreate, kOpenOptions | kNonDirectoryFile, nullptr,
                        opened);
}

DWORD CreateFileIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share,
                   win::unique_handle& created) {
    // Fails with ERROR_ALREADY_EXISTS when anything already has the name.
    return OpenOrCreate(folder, name, access, share, kCreateNew, kOpenOptions | kNonDirectoryFile, nullptr,
                        created);
}

DWORD CreateFolderIn(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share,
                     PSECURITY_DESCRIPTOR descriptor, win::unique_handle& created) {
    // descriptor, which may be null, becomes the new folder's security.
    return OpenOrCreate(parent, name, access, share, kCreateNew, kOpenOptions | kDirectoryFile, descriptor,
                        created);
}

bool ListFolder(HANDLE folder, std::vector<FolderEntry>& entries) {
    // entries is emptied first, so on failure it may hold records from earlier batches.
    entries.clear();
    // ULONGLONG elements keep the records at the alignment they need.
    std::vector<ULONGLONG> buffer(kListingBufferBytes / sizeof(ULONGLONG));
    // Only the first query restarts the scan. Later ones continue where the handle's listing
    // stopped.
    for (bool first = true;; first = false) {
        IO_STATUS_BLOCK status{};
        const NTSTATUS code =
            ::NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &status, buffer.data(),
                                   static_cast<ULONG>(kListingBufferBytes), FileIdBothDirectoryInformation,
                                   FALSE, nullptr, first ? TRUE : FALSE);
        // kNoSuchFile on the first query means the folder has no entries, so the result is an
        // empty list.
        if (code == kNoMoreFiles || (first && code == kNoSuchFile)) return true;
        if (!NT_SUCCESS(code)) return FailWith(code);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
        // Walks the batch record by record. Each NextEntryOffset is relative to its own record,
        // and the last record has 0.
        for (std::size_t offset = 0;;) {
            const auto& info = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
            FolderEntry entry = EntryFrom(info);
            // The folder's dot and dot-dot entries are never returned.
            if (entry.name != L"." && entry.name != L"..") entries.push_back(std::move(entry));
            if (info.NextEntryOffset == 0) break;
            offset += info.NextEntryOffset;
        }
    }
}

bool FindInFolder(HANDLE folder, const std::wstring& name, FolderEntry& entry) {
    if (!IsSinglePart(name)) {
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // A handle keeps the name pattern of its first listing for good: the
    // search goes through a new handle on the same folder, opened relative
    // to the given one with an empty name.
    UNICODE_STRING none = CountedString(std::wstring());
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &none, 0, folder, nullptr);
    IO_STATUS_BLOCK opened{};
    HANDLE handle = nullptr;
    const NTSTATUS openCode =
        ::NtCreateFile(&handle, FILE_LIST_DIRECTORY | SYNCHRONIZE, &attributes, &opened, nullptr, 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpenExisting,
                       kSynchronousIo | kOpenForBackup | kDirectoryFile, nullptr, 0);
    if (!NT_SUCCESS(openCode)) return FailWith(openCode);
    const win::unique_handle search(handle);
    // Room for one record plus the name's bytes, counted in ULONGLONG units, plus 8 units (64
    // bytes) of slack.
    std::vector<ULONGLONG> buffer(
        (sizeof(FILE_ID_BOTH_DIR_INFO) + name.size() * sizeof(wchar_t)) / sizeof(ULONGLONG) + 8);
    UNICODE_STRING pattern = CountedString(name);
    IO_STATUS_BLOCK status{};
    const NTSTATUS code =
        ::NtQueryDirectoryFile(search.get(), nullptr, nullptr, nullptr, &status, buffer.data(),
                               static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG)),
                               FileIdBothDirectoryInformation, TRUE, &pattern, TRUE);
    // No match at all is reported as ERROR_FILE_NOT_FOUND.
    if (code == kNoMoreFiles) return FailWith(kNoSuchFile);
    if (!NT_SUCCESS(code)) return FailWith(code);
    entry = EntryFrom(*reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data()));
    return true;
}

bool DeleteByHandle(HANDLE handle) noexcept {
    // Marks the entry for deletion. It goes when the last handle on it closes, so the handle needs
    // DELETE access, and a folder must be empty.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) !=
           FALSE;
}

std::wstring FinalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        // An empty string means the call failed, and GetLastError holds the reason.
        if (length == 0) return {};
        // When the buffer is too small the call returns the size it needs, counting the
        // terminator. For example, a 300-character path first returns 301, the string grows to
        // 301, the retry returns 300, and the string is cut to 300.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length);
    }
    // Extended prefixes are removed: \\?\UNC\server\share becomes \\server\share, and \\?\C:\x
    // becomes C:\x.
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
    if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
    return path;
}

}  // namespace riviru
