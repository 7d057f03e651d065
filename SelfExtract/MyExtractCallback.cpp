#include "MyExtractCallback.h"

#include <algorithm>
#include <exception>
#include <new>

#include "7zip/PropID.h"
#include "SfxMessages.h"
#include "Windows/PropVariant.h"
#include "package/EntryPath.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/errors/SystemMessage.h"
#include "riviru/errors/win/LastError.h"
#include "riviru/io/PathText.h"
#include "riviru/io/win/FolderHandles.h"
#include "sfx/ExtractRules.h"

namespace {

// The Windows attributes an extracted entry takes from the archive; the
// rest (the Unix mode in the high bits, compression, links) is not the
// archive's to decide.
constexpr DWORD kStampableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// The file is written through this handle and stamped through it at the end.
constexpr ACCESS_MASK kWriteAccess = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
constexpr ULONG kWriteShare = FILE_SHARE_READ;

// An empty folder adds nothing; one ending with a slash keeps it.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    return folder.empty() ? name : riviru::JoinPath(folder, name, true);
}

// Backslashes throughout, none at the end.
std::wstring Normalised(std::wstring entry) {
    std::replace(entry.begin(), entry.end(), L'/', L'\\');
    while (!entry.empty() && entry.back() == L'\\') entry.pop_back();
    return entry;
}

}  // namespace

riviru::win::com_ptr<MyExtractCallback> MyExtractCallback::Create(const Setup& setup) {
    auto* callback = new MyExtractCallback(setup);
    callback->AddRef();
    return riviru::win::com_ptr<MyExtractCallback>(callback);
}

HRESULT MyExtractCallback::CurrentExceptionResult() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        try {
            messageError = riviru::ExceptionDetails(0);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return E_FAIL;
    }
}

HRESULT MyExtractCallback::StopRequestResult() const noexcept {
    return setup_.sink.StopRequested() ? E_ABORT : S_OK;
}

HRESULT MyExtractCallback::QueryInterface(REFIID iid, void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IProgress || iid == IID_IArchiveExtractCallback) {
        *out = static_cast<IArchiveExtractCallback*>(this);
    } else if (iid == IID_ICryptoGetTextPassword) {
        *out = static_cast<ICryptoGetTextPassword*>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG MyExtractCallback::AddRef() noexcept {
    return ++referenceCount;
}

ULONG MyExtractCallback::Release() noexcept {
    const ULONG left = --referenceCount;
    if (left == 0) delete this;
    return left;
}

HRESULT MyExtractCallback::SetTotal(UInt64 total) noexcept {
    const std::uint64_t checked = std::max<std::uint64_t>(total, setup_.declaredTotal);
    setup_.sink.SetTotalSize(checked);
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(setup_.sink.ExtractDir().c_str(), &available, nullptr, nullptr))
        return riviru::LastErrorHResult();
    if (!sfx::HasRoomFor(checked, available.QuadPart)) return riviru::kDiskFull;
    return StopRequestResult();
}

HRESULT MyExtractCallback::SetCompleted(const UInt64* completed) noexcept {
    if (completed != nullptr && setup_.sink.TotalSize() != 0) {
        const auto perMille = sfx::PerMille(*completed, setup_.sink.TotalSize());
        if (perMille != lastPerMille) {
            lastPerMille = perMille;
            setup_.sink.SendToDialog(WM_SFX_PROGRESS, 0, static_cast<LPARAM>(perMille));
        }
    }
    return StopRequestResult();
}

std::uint64_t MyExtractCallback::StoredTime(UInt32 index) const {
    NWindows::NCOM::CPropVariant time;
    if (setup_.archive.GetProperty(index, kpidMTime, &time) != S_OK || time.vt != VT_FILETIME) return 0;
    return (static_cast<std::uint64_t>(time.filetime.dwHighDateTime) << 32) | time.filetime.dwLowDateTime;
}

DWORD MyExtractCallback::StoredAttributes(UInt32 index) const {
    NWindows::NCOM::CPropVariant attributes;
    if (setup_.archive.GetProperty(index, kpidAttrib, &attributes) != S_OK || attributes.vt != VT_UI4)
        return 0;
    // Not 0, so that "no attribute stored" stays apart from "none set".
    return (attributes.ulVal & kStampableAttributes) | FILE_ATTRIBUTE_NORMAL;
}

HRESULT MyExtractCallback::EntryFailure(const char* what, DWORD error, const std::wstring& relative) {
    const std::wstring path = JoinPath(setup_.sink.ExtractDir(), relative);
    if (error == ERROR_CANT_ACCESS_FILE) {
        // A link (or something that changed under the name) where the run
        // writes: refused like any link on the way, naming the place.
        setup_.sink.SetCurrentItem(path);
        return riviru::HResultFromWin32(error);
    }
    std::wstring text(what, what + std::char_traits<char>::length(what));
    text += L" : ";
    std::wstring reason = riviru::SystemMessage(static_cast<std::int32_t>(error));
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
        reason.pop_back();
    text += reason;
    text += L" : ";
    text += path;
    messageError = std::move(text);
    return E_FAIL;  // the handler stops; the run reports the text
}

