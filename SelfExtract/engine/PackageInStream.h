// PackageInStream: the engine's input stream over the run's held package
// handle (PackageFile). Reads are positioned reads on the handle, so the
// stream keeps its own position and never disturbs other readers of the same
// handle.
#pragma once
#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include <atomic>
#include <cstdint>

#include "7zip/IStream.h"
#include "PackageFile.h"

namespace sfx::engine {

// The COM interfaces have no virtual destructor by design; the object deletes
// itself in Release, through its own (virtual) destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class PackageInStream final : public IInStream {
public:
    // The file must outlive every reference to the stream.
    explicit PackageInStream(const PackageFile& file) noexcept : file_(file) {}
    PackageInStream(const PackageInStream&) = delete;
    PackageInStream& operator=(const PackageInStream&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++referenceCount_; }
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    HRESULT STDMETHODCALLTYPE Read(void* data, UInt32 size, UInt32* processedSize) noexcept override;
    HRESULT STDMETHODCALLTYPE Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition) noexcept override;

private:
    virtual ~PackageInStream() = default;

    const PackageFile& file_;
    std::uint64_t position_ = 0;
    std::atomic<ULONG> referenceCount_{0};
};

#pragma GCC diagnostic pop

}  // namespace sfx::engine
