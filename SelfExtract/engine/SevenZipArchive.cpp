/*
 * Carries one archive through loading the registry, making the 7z handler, opening it and
 * extracting every entry. Open and ExtractAll dereference handler_, so Create must have succeeded
 * first; open_ tells the destructor whether Close is owed.
 */
#include "engine/SevenZipArchive.h"

#include <new>
#include <vector>

namespace sfx::engine {

SevenZipArchive::~SevenZipArchive() {
    if (open_) handler_->Close();
}

HRESULT SevenZipArchive::Create() noexcept {
    const HRESULT hr = LoadCodecs(codecs_);
    if (FAILED(hr)) return hr;
    return Create7zHandler(*codecs_.get(), handler_);
}

HRESULT SevenZipArchive::Open(IInStream* stream, UInt64 searchLimit,
                              IArchiveOpenCallback* openCallback) noexcept {
    const HRESULT hr = handler_->Open(stream, &searchLimit, openCallback);
    // Only S_OK counts as open: S_FALSE (no archive found) or a failure leaves open_ false, so the
    // destructor skips Close.
    open_ = hr == S_OK;
    return hr;
}

HRESULT SevenZipArchive::ExtractAll(IArchiveExtractCallback* callback) noexcept {
    UInt32 count = 0;
    const HRESULT hr = handler_->GetNumberOfItems(&count);
    if (hr != S_OK) return hr;
    if (count == 0) return callback->SetTotal(0);
    try {
        // Indices 0 to count-1 name every entry in the archive's order.
        std::vector<UInt32> indices(count);
        for (UInt32 i = 0; i < count; ++i) indices[i] = i;
        return handler_->Extract(indices.data(), count, 0, callback);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace sfx::engine
