/*
 * Writes the engine's output through the owned file handle, with COM reference counting that
 * starts at zero and deletes the object on its last Release.
 */
#include "engine/HandleOutStream.h"

#include "riviru/errors/win/LastError.h"

namespace sfx::engine {

HRESULT HandleOutStream::QueryInterface(REFIID iid, void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialOutStream) {
        *out = static_cast<ISequentialOutStream*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG HandleOutStream::Release() noexcept {
    const ULONG left = --referenceCount_;
    if (left == 0) delete this;
    return left;
}

HRESULT HandleOutStream::Write(const void* data, UInt32 size, UInt32* processedSize) noexcept {
    if (processedSize != nullptr) *processedSize = 0;
    const auto* bytes = static_cast<const BYTE*>(data);
    UInt32 done = 0;
    while (done < size) {
        DWORD written = 0;
        // WriteFile may write fewer bytes than asked for, so the loop continues from where it
        // stopped.
        if (!::WriteFile(file_.get(), bytes + done, size - done, &written, nullptr))
            return riviru::LastErrorHResult();
        // Without this, a write of zero bytes that reports no error would loop forever.
        if (written == 0) return riviru::kDiskFull;
        done += written;
        if (processedSize != nullptr) *processedSize = done;
    }
    return S_OK;
}

}  // namespace sfx::engine
