#include "ExtractThread.h"

#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include "7zip/UI/Common/Extract.h"
#include "Common/MyException.h"
#include "Common/Wildcard.h"
#include "ExtractionError.h"
#include "MyExtractCallback.h"
#include "MyOpenCallback.h"
#include "SfxMessages.h"
#include "engine/ExtractionTimeArchive.h"
#include "engine/PackageInStream.h"
#include "riviru/io/PathText.h"
#include "riviru/io/RemoveFolderTree.h"
#include "riviru/win/SystemLibrary.h"
#include "riviru/win/UniqueResource.h"
#include "sfx/EntryPath.h"
#include "sfx/ExtractFolder.h"
#include "sfx/ExtractRules.h"

namespace {

// Shell32's folder creation (ordinal 165): creates the folder with all missing
// parents and returns a Win32 error code.
using CreateFolderFunction = int(WINAPI*)(HWND owner, const wchar_t* path);

// How far into the file the engine looks for the archive by default.
constexpr std::uint64_t kEngineSearchLimit = 1u << 23;

// An empty folder stays empty; one ending with a slash keeps it.
std::wstring WithTrailingBackslash(std::wstring path) {
    if (!path.empty()) riviru::EnsureTrailingBackslash(path, true);
    return path;
}

}  // namespace

CExtractThread::~CExtractThread() {
    // Run uses the members of this class, which are gone once the base
    // destructor runs.
    Stop(true);
}

bool CExtractThread::Start(const ExtractThreadParams& params) {
    if (IsRunning()) return false;
    window = params.window;
    archivePath = params.archivePath;
    extractDir = params.extractDir;
    deleteOnFailure = params.deleteOnFailure;
    folderCreated = params.folderCreated;
    archive = params.archive;
    archiveOffset = params.archiveOffset;
    folder = params.folder;
    if (folder) extractDir = folder->Path();
    return CMfcWorkerThread::Start(0);
}

std::uint32_t CExtractThread::Run() {
    ExtractionError error;
    totalSize = 0;
    currentItem.clear();
    try {
        Extract();
        Post(WM_SFX_EXTRACT_DONE);
        return 0;
    } catch (...) {
        if (!DescribeExtractionException(error, currentItem, totalSize)) {
            CleanUp();
            Post(WM_SFX_EXTRACT_CANCELLED);
            return 0;
        }
    }
    // The dialog shows or handles the report before the send returns.
    ::SendMessageW(window, WM_SFX_EXTRACT_ERROR, reinterpret_cast<WPARAM>(&error), 0);
    CleanUp();
    Post(WM_SFX_EXTRACT_FAILED);
    return 0;
}

void CExtractThread::CreateExtractDir() {
    if (folderCreated && folder) {
        // Held since its creation: nothing can have replaced it.
        if (folder->IsHeld()) return;
        currentItem = extractDir;
        throw CSystemException(riviru::HResultFromWin32(ERROR_PATH_NOT_FOUND));
    }
    const DWORD attributes = ::GetFileAttributesW(extractDir.c_str());
    if (folderCreated) {
        // The folder this run made: anything else in its place (it was
        // removed, or replaced by a link) is not extracted into.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            return;
        }
        currentItem = extractDir;
        throw CSystemException(riviru::HResultFromWin32(ERROR_PATH_NOT_FOUND));
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;

    int result = ERROR_PROC_NOT_FOUND;
    const riviru::win::unique_module shell(riviru::win::LoadSystemLibrary(L"shell32.dll"));
    if (shell) {
        const FARPROC procedure = ::GetProcAddress(shell.get(), MAKEINTRESOURCEA(165));
        if (procedure != nullptr) {
            // Through void(*)() as the language allows for any function pointer.
            const auto createFolder =
                reinterpret_cast<CreateFolderFunction>(reinterpret_cast<void (*)()>(procedure));
            result = createFolder(nullptr, extractDir.c_str());
        }
    } else {
        result = static_cast<int>(::GetLastError());
    }
    if (result != 0) {
        currentItem = extractDir;
        throw CSystemException(result);  // the Win32 code itself, as the report gives it
    }
}

HRESULT CExtractThread::CheckEntry(const std::wstring& entry, bool isFolder) {
    currentItem = entry;
    // The engine would turn such names into harmless ones; an entry that
    // names a place outside the folder, a stream or a device is refused as
    // damaged data before the engine opens anything for it.
    if (!sfx::IsSafeEntryPath(entry)) return riviru::kInvalidData;
    return CheckNoLinkOnTheWay(entry, isFolder);
}

HRESULT CExtractThread::CheckNoLinkOnTheWay(const std::wstring& entry, bool isFolder) {
    // Every folder on the way that exists already, and the entry itself in a
    // folder the run did not make, must be no link: writing through one
    // would write outside the folder. What does not exist yet is created by
    // the engine as a plain folder.
    const std::size_t end = entry.size();
    for (std::size_t at = 0; at < end;) {
        std::size_t next = entry.find_first_of(L"\\/", at);
        if (next == std::wstring::npos) next = end;
        const bool last = next == end;
        at = next + 1;
        if (last && !isFolder && folderCreated) break;
        const std::wstring part = entry.substr(0, next);
        if (!last && plainFolders.count(part) != 0) continue;
        const std::wstring path = riviru::JoinPath(extractDir, part);
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) break;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            currentItem = path;
            return riviru::HResultFromWin32(ERROR_CANT_ACCESS_FILE);
        }
        if (!last) plainFolders.insert(part);
    }
    return S_OK;
}

