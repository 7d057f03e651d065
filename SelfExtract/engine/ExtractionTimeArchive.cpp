#include "engine/ExtractionTimeArchive.h"

#include <atomic>
#include <utility>

#include "7zip/PropID.h"

namespace sfx::engine {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;

thread_local std::uint64_t lastHandedOutTime = 0;
thread_local ScopedExtractionHooks* currentHooks = nullptr;

// The 7z format's own factory, the same for every registry.
Func_CreateInArchive original7zFactory = nullptr;

// The COM interfaces have no virtual destructor by design; the object deletes
// itself in Release, through its own (virtual) destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Forwards everything to the wrapped handler but the entries' last-write time.
// Other interfaces the engine asks the handler for (the tail permission of an
// archive behind a stub, raw properties, sub-streams) are the wrapped
// handler's own: their calls never concern the entries' times.
class ExtractionTimeArchive final : public IInArchive {
public:
    // Takes a reference to the handler that does the work.
    explicit ExtractionTimeArchive(IInArchive* wrapped) noexcept : inner(wrapped) {}
    ExtractionTimeArchive(const ExtractionTimeArchive&) = delete;
    ExtractionTimeArchive& operator=(const ExtractionTimeArchive&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
        if (out == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IInArchive) {
            *out = static_cast<IInArchive*>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++referenceCount; }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        const ULONG left = --referenceCount;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Open(IInStream* stream, const UInt64* maxCheckStartPosition,
                                   IArchiveOpenCallback* openCallback) noexcept override {
        IInStream* const replacement = currentHooks != nullptr ? currentHooks->ArchiveStream() : nullptr;
        if (replacement == nullptr || stream == nullptr)
            return inner->Open(stream, maxCheckStartPosition, openCallback);
        // The same file through the run's own handle, from where the engine
        // placed its stream.
        UInt64 position = 0;
        HRESULT hr = stream->Seek(0, STREAM_SEEK_CUR, &position);
        if (hr == S_OK) hr = replacement->Seek(static_cast<Int64>(position), STREAM_SEEK_SET, nullptr);
        if (hr != S_OK) return hr;
        return inner->Open(replacement, maxCheckStartPosition, openCallback);
    }
    HRESULT STDMETHODCALLTYPE Close() noexcept override { return inner->Close(); }
    HRESULT STDMETHODCALLTYPE GetNumberOfItems(UInt32* numItems) noexcept override {
        return inner->GetNumberOfItems(numItems);
    }
    HRESULT STDMETHODCALLTYPE GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) noexcept override {
        if (propID != kpidMTime || value == nullptr) return inner->GetProperty(index, propID, value);
        const std::uint64_t now = CurrentTimeInWholeSeconds();
        lastHandedOutTime = now;
        value->vt = VT_FILETIME;
        value->wReserved1 = 0;  // the engine reads a time's precision from here; 0: the default
        value->filetime.dwLowDateTime = static_cast<DWORD>(now);
        value->filetime.dwHighDateTime = static_cast<DWORD>(now >> 32);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                                      IArchiveExtractCallback* extractCallback) noexcept override {
        if (currentHooks == nullptr || testMode != 0 || extractCallback == nullptr) {
            return inner->Extract(indices, numItems, testMode, extractCallback);
        }
        try {
            const std::uint64_t declared = DeclaredUnpackSize(*inner, indices, numItems);
            const CMyComPtr<IArchiveExtractCallback> guarded(
                new GuardedExtractCallback(extractCallback, inner, declared, currentHooks->Check()));
            return inner->Extract(indices, numItems, testMode, guarded);
        } catch (...) {
            return E_OUTOFMEMORY;  // the engine's allocations throw only when memory runs out
        }
    }
    HRESULT STDMETHODCALLTYPE GetArchiveProperty(PROPID propID, PROPVARIANT* value) noexcept override {
        return inner->GetArchiveProperty(propID, value);
    }
    HRESULT STDMETHODCALLTYPE GetNumberOfProperties(UInt32* numProps) noexcept override {
        return inner->GetNumberOfProperties(numProps);
    }
    HRESULT STDMETHODCALLTYPE GetPropertyInfo(UInt32 index, BSTR* name, PROPID* propID,
                                              VARTYPE* varType) noexcept override {
        return inner->GetPropertyInfo(index, name, propID, varType);
    }
    HRESULT STDMETHODCALLTYPE GetNumberOfArchiveProperties(UInt32* numProps) noexcept override {
        return inner->GetNumberOfArchiveProperties(numProps);
    }
    HRESULT STDMETHODCALLTYPE GetArchivePropertyInfo(UInt32 index, BSTR* name, PROPID* propID,
                                                     VARTYPE* varType) noexcept override {
        return inner->GetArchivePropertyInfo(index, name, propID, varType);
    }

private:
    virtual ~ExtractionTimeArchive() = default;

    CMyComPtr<IInArchive> inner;
    std::atomic<ULONG> referenceCount{0};
};

#pragma GCC diagnostic pop

// The factory the registry calls: the handler it returns carries no reference
// yet, as the engine's own factories return theirs. The registry turns an
// exception (the engine's out-of-memory one) into E_OUTOFMEMORY.
IInArchive* CreateExtractionTimeArchive() {
    // Held here until ours holds it, so that a failed allocation frees it.
    const CMyComPtr<IInArchive> wrapped(original7zFactory());
    if (!wrapped) return nullptr;
    return new ExtractionTimeArchive(wrapped);
}

}  // namespace

void StampEntriesWithExtractionTime(CCodecs& codecs) noexcept {
    const int index = Find7zFormat(codecs);
    if (index < 0) return;
    CArcInfoEx& format = codecs.Formats[static_cast<unsigned>(index)];
    if (format.CreateInArchive == &CreateExtractionTimeArchive) return;
    original7zFactory = format.CreateInArchive;
    format.CreateInArchive = &CreateExtractionTimeArchive;
}

std::uint64_t CurrentTimeInWholeSeconds() noexcept {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return ticks - ticks % kTicksPerSecond;
}

std::uint64_t LastHandedOutEntryTime() noexcept {
    return lastHandedOutTime;
}

ScopedExtractionHooks::ScopedExtractionHooks(IInStream* archiveStream, EntryCheck check) noexcept
    : archiveStream_(archiveStream), check_(std::move(check)), previous_(currentHooks) {
    currentHooks = this;
}

ScopedExtractionHooks::~ScopedExtractionHooks() {
    currentHooks = previous_;
}

}  // namespace sfx::engine
