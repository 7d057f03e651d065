#include "ReadConfigBlock.h"

#include "sfx/ConfigBlock.h"

riviru::HResult ReadConfigBlock(const PackageFile& package, std::wstring& text,
                                std::uint64_t& archiveOffset) {
    std::uint64_t startMarkerOffset = 0;
    return ReadConfigBlock(package, text, archiveOffset, startMarkerOffset);
}

riviru::HResult ReadConfigBlock(const PackageFile& package, std::wstring& text, std::uint64_t& archiveOffset,
                                std::uint64_t& startMarkerOffset) {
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
    const riviru::HResult hr = sfx::ReadConfigBlockFromMemory(view.Data(), scanned, text);
    if (hr == riviru::kOk) {
        if (const auto location = sfx::FindConfigBlock(view.Data(), scanned)) {
            archiveOffset = location->EndOffset();
            startMarkerOffset = location->StartMarkerOffset();
        }
    }
    return hr;
}

riviru::HResult ReadConfigBlock(const std::wstring& path, std::wstring& text) {
    text.clear();
    PackageFile package;
    if (const riviru::HResult hr = package.Open(path, 1); hr != riviru::kOk) return hr;
    std::uint64_t archiveOffset = 0;
    return ReadConfigBlock(package, text, archiveOffset);
}
