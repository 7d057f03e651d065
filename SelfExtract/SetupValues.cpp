#include "SetupValues.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <vector>

#include "ReadFileResource.h"
#include "package/DataTrailer.h"
#include "riviru/win/UniqueResource.h"

namespace {

// Whether the file begins with the compound-document signature. The stub's own
// file never does; the read matters because a file that cannot be read ends
// the reading with its error.
riviru::HResult ReadCompoundDocumentSignature(const PackageFile& file, bool& found) {
    static constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                               0xA1, 0xB1, 0x1A, 0xE1};
    std::array<std::uint8_t, 8> head{};
    std::uint32_t got = 0;
    const riviru::HResult hr = file.ReadAt(0, head.data(), static_cast<std::uint32_t>(head.size()), got);
    found = hr == riviru::kOk && got == head.size() && head == kSignature;
    return hr;
}

BOOL CALLBACK KeepStampedName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR context) noexcept {
    try {
        if (IS_INTRESOURCE(name)) return TRUE;
        const std::wstring text(name);
        if (sfx::IsStampedResourceName(text))
            reinterpret_cast<std::vector<std::wstring>*>(context)->push_back(text);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// The names of the stamped resources of a module, in enumeration order.
riviru::HResult StampedResourceNames(HMODULE module, std::vector<std::wstring>& names) {
    if (!::EnumResourceNamesW(module, RT_RCDATA, KeepStampedName, reinterpret_cast<LONG_PTR>(&names))) {
        const DWORD error = ::GetLastError();
        // No RCDATA resources (or no resources at all) means no stamped one.
        if (error != ERROR_RESOURCE_TYPE_NOT_FOUND && error != ERROR_RESOURCE_DATA_NOT_FOUND &&
            error != ERROR_SUCCESS) {
            return riviru::HResultFromWin32(error);
        }
    }
    return riviru::kOk;
}

}  // namespace

// The stamped values of the loaded module, which the digest vouches for.
riviru::HResult ReadLoadedStampedResources(HMODULE module, sfx::SetupValueMap& values) {
    std::vector<std::wstring> names;
    if (const riviru::HResult hr = StampedResourceNames(module, names); hr != riviru::kOk) return hr;
    for (const std::wstring& name : names) {
        ::SetLastError(ERROR_SUCCESS);
        const HRSRC found = ::FindResourceW(module, name.c_str(), RT_RCDATA);
        const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
        const auto* data = static_cast<const std::uint8_t*>(loaded ? ::LockResource(loaded) : nullptr);
        if (data == nullptr) return riviru::HResultFromWin32(::GetLastError());
        values[name] = sfx::StampedResourceValue(data, ::SizeofResource(module, found));
    }
    return values.empty() ? riviru::kNoMoreItems : riviru::kOk;
}

riviru::HResult ReadStampedResources(const PackageFile& file, sfx::SetupValueMap& values) {
    values.clear();
    if (file.ProvenImage() != nullptr) return ReadLoadedStampedResources(file.ProvenImage(), values);
    // Mapped once for the names and all their values.
    PackageView image;
    if (const riviru::HResult hr = MapExecutable(file, image); hr != riviru::kOk) return hr;
    std::vector<std::wstring> names;
    // The lowest bit marks the address as a file mapped as data.
    const auto module = reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(image.Data()) | 1);
    if (const riviru::HResult hr = StampedResourceNames(module, names); hr != riviru::kOk) return hr;
    if (names.empty()) return riviru::kNoMoreItems;
    for (const std::wstring& name : names) {
        const FileResourceBytes resource = ReadFileResource(image, name);
        if (riviru::Failed(resource.result)) return resource.result;
        values[name] = sfx::StampedResourceValue(resource.bytes.data(), resource.bytes.size());
    }
    return values.empty() ? riviru::kNoMoreItems : riviru::kOk;
}

