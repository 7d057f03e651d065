/*
 * Sums the entries' declared sizes and carries the callback that wraps the engine's. IProgress and
 * IArchiveExtractCallback calls pass through it: SetTotal is raised and GetStream checks each
 * entry. Any other interface is looked up on the inner callback.
 */
#include "engine/GuardedExtractCallback.h"

#include <algorithm>
#include <new>
#include <utility>

#include "7zip/PropID.h"
#include "Windows/PropVariant.h"
#include "sfx/ExtractRules.h"

namespace sfx::engine {

std::uint64_t DeclaredUnpackSize(IInArchive& archive, const UInt32* indices, UInt32 numItems) noexcept {
    UInt32 count = numItems;
    // When indices is null, the count comes from the archive, and a failure to read it gives a sum
    // of 0.
    if (indices == nullptr && archive.GetNumberOfItems(&count) != S_OK) return 0;
    std::uint64_t sum = 0;
    for (UInt32 i = 0; i < count; ++i) {
        PROPVARIANT size{};
        size.vt = VT_EMPTY;
        // An entry whose size cannot be read, or is neither UI8 nor UI4, adds nothing to the sum.
        if (archive.GetProperty(indices != nullptr ? indices[i] : i, kpidSize, &size) != S_OK) continue;
        if (size.vt == VT_UI8) sum = sfx::AddSaturating(sum, size.uhVal.QuadPart);
        if (size.vt == VT_UI4) sum = sfx::AddSaturating(sum, size.ulVal);
    }
    return sum;
}

GuardedExtractCallback::GuardedExtractCallback(IArchiveExtractCallback* inner, IInArchive* archive,
                                               std::uint64_t declaredTotal, EntryCheck check) noexcept
    : inner_(inner), archive_(archive), declaredTotal_(declaredTotal), check_(std::move(check)) {}

HRESULT GuardedExtractCallback::QueryInterface(REFIID iid, void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IProgress || iid == IID_IArchiveExtractCallback) {
        *out = static_cast<IArchiveExtractCallback*>(this);
        AddRef();
        return S_OK;
    }
    // The password, messages and memory questions are the engine's own.
    return inner_->QueryInterface(iid, out);
}

ULONG GuardedExtractCallback::Release() noexcept {
    const ULONG left = --referenceCount_;
    if (left == 0) delete this;
    return left;
}

HRESULT GuardedExtractCallback::SetTotal(UInt64 total) noexcept {
    // For example, if the handler reports 10 while the declared total is 1000, the engine is told
    // 1000.
    return inner_->SetTotal(std::max<std::uint64_t>(total, declaredTotal_));
}

HRESULT GuardedExtractCallback::SetCompleted(const UInt64* completeValue) noexcept {
    return inner_->SetCompleted(completeValue);
}

HRESULT GuardedExtractCallback::GetStream(UInt32 index, ISequentialOutStream** outStream,
                                          Int32 askExtractMode) noexcept {
    // Only real extraction is checked; test and skip modes, or an empty check, go straight to the
    // engine.
    if (check_ && askExtractMode == NArchive::NExtract::NAskMode::kExtract) {
        try {
            NWindows::NCOM::CPropVariant path;
            NWindows::NCOM::CPropVariant folder;
            HRESULT hr = archive_->GetProperty(index, kpidPath, &path);
            if (hr == S_OK) hr = archive_->GetProperty(index, kpidIsDir, &folder);
            // If a property cannot be read, the entry stops with that error.
            if (hr != S_OK) return hr;
            // An entry without a stored name gets one from the engine; the
            // later checks see that one.
            if (path.vt == VT_BSTR && path.bstrVal != nullptr && path.bstrVal[0] != L'\0') {
                hr = check_(std::wstring(path.bstrVal),
                            folder.vt == VT_BOOL && folder.boolVal != VARIANT_FALSE);
                if (hr != S_OK) {
                    // The inner GetStream is not called, so the engine never creates the refused
                    // entry.
                    if (outStream != nullptr) *outStream = nullptr;
                    return hr;
                }
            }
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }
    return inner_->GetStream(index, outStream, askExtractMode);
}

HRESULT GuardedExtractCallback::PrepareOperation(Int32 askExtractMode) noexcept {
    return inner_->PrepareOperation(askExtractMode);
}

HRESULT GuardedExtractCallback::SetOperationResult(Int32 opRes) noexcept {
    return inner_->SetOperationResult(opRes);
}

}  // namespace sfx::engine
