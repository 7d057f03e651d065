// SevenZipArchive: the engine's call sequence for one 7z archive, as the
// extraction worker runs it: the registry loaded, the 7z handler made by it,
// opened over an input stream and every entry extracted through the caller's
// callback. Closes the handler when it goes.
#pragma once
#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include "7zip/Archive/IArchive.h"

namespace sfx::engine {

class SevenZipArchive {
public:
    SevenZipArchive() = default;
    SevenZipArchive(const SevenZipArchive&) = delete;
    SevenZipArchive& operator=(const SevenZipArchive&) = delete;
    ~SevenZipArchive();

    // Loads the registry and makes the handler (LoadCodecs, Create7zHandler):
    // S_OK or their failure. Settings (ISetProperties) go to Handler() after
    // this and before Open.
    HRESULT Create() noexcept;

    // The handler; only after Create succeeded.
    IInArchive& Handler() const noexcept { return *handler_; }

    // Opens the handler over stream, which it looks through for the 7z
    // signature from its start as far as searchLimit. openCallback may be
    // null: an archive whose headers are enciphered then cannot be opened
    // (S_FALSE, no archive). The handler's result.
    HRESULT Open(IInStream* stream, UInt64 searchLimit, IArchiveOpenCallback* openCallback) noexcept;

    // Extracts every entry of the opened archive through callback, in the
    // archive's order; for an archive without entries the callback's SetTotal
    // is called with 0 instead, so that its checks still run. The handler's
    // result (or the callback's), E_OUTOFMEMORY.
    HRESULT ExtractAll(IArchiveExtractCallback* callback) noexcept;

private:
    CodecRegistry codecs_;
    CMyComPtr<IInArchive> handler_;
    bool open_ = false;
};

}  // namespace sfx::engine
