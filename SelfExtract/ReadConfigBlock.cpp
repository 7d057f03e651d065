/*
 * Maps the first kConfigScanLimit bytes of the package, searches them once for the configuration
 * block and returns the decoded text with the offsets of the archive's start and the block's start
 * marker. The shorter overloads drop the marker offset or open the file themselves.
 */
#include "ReadConfigBlock.h"

#include <optional>

#include "sfx/ConfigBlock.h"

riviru::HResult ReadConfigBlock(const PackageFile& package, std::wstring& text,
                                std::uint64_t& archiveOffset) {
    std::uint64_t startMarkerOffset = 0;
    return ReadConfigBlock(package, text, archiveOffset, startMarkerOffset);
}

riviru::HResult ReadConfigBlock(const PackageFile& package, std::wstring& text, std::uint64_t& archiveOffset,
                                std::uint64_t& startMarkerOffset) {
    // The outputs are reset first, so any failure leaves empty text and offsets of 0.
    text.clear();
    archiveOffset = 0;
    startMarkerOffset = 0;
    std::uint64_t size = 0;
    if (const riviru::HResult hr = package.Size(size); hr != riviru::kOk) return hr;
    // An empty file cannot be mapped, and it cannot hold a block either.
    if (size == 0) return riviru::kInvalidData;
    PackageView view;
    if (const riviru::HResult hr = package.Map(sfx::kConfigScanLimit, view); hr != riviru::kOk) return hr;
    const std::size_t scanned = sfx::ConfigScanSize(view.Size());
    // One search of the mapped bytes gives the text and where the block is.
    std::optional<sfx::ConfigBlockLocation> location;
    const riviru::HResult hr = sfx::ReadConfigBlockFromMemory(view.Data(), scanned, text, &location);
    // The offsets are set only when the search succeeded and found a location; a success without
    // one leaves both at 0.
    if (hr == riviru::kOk && location) {
        archiveOffset = location->EndOffset();
        startMarkerOffset = location->StartMarkerOffset();
    }
    return hr;
}

riviru::HResult ReadConfigBlock(const std::wstring& path, std::wstring& text) {
    text.clear();
    PackageFile package;
    // An attempts count of 1 makes a sharing violation fail at once instead of being retried.
    if (const riviru::HResult hr = package.Open(path, 1); hr != riviru::kOk) return hr;
    std::uint64_t archiveOffset = 0;
    return ReadConfigBlock(package, text, archiveOffset);
}
