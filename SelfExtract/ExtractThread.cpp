#include "ExtractThread.h"

#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include "Common/MyException.h"
#include "ExtractionError.h"
#include "HeldFolderTree.h"
#include "MyExtractCallback.h"
#include "SfxMessages.h"
#include "engine/PackageInStream.h"
#include "engine/SevenZipArchive.h"
#include "riviru/io/PathText.h"
#include "riviru/io/win/RemoveFolderTree.h"
#include "riviru/win/UniqueResource.h"
#include "sfx/ExtractRules.h"

namespace {

// How far into the file the engine looks for the archive by default.
constexpr std::uint64_t kEngineSearchLimit = 1u << 23;

// The name of an entry that stores none, after the archive file's: its
// name without the extension ".7z", or with "~" appended when it has another.
std::wstring DefaultEntryName(const std::wstring& archivePath) {
    const std::size_t slash = archivePath.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? archivePath : archivePath.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot != 0 &&
        ::CompareStringOrdinal(name.c_str() + dot, -1, L".7z", -1, TRUE) == CSTR_EQUAL) {
        name.resize(dot);
    } else {
        name += L'~';
    }
    return name;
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
    holds = params.holds;
    if (folder) extractDir = folder->Path();
    return CMfcWorkerThread::Start(0);
}

std::uint32_t CExtractThread::Run() {
    totalSize = 0;
    currentItem.clear();
    ownFiles.clear();
    for (int attempt = 1;; ++attempt) {
        ExtractionError error;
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
        // A wrong password is asked for again: the next try starts from the
        // first entry and writes the files of this one anew.
        if (error.kind == ExtractionErrorKind::WrongPassword && attempt < kPasswordAttempts) {
            if (holds) holds->handles.clear();
            continue;
        }
        CleanUp();
        Post(WM_SFX_EXTRACT_FAILED);
        return 0;
    }
}

void CExtractThread::OpenExtractDir(HeldFolderTree& folders) {
    if (folder) {
        // Held since its creation: nothing can have replaced it.
        if (folder->IsHeld()) {
            folders.BorrowRoot(folder->Handle());
            return;
        }
        currentItem = extractDir;
        throw CSystemException(riviru::HResultFromWin32(ERROR_PATH_NOT_FOUND));
    }
    // The folder this run made is only opened, never created: anything else
    // in its place (it was removed, or replaced by a file or a link) is not
    // extracted into. Any other folder is created with whatever of it is
    // missing; a link on the way is refused either way.
    const DWORD error = folders.OpenRoot(extractDir, !folderCreated);
    if (error == ERROR_SUCCESS) return;
    currentItem = extractDir;
    if (folderCreated) throw CSystemException(riviru::HResultFromWin32(ERROR_PATH_NOT_FOUND));
    throw CSystemException(static_cast<HRESULT>(error));  // the Win32 code itself, as the report gives it
}

void CExtractThread::Extract() {
    // Every folder the extraction walks or makes stays held until it ends.
    HeldFolderTree folders;
    OpenExtractDir(folders);

    // The archive comes through the run's held handle; a worker started
    // without one holds the file itself for the extraction.
    PackageFile ownArchive;
    const PackageFile* source = archive;
    if (source == nullptr) {
        const DWORD attributes = ::GetFileAttributesW(archivePath.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            throw UString(L"Cannot find archive file : ") + archivePath.c_str();
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw UString(L"The item is a directory : ") + archivePath.c_str();
        const riviru::HResult opened = ownArchive.Open(archivePath);
        if (opened != riviru::kOk) throw CSystemException(opened);
        source = &ownArchive;
    }
    const CMyComPtr<IInStream> archiveStream(new sfx::engine::PackageInStream(*source));

    sfx::engine::SevenZipArchive sevenZip;
    HRESULT hr = sevenZip.Create();
    if (FAILED(hr)) throw CSystemException(hr);
    // The handler looks for its signature from the start of the file, past
    // the stub, as far as the archive can begin. No open callback: an archive
    // whose headers are encrypted cannot be opened (S_FALSE: no archive).
    const UInt64 searchLimit = archiveOffset > kEngineSearchLimit ? archiveOffset : kEngineSearchLimit;
    hr = sevenZip.Open(archiveStream, searchLimit, nullptr);
    if (hr != S_OK) throw CSystemException(hr);

    // The callback reports into this run's state through the sink alone.
    IInArchive& handler = sevenZip.Handler();
    const ExtractProgressSink sink({*this, window, extractDir, totalSize, currentItem, extractedEntries});
    const riviru::win::com_ptr<MyExtractCallback> callback = MyExtractCallback::Create(
        {sink, folders, handler, sfx::engine::DeclaredUnpackSize(handler, nullptr, 0),
         DefaultEntryName(archivePath), holds.get(), &ownFiles});
    // An archive without entries still has its free space checked.
    const HRESULT result = sevenZip.ExtractAll(callback.get());

    switch (sfx::DecideExtractResult(result, !callback->GetMessageError().empty(), false)) {
        case sfx::ExtractResultAction::Succeed:
            folders.ApplyFolderStamps();
            return;
        case sfx::ExtractResultAction::ThrowCode:
            throw CSystemException(result);
        case sfx::ExtractResultAction::ThrowMessageError:
        case sfx::ExtractResultAction::ThrowErrorText:
            throw UString(callback->GetMessageError().c_str());
    }
}

void CExtractThread::CleanUp() noexcept {
    // A held setup would stay behind in the folder removed below.
    if (holds) holds->handles.clear();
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