riviru::HResult ReadDataTrailer(const PackageFile& file, sfx::SetupValueMap& values) {
    std::uint64_t size = 0;
    if (const riviru::HResult hr = file.Size(size); hr != riviru::kOk) return hr;
    // In a proven package the window ends with the proven bytes: what
    // follows them (the certificate table) is no part of the digest.
    if (file.ProvenEnd() != 0) size = file.ProvenEnd();
    // A file shorter than the window cannot be read that far back.
    if (size < package::kDataTrailerWindow) return riviru::HResultFromWin32(ERROR_NEGATIVE_SEEK);
    std::vector<std::uint8_t> buffer(package::kDataTrailerWindow);
    std::uint32_t got = 0;
    const riviru::HResult hr = file.ReadAt(size - package::kDataTrailerWindow, buffer.data(),
                                           static_cast<std::uint32_t>(buffer.size()), got);
    if (hr != riviru::kOk) return hr;
    if (got != buffer.size()) return riviru::kHandleEof;  // cut short
    return sfx::ParseDataTrailer(buffer.data(), buffer.size(), values);
}

riviru::HResult ReadSetupValues(const PackageFile& file, sfx::SetupValueMap& values) {
    try {
        bool compoundDocument = false;
        riviru::HResult hr = ReadCompoundDocumentSignature(file, compoundDocument);
        if (hr != riviru::kOk) return hr;
        hr = ReadStampedResources(file, values);
        if (hr == riviru::kNoMoreItems) hr = ReadDataTrailer(file, values);
        if (!riviru::Failed(hr)) {
            for (auto it = values.begin(); it != values.end();) {
                it = it->second.empty() ? values.erase(it) : std::next(it);
            }
        }
        return hr;
    } catch (const std::bad_alloc&) {
        return riviru::HResultFromWin32(ERROR_OUTOFMEMORY);
    } catch (...) {
        return riviru::kFail;
    }
}

namespace {

// Runs read on the file at path, opened as PackageFile::Open does.
template <typename Read>
riviru::HResult ReadFromPath(const std::wstring& path, sfx::SetupValueMap& values, Read read) {
    values.clear();
    PackageFile file;
    if (const riviru::HResult hr = file.Open(path); hr != riviru::kOk) return hr;
    return read(file, values);
}

}  // namespace

riviru::HResult ReadStampedResources(const std::wstring& path, sfx::SetupValueMap& values) {
    return ReadFromPath(path, values, [](const PackageFile& file, sfx::SetupValueMap& read) {
        return ReadStampedResources(file, read);
    });
}

riviru::HResult ReadDataTrailer(const std::wstring& path, sfx::SetupValueMap& values) {
    return ReadFromPath(path, values, [](const PackageFile& file, sfx::SetupValueMap& read) {
        return ReadDataTrailer(file, read);
    });
}

riviru::HResult ReadSetupValues(const std::wstring& path, sfx::SetupValueMap& values) {
    return ReadFromPath(path, values, [](const PackageFile& file, sfx::SetupValueMap& read) {
        return ReadSetupValues(file, read);
    });
}

void WriteSetupValuesFor(const PackageFile& package, const std::wstring& valuesFile) {
    try {
        sfx::SetupValueMap values;
        ReadSetupValues(package, values);  // what was gathered before a failure is still forwarded
        if (auto token = sfx::FileNameToken(package.Path())) values[L"KVRID2"] = std::move(*token);
        const std::string text = sfx::FormatSetupValues(values);
        if (text.empty()) return;
        riviru::win::unique_file file(::CreateFileW(valuesFile.c_str(), GENERIC_WRITE, 0, nullptr,
                                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
        DWORD written = 0;
        ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } catch (...) {
        // Forwarding is optional: the setup starts with fewer values.
    }
}

void WriteSetupValuesFor(const std::wstring& exePath, const std::wstring& valuesFile) {
    try {
        // A file that cannot be opened reads no values; its name's token is
        // still forwarded.
        PackageFile package;
        package.Open(exePath);
        WriteSetupValuesFor(package, valuesFile);
    } catch (...) {
        // As above.
    }
}

void WriteSetupValues(const std::wstring& valuesFile) {
    try {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0) return;
            if (length < path.size()) {
                path.resize(length);
                break;
            }
            path.resize(path.size() * 2);
        }
        WriteSetupValuesFor(path, valuesFile);
    } catch (...) {
        // As above.
    }
}
