#include "MyExtractCallback.h"

#include <exception>
#include <new>

#include "SfxMessages.h"
#include "engine/ExtractionTimeArchive.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/errors/win/LastError.h"
#include "riviru/io/PathText.h"
#include "sfx/EntryPath.h"
#include "sfx/ExtractRules.h"

namespace {

// An empty folder adds nothing; one ending with a slash keeps it.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    return folder.empty() ? name : riviru::JoinPath(folder, name, true);
}

Int32 EngineOverwriteAnswer(sfx::OverwriteAnswer answer) noexcept {
    switch (answer) {
        case sfx::OverwriteAnswer::Yes:
            return NOverwriteAnswer::kYes;
        case sfx::OverwriteAnswer::YesToAll:
            return NOverwriteAnswer::kYesToAll;
        case sfx::OverwriteAnswer::NoToAll:
            return NOverwriteAnswer::kNoToAll;
        default:
            return NOverwriteAnswer::kNo;
    }
}

}  // namespace

riviru::win::com_ptr<MyExtractCallback> MyExtractCallback::Create(const ExtractProgressSink& sink) {
    auto* callback = new MyExtractCallback(sink);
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
    return sink.StopRequested() ? E_ABORT : S_OK;
}

HRESULT MyExtractCallback::QueryInterface(REFIID iid, void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFolderArchiveExtractCallback) {
        *out = static_cast<IFolderArchiveExtractCallback*>(this);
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
    sink.SetTotalSize(total);
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(sink.ExtractDir().c_str(), &available, nullptr, nullptr))
        return riviru::LastErrorHResult();
    if (!sfx::HasRoomFor(total, available.QuadPart)) return riviru::kDiskFull;
    return StopRequestResult();
}

HRESULT MyExtractCallback::SetCompleted(const UInt64* completed) noexcept {
    if (completed != nullptr && sink.TotalSize() != 0) {
        const auto perMille = sfx::PerMille(*completed, sink.TotalSize());
        if (perMille != lastPerMille) {
            lastPerMille = perMille;
            sink.SendToDialog(WM_SFX_PROGRESS, 0, static_cast<LPARAM>(perMille));
        }
    }
    return StopRequestResult();
}

HRESULT MyExtractCallback::AskOverwrite(const wchar_t* existName, const FILETIME*, const UInt64*,
                                        const wchar_t*, const FILETIME*, const UInt64*,
                                        Int32* answer) noexcept {
    const LRESULT reply = sink.SendToDialog(WM_SFX_ASK_OVERWRITE, 0, reinterpret_cast<LPARAM>(existName));
    const sfx::OverwriteAnswer mapped = sfx::OverwriteReplyToAnswer(reply);
    if (mapped == sfx::OverwriteAnswer::Cancel) return E_ABORT;
    *answer = EngineOverwriteAnswer(mapped);
    return S_OK;
}

HRESULT MyExtractCallback::PrepareOperation(const wchar_t* name, Int32 isFolder, Int32,
                                            const UInt64*) noexcept {
    try {
        std::wstring entry = name != nullptr ? name : L"";
        sink.SetCurrentItem(entry);
        // The engine already turns such names into harmless ones; an entry
        // that still names a place outside the folder, a stream or a device
        // is refused all the same, as damaged data.
        if (!sfx::IsSafeEntryPath(entry)) return riviru::kInvalidData;
        if (isFolder) entry += L'\\';
        sink.AddExtractedEntry(std::move(entry));
        return S_OK;
    } catch (...) {
        return CurrentExceptionResult();
    }
}

HRESULT MyExtractCallback::MessageError(const wchar_t* message) noexcept {
    try {
        messageError = message != nullptr ? message : L"";
    } catch (...) {
        return CurrentExceptionResult();
    }
    return E_FAIL;  // makes the engine stop
}

void MyExtractCallback::TouchCurrentItem(std::uint64_t time) const {
    const std::wstring path = JoinPath(sink.ExtractDir(), sink.CurrentItem());
    // Backup semantics open folders as well; only the attributes are written.
    riviru::win::unique_file file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return;
    FILETIME lastWrite{};
    lastWrite.dwLowDateTime = static_cast<DWORD>(time);
    lastWrite.dwHighDateTime = static_cast<DWORD>(time >> 32);
    ::SetFileTime(file.get(), nullptr, nullptr, &lastWrite);
}

HRESULT MyExtractCallback::SetOperationResult(Int32 result, Int32) noexcept {
    const HRESULT mapped = sfx::OperationResultToHResult(result);
    if (mapped == S_OK) {
        try {
            // The archive handler gave the engine the time at the start of
            // the entry, which it wrote before closing the file; the entry is
            // opened again only when its extraction ran into the next second.
            const std::uint64_t now = sfx::engine::CurrentTimeInWholeSeconds();
            if (now != sfx::engine::LastHandedOutEntryTime()) TouchCurrentItem(now);
        } catch (...) {
            // The time stamp is a courtesy; the entry itself is fine.
        }
    }
    return mapped;
}

HRESULT MyExtractCallback::BeforeOpen(const wchar_t*, bool) noexcept {
    return S_OK;
}

HRESULT MyExtractCallback::OpenResult(const CCodecs*, const CArchiveLink&, const wchar_t*,
                                      HRESULT result) noexcept {
    return result;  // a failed open stops the engine with its code
}

HRESULT MyExtractCallback::ThereAreNoFiles() noexcept {
    return S_OK;
}

HRESULT MyExtractCallback::ExtractResult(HRESULT result) noexcept {
    return result;
}

HRESULT MyExtractCallback::SetPassword(const UString& newPassword) noexcept {
    try {
        password = newPassword.Ptr();
        return S_OK;
    } catch (...) {
        return CurrentExceptionResult();
    }
}

HRESULT MyExtractCallback::CryptoGetTextPassword(BSTR* out) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    try {
        if (password.empty()) {
            std::wstring buffer(kSfxPasswordBufferChars, L'\0');
            const LRESULT reply =
                sink.SendToDialog(WM_SFX_ASK_PASSWORD, reinterpret_cast<WPARAM>(buffer.data()),
                                  static_cast<LPARAM>(kSfxPasswordBufferChars));
            buffer.back() = L'\0';  // whatever the dialog wrote, the text ends inside the buffer
            password = buffer.c_str();
            if (reply != 1) return E_ABORT;
        }
        *out = ::SysAllocString(password.c_str());
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    } catch (...) {
        return CurrentExceptionResult();
    }
}
