// GuardedExtractCallback: stands between an archive handler and the engine's
// extraction callback. Before the engine creates an entry (its GetStream),
// the entry is put to a check of the caller's, so that a refused entry is
// refused before anything of it exists on disk. The total the handler reports
// for the free-space check is raised to the entries' declared sizes summed
// without wrap-around, so that sizes crafted to overflow a 64-bit sum cannot
// make a huge extraction look small. Everything else goes to the engine's
// callback unchanged.
#pragma once
#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "7zip/Archive/IArchive.h"

namespace sfx::engine {

// The caller's check of an entry: its name as the archive stores it and
// whether it is a folder; anything but S_OK stops the extraction with it.
using EntryCheck = std::function<HRESULT(const std::wstring& entry, bool isFolder)>;

// The declared unpacked sizes of the entries (all of them when indices is
// null), summed without wrap-around: UINT64_MAX when the sum overflows.
std::uint64_t DeclaredUnpackSize(IInArchive& archive, const UInt32* indices, UInt32 numItems) noexcept;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class GuardedExtractCallback final : public IArchiveExtractCallback {
public:
    // Takes references to both; check may be empty (no entry is checked).
    GuardedExtractCallback(IArchiveExtractCallback* inner, IInArchive* archive, std::uint64_t declaredTotal,
                           EntryCheck check) noexcept;
    GuardedExtractCallback(const GuardedExtractCallback&) = delete;
    GuardedExtractCallback& operator=(const GuardedExtractCallback&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++referenceCount_; }
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    HRESULT STDMETHODCALLTYPE SetTotal(UInt64 total) noexcept override;
    HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64* completeValue) noexcept override;
    HRESULT STDMETHODCALLTYPE GetStream(UInt32 index, ISequentialOutStream** outStream,
                                        Int32 askExtractMode) noexcept override;
    HRESULT STDMETHODCALLTYPE PrepareOperation(Int32 askExtractMode) noexcept override;
    HRESULT STDMETHODCALLTYPE SetOperationResult(Int32 opRes) noexcept override;

private:
    virtual ~GuardedExtractCallback() = default;

    CMyComPtr<IArchiveExtractCallback> inner_;
    CMyComPtr<IInArchive> archive_;
    std::uint64_t declaredTotal_;
    EntryCheck check_;
    std::atomic<ULONG> referenceCount_{0};
};

#pragma GCC diagnostic pop

}  // namespace sfx::engine