HRESULT MyExtractCallback::DecideOverwrite(const std::wstring& existing, bool& overwrite) {
    sfx::OverwriteAnswer answer = overwriteAll;
    if (answer == sfx::OverwriteAnswer::Yes) {
        const LRESULT reply =
            setup_.sink.SendToDialog(WM_SFX_ASK_OVERWRITE, 0, reinterpret_cast<LPARAM>(existing.c_str()));
        answer = sfx::OverwriteReplyToAnswer(reply);
    }
    switch (answer) {
        case sfx::OverwriteAnswer::Cancel:
            return E_ABORT;
        case sfx::OverwriteAnswer::YesToAll:
        case sfx::OverwriteAnswer::NoToAll:
            // The dialog is not asked again in this run.
            overwriteAll = answer;
            break;
        default:
            break;
    }
    overwrite = answer == sfx::OverwriteAnswer::Yes || answer == sfx::OverwriteAnswer::YesToAll;
    return S_OK;
}

DWORD MyExtractCallback::OpenExistingForWriting(HANDLE folder, const std::wstring& leaf,
                                                riviru::win::unique_handle& file) {
    DWORD error = riviru::OpenPlainInFolder(folder, leaf, false, kWriteAccess, kWriteShare, file);
    if (error != ERROR_ACCESS_DENIED) return error;
    // A read-only file refuses write access: it loses the attribute first,
    // through a handle that is checked the same way.
    riviru::win::unique_handle attributesOnly;
    if (riviru::OpenPlainInFolder(folder, leaf, false, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, attributesOnly) != ERROR_SUCCESS) {
        return error;
    }
    riviru::HandleFacts facts;
    if (!riviru::QueryHandleFacts(attributesOnly.get(), facts) ||
        (facts.attributes & FILE_ATTRIBUTE_READONLY) == 0) {
        return error;
    }
    FILE_BASIC_INFO info{};
    info.FileAttributes = (facts.attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(attributesOnly.get(), FileBasicInfo, &info, sizeof(info))) return error;
    attributesOnly.reset();
    return riviru::OpenPlainInFolder(folder, leaf, false, kWriteAccess, kWriteShare, file);
}

HRESULT MyExtractCallback::OpenFileEntry(const std::wstring& entry, ISequentialOutStream** outStream) {
    const std::size_t split = entry.rfind(L'\\');
    const std::wstring parent = split == std::wstring::npos ? std::wstring() : entry.substr(0, split);
    const std::wstring leaf = split == std::wstring::npos ? entry : entry.substr(split + 1);
    HANDLE folder = nullptr;
    std::wstring failedPart;
    const DWORD walked = setup_.folders.Folder(parent, folder, failedPart);
    if (walked != ERROR_SUCCESS) return EntryFailure("Cannot create folder", walked, failedPart);

    riviru::win::unique_handle file;
    // A new file is created in one step: nothing placed under its name
    // beforehand is ever opened by this.
    DWORD error = riviru::CreateFileIn(folder, leaf, kWriteAccess, kWriteShare, file);
    if (error == ERROR_SUCCESS && setup_.ownFiles != nullptr) setup_.ownFiles->insert(entry);
    if (error == ERROR_ALREADY_EXISTS) {
        bool overwrite = setup_.ownFiles != nullptr && setup_.ownFiles->count(entry) != 0;
        if (!overwrite) {
            const HRESULT decided = DecideOverwrite(JoinPath(setup_.sink.ExtractDir(), entry), overwrite);
            if (decided != S_OK) return decided;
        }
        if (!overwrite) return S_OK;  // kept: the handler skips the entry's data
        error = OpenExistingForWriting(folder, leaf, file);
        if (error == ERROR_SUCCESS && !::SetEndOfFile(file.get())) error = ::GetLastError();
    }
    if (error != ERROR_SUCCESS) return EntryFailure("Cannot open output file", error, entry);
    currentFile =
        riviru::win::com_ptr<sfx::engine::HandleOutStream>(new sfx::engine::HandleOutStream(std::move(file)));
    currentFolder = folder;
    currentLeaf = leaf;
    currentEntry = entry;
    currentFile->AddRef();
    *outStream = currentFile.get();
    currentFile->AddRef();  // the handler's reference
    return S_OK;
}

