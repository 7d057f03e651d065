#include "ReadFileResource.h"

#include <windows.h>

#include "package/PeHeaders.h"
#include "package/ReadLimits.h"

namespace {

// The error the resource function just left; 0 when it left none.
riviru::HResult ResourceError() noexcept {
    return riviru::HResultFromWin32(::GetLastError());
}

}  // namespace

riviru::HResult MapExecutable(const PackageFile& file, PackageView& image) {
    if (const riviru::HResult hr = file.Map(package::kResourceReadLimit, image); hr != riviru::kOk) return hr;
    const std::uint8_t* begin = image.Data();
    const std::size_t mappedSize = image.Size();
    package::PeHeaders headers;
    const package::PeHeaderFault fault = package::PeHeaders::Locate(begin, mappedSize, headers);
    // Not an executable: no resources to look for.
    if (fault == package::PeHeaderFault::NoMzSignature) return riviru::kResourceDataNotFound;
    // The resource functions follow the header offsets of the file: they
    // must not lead past the mapped bytes.
    if (fault != package::PeHeaderFault::None) return riviru::kInvalidData;
    return riviru::kOk;
}

FileResourceBytes ReadFileResource(const PackageView& image, const std::wstring& name) {
    const std::uint8_t* begin = image.Data();
    const std::size_t mappedSize = image.Size();
    // The lowest bit marks the address as a file mapped as data, which the
    // resource functions then read with file offsets instead of image RVAs.
    const auto module = reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(begin) | 1);
    ::SetLastError(ERROR_SUCCESS);
    const HRSRC found = ::FindResourceW(module, name.c_str(), RT_RCDATA);
    if (found == nullptr) return {ResourceError(), {}};
    ::SetLastError(ERROR_SUCCESS);
    const HGLOBAL loaded = ::LoadResource(module, found);
    if (loaded == nullptr) return {ResourceError(), {}};
    ::SetLastError(ERROR_SUCCESS);
    const auto* data = static_cast<const std::uint8_t*>(::LockResource(loaded));
    if (data == nullptr) return {ResourceError(), {}};
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::SizeofResource(module, found);
    if (length == 0) return {ResourceError(), {}};

    // The directory comes from the file: never copy past the mapped bytes.
    const std::uint8_t* end = begin + mappedSize;
    if (data < begin || data > end || length > static_cast<std::size_t>(end - data)) {
        return {riviru::kInvalidData, {}};
    }
    return {riviru::kOk, std::vector<std::uint8_t>(data, data + length)};
}

FileResourceBytes ReadFileResource(const PackageFile& file, const std::wstring& name) {
    PackageView image;
    if (const riviru::HResult hr = MapExecutable(file, image); hr != riviru::kOk) return {hr, {}};
    return ReadFileResource(image, name);
}

FileResourceBytes ReadFileResource(const std::wstring& path, const std::wstring& name) {
    PackageFile file;
    if (const riviru::HResult hr = file.Open(path); hr != riviru::kOk) return {hr, {}};
    return ReadFileResource(file, name);
}
