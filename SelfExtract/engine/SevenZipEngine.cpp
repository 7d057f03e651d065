/*
 * Loads the engine's registry, makes its 7z handler and sums the entries' declared sizes. No
 * function lets an exception out: failures come back as an HRESULT, or, for the sum, as entries
 * left out.
 */
#include "engine/SevenZipEngine.h"

#include "7zip/PropID.h"
#include "sfx/ExtractRules.h"

namespace sfx::engine {

HRESULT LoadCodecs(CodecRegistry& registry) noexcept {
    // Emptied first, so a failed load leaves the registry empty rather than holding an older one.
    registry.Reset();
    try {
        auto* codecs = new CCodecs;
        // The IUnknown reference is taken at once, so an early return or a throw frees codecs; the
        // registry keeps it only on success.
        CMyComPtr<IUnknown> owner(codecs);
        const HRESULT hr = codecs->Load();
        if (FAILED(hr)) return hr;
        if (codecs->Formats.IsEmpty()) return E_NOTIMPL;
        registry.owner_ = owner;
        registry.codecs_ = codecs;
        return S_OK;
    } catch (...) {
        // The engine throws only CNewException (out of memory) while loading.
        return E_OUTOFMEMORY;
    }
}

int Find7zFormat(const CCodecs& codecs) noexcept {
    FOR_VECTOR(i, codecs.Formats) {
        if (codecs.Formats[i].Is_7z()) return static_cast<int>(i);
    }
    return -1;
}

HRESULT Create7zHandler(const CCodecs& codecs, CMyComPtr<IInArchive>& archive) noexcept {
    // Released first, so archive is null whenever no handler is made.
    archive.Release();
    const int index = Find7zFormat(codecs);
    if (index < 0) return E_NOTIMPL;
    try {
        return codecs.CreateInArchive(static_cast<unsigned>(index), archive);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

std::uint64_t DeclaredUnpackSize(IInArchive& archive, const UInt32* indices, UInt32 numItems) noexcept {
    UInt32 count = numItems;
    // With null indices the count comes from the archive; if that query fails, the sum is 0.
    if (indices == nullptr && archive.GetNumberOfItems(&count) != S_OK) return 0;
    std::uint64_t sum = 0;
    for (UInt32 i = 0; i < count; ++i) {
        PROPVARIANT size{};
        size.vt = VT_EMPTY;
        if (archive.GetProperty(indices != nullptr ? indices[i] : i, kpidSize, &size) != S_OK) continue;
        // Only VT_UI8 and VT_UI4 sizes are added; an entry whose size query fails or has another
        // type adds nothing.
        if (size.vt == VT_UI8) sum = sfx::AddSaturating(sum, size.uhVal.QuadPart);
        if (size.vt == VT_UI4) sum = sfx::AddSaturating(sum, size.ulVal);
    }
    return sum;
}

}  // namespace sfx::engine
