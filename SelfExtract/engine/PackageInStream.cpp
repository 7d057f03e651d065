/*
 * Gives the engine a seekable input stream over file_. Each read goes to file_.ReadAt at the
 * stream's own position, and Seek only moves that position.
 */
#include "engine/PackageInStream.h"

namespace sfx::engine {

HRESULT PackageInStream::QueryInterface(REFIID iid, void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialInStream || iid == IID_IInStream) {
        *out = static_cast<IInStream*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG PackageInStream::Release() noexcept {
    const ULONG left = --referenceCount_;
    if (left == 0) delete this;
    return left;
}

// A short read near the end still returns S_OK with fewer bytes. After a failure the position does
// not move.
HRESULT PackageInStream::Read(void* data, UInt32 size, UInt32* processedSize) noexcept {
    if (processedSize != nullptr) *processedSize = 0;
    std::uint32_t got = 0;
    const riviru::HResult hr = file_.ReadAt(position_, data, size, got);
    if (hr != riviru::kOk) return hr;
    position_ += got;
    if (processedSize != nullptr) *processedSize = got;
    return S_OK;
}

HRESULT PackageInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) noexcept {
    std::int64_t base = 0;
    switch (seekOrigin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<std::int64_t>(position_);
            break;
        case STREAM_SEEK_END: {
            std::uint64_t size = 0;
            // The size is asked of the file on every seek from the end.
            if (const riviru::HResult hr = file_.Size(size); hr != riviru::kOk) return hr;
            base = static_cast<std::int64_t>(size);
            break;
        }
        default:
            return STG_E_INVALIDFUNCTION;
    }
    // Rejects a target below 0 or above INT64_MAX and leaves the position as it was. For example,
    // position 10 with offset -11 fails, because 10 < 11. Seeking past the end is allowed.
    if ((offset < 0 && base < -offset) || (offset > 0 && base > INT64_MAX - offset)) {
        return HRESULT_WIN32_ERROR_NEGATIVE_SEEK;
    }
    position_ = static_cast<std::uint64_t>(base + offset);
    if (newPosition != nullptr) *newPosition = position_;
    return S_OK;
}

}  // namespace sfx::engine