void CExtractThread::Extract() {
    CreateExtractDir();
    plainFolders.clear();

    // The archive comes through the run's held handle; a worker started
    // without one holds the file itself for the extraction. A file that
    // cannot be opened is left to the engine, whose error names it.
    PackageFile ownArchive;
    const PackageFile* source = archive;
    if (source == nullptr && ownArchive.Open(archivePath) == riviru::kOk) source = &ownArchive;
    CMyComPtr<IInStream> archiveStream;
    if (source != nullptr) archiveStream = new sfx::engine::PackageInStream(*source);
    const sfx::engine::ScopedExtractionHooks hooks(
        archiveStream,
        [this](const std::wstring& entry, bool isFolder) { return CheckEntry(entry, isFolder); });

    sfx::engine::CodecRegistry codecs;
    const HRESULT loaded = sfx::engine::LoadCodecs(codecs);
    if (FAILED(loaded)) throw CSystemException(loaded);
    sfx::engine::StampEntriesWithExtractionTime(*codecs.get());

    // The callback reports into this run's state through the sink alone.
    const ExtractProgressSink sink({*this, window, extractDir, totalSize, currentItem, extractedEntries});
    const riviru::win::com_ptr<MyExtractCallback> callback = MyExtractCallback::Create(sink);
    MyOpenCallback openCallback;

    // Every entry: one recursive include item "*" with wildcard matching.
    NWildcard::CCensor censor;
    NWildcard::CCensorPathProps pathProps;
    pathProps.Recursive = true;
    pathProps.WildcardMatching = true;
    censor.AddPreItem(true, UString(L"*"), pathProps);
    censor.AddPathsToCensor(NWildcard::k_RelatPath);

    // The rest of the options keep the engine's defaults: no duplicate-name
    // elimination, nothing forced, no security data, links and alternate
    // streams on, no colon replacement, no standard streams, no test mode.
    CExtractOptions options;
    options.PathMode = NExtract::NPathMode::kFullPaths;
    options.OverwriteMode = NExtract::NOverwriteMode::kAsk;
    options.OutputDir = WithTrailingBackslash(extractDir).c_str();
    options.YesToAll = true;

    UStringVector archivePaths;
    UStringVector archivePathsFull;
    archivePaths.Add(UString(archivePath.c_str()));
    archivePathsFull.Add(UString(archivePath.c_str()));
    // The engine holds the 7z format alone. Naming it lets the 7z handler look
    // for its signature behind the stub itself; without a type the engine
    // scans the package with its generic signature search, whose 4 MiB buffer
    // stays allocated for the whole extraction. The same archives open.
    CObjectVector<COpenType> types;
    if (const int sevenZip = sfx::engine::Find7zFormat(*codecs.get()); sevenZip >= 0) {
        COpenType& type = types.AddNew();
        type.FormatIndex = sevenZip;
        // The handler searches the first 8 MiB unless told otherwise; a
        // package whose stub is larger has its archive further on.
        if (archiveOffset > kEngineSearchLimit) {
            type.MaxStartOffset = archiveOffset;
            type.MaxStartOffset_Defined = true;
        }
    }
    const CIntVector excludedFormats;
    UString errorMessage;
    CDecompressStat statistics;

    const HRESULT result = ::Extract(codecs.get(), types, excludedFormats, archivePaths, archivePathsFull,
                                     censor.Pairs.Front().Head, options, &openCallback, callback.get(),
                                     callback.get(), nullptr, errorMessage, statistics);

    switch (sfx::DecideExtractResult(result, !callback->GetMessageError().empty(), !errorMessage.IsEmpty())) {
        case sfx::ExtractResultAction::Succeed:
            return;
        case sfx::ExtractResultAction::ThrowCode:
            throw CSystemException(result);
        case sfx::ExtractResultAction::ThrowMessageError:
            throw UString(callback->GetMessageError().c_str());
        case sfx::ExtractResultAction::ThrowErrorText:
            throw errorMessage;
    }
}

void CExtractThread::CleanUp() noexcept {
    if (!deleteOnFailure) return;
    Post(WM_SFX_DELETING);
    if (folder) {
        try {
            // Whatever cannot be removed stays; nobody is told.
            folder->Remove();
        } catch (...) {
        }
        return;
    }
    try {
        // Whatever cannot be removed stays; nobody is told.
        riviru::RemoveFolderTree(extractDir, riviru::FolderRemoveFlags::RemoveRoot |
                                                 riviru::FolderRemoveFlags::Recurse |
                                                 riviru::FolderRemoveFlags::ClearReadOnly);
    } catch (...) {
    }
}

void CExtractThread::Post(unsigned int message) const noexcept {
    ::PostMessageW(window, message, 0, 0);
}
