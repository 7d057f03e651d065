// HandleOutStream: the engine's output stream over a file this run created
// or opened relative to a held folder. It owns the handle; the file is
// closed when the last reference goes.
#pragma once
#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include <atomic>
#include <utility>

#include "7zip/IStream.h"
#include "riviru/win/UniqueResource.h"

namespace sfx::engine {

// The COM interfaces have no virtual destructor by design; the object deletes
// itself in Release, through its own (virtual) destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class HandleOutStream final : public ISequentialOutStream {
public:
    explicit HandleOutStream(riviru::win::unique_handle file) noexcept : file_(std::move(file)) {}
    HandleOutStream(const HandleOutStream&) = delete;
    HandleOutStream& operator=(const HandleOutStream&) = delete;

    HANDLE Handle() const noexcept { return file_.get(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++referenceCount_; }
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    // Writes all of data; a failure (a full disk, say) is the system's error
    // as an HRESULT, with processedSize telling how much was written.
    HRESULT STDMETHODCALLTYPE Write(const void* data, UInt32 size, UInt32* processedSize) noexcept override;

private:
    virtual ~HandleOutStream() = default;

    riviru::win::unique_handle file_;
    std::atomic<ULONG> referenceCount_{0};
};

#pragma GCC diagnostic pop

}  // namespace sfx::engine