HRESULT MyExtractCallback::GetStream(UInt32 index, ISequentialOutStream** outStream,
                                     Int32 askExtractMode) noexcept {
    if (outStream == nullptr) return E_POINTER;
    *outStream = nullptr;
    currentFile = {};
    // A damaged entry is only tested: it is named and recorded, not created.
    const bool create = askExtractMode == NArchive::NExtract::NAskMode::kExtract;
    if (!create && askExtractMode != NArchive::NExtract::NAskMode::kTest) return S_OK;
    try {
        currentIndex = index;
        NWindows::NCOM::CPropVariant path;
        NWindows::NCOM::CPropVariant folder;
        HRESULT hr = setup_.archive.GetProperty(index, kpidPath, &path);
        if (hr == S_OK) hr = setup_.archive.GetProperty(index, kpidIsDir, &folder);
        if (hr != S_OK) return hr;
        const bool isFolder = folder.vt == VT_BOOL && folder.boolVal != VARIANT_FALSE;
        std::wstring entry = path.vt == VT_BSTR && path.bstrVal != nullptr && path.bstrVal[0] != L'\0'
                                 ? std::wstring(path.bstrVal)
                                 : setup_.defaultName;
        setup_.sink.SetCurrentItem(entry);
        // An entry that names a place outside the folder, a stream or a
        // device is refused as damaged data before anything of it exists.
        if (!package::IsSafeEntryPath(entry)) return riviru::kInvalidData;
        setup_.sink.AddExtractedEntry(isFolder ? entry + L'\\' : entry);
        if (!create) return S_OK;
        entry = Normalised(std::move(entry));
        if (!isFolder) return OpenFileEntry(entry, outStream);
        HANDLE held = nullptr;
        std::wstring failedPart;
        const DWORD error = setup_.folders.Folder(entry, held, failedPart);
        if (error != ERROR_SUCCESS) return EntryFailure("Cannot create folder", error, failedPart);
        setup_.folders.AddFolderStamp(entry, StoredTime(index), StoredAttributes(index));
        return S_OK;
    } catch (...) {
        return CurrentExceptionResult();
    }
}

HRESULT MyExtractCallback::PrepareOperation(Int32) noexcept {
    return S_OK;
}

bool MyExtractCallback::IsEncrypted(UInt32 index) const noexcept {
    NWindows::NCOM::CPropVariant encrypted;
    return setup_.archive.GetProperty(index, kpidEncrypted, &encrypted) == S_OK && encrypted.vt == VT_BOOL &&
           encrypted.boolVal != VARIANT_FALSE;
}

HRESULT MyExtractCallback::SetOperationResult(Int32 result) noexcept {
    const HRESULT mapped =
        sfx::OperationResultToHResult(result, result != 0 && passwordGiven && IsEncrypted(currentIndex));
    if (currentFile) {
        if (mapped == S_OK) {
            try {
                // The time and attributes the archive stores, through the
                // handle the file was written by; a failure leaves the file
                // as it is, which is complete.
                FILE_BASIC_INFO info{};
                info.LastWriteTime.QuadPart = static_cast<LONGLONG>(StoredTime(currentIndex));
                info.FileAttributes = StoredAttributes(currentIndex);
                if (info.LastWriteTime.QuadPart != 0 || info.FileAttributes != 0)
                    ::SetFileInformationByHandle(currentFile->Handle(), FileBasicInfo, &info, sizeof(info));
            } catch (...) {
            }
        }
        currentFile = {};  // closes the file once the handler has let go of it
        if (mapped == S_OK) HoldWrittenFile();
    }
    return mapped;
}

void MyExtractCallback::HoldWrittenFile() noexcept {
    try {
        if (setup_.holds == nullptr || !setup_.holds->Wants(currentEntry)) return;
        // Opened again at once through its folder's handle, which the
        // extraction holds: it is the file just written. Sharing reading
        // only, so that no other program writes, renames or deletes it
        // before the setup has started from it. A failure leaves it unheld;
        // the launch holds it again, or refuses to start it.
        riviru::win::unique_handle hold;
        if (riviru::OpenPlainInFolder(currentFolder, currentLeaf, false,
                                      FILE_READ_DATA | FILE_EXECUTE | SYNCHRONIZE, FILE_SHARE_READ,
                                      hold) == ERROR_SUCCESS) {
            setup_.holds->handles.push_back(std::move(hold));
        }
    } catch (...) {
    }
}

HRESULT MyExtractCallback::CryptoGetTextPassword(BSTR* out) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    try {
        if (password.empty()) {
            std::wstring buffer(kSfxPasswordBufferChars, L'\0');
            const LRESULT reply =
                setup_.sink.SendToDialog(WM_SFX_ASK_PASSWORD, reinterpret_cast<WPARAM>(buffer.data()),
                                         static_cast<LPARAM>(kSfxPasswordBufferChars));
            buffer.back() = L'\0';  // whatever the dialog wrote, the text ends inside the buffer
            password = buffer.c_str();
            if (reply != 1) return E_ABORT;
            passwordGiven = true;
        }
        *out = ::SysAllocString(password.c_str());
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    } catch (...) {
        return CurrentExceptionResult();
    }
}
