/*
 * Checks that the package file has the size it must have, and turns each failure into the text to
 * show. The file is opened and its size read, then its front is mapped and handed to
 * package::CheckPackageSize. The stamped size resource is given to that check through a callback.
 * An empty result means complete; read failures, wrong sizes and other verdicts each get their own
 * message.
 */
#include "VerifyPackage.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "ReadFileResource.h"
#include "package/ReadLimits.h"
#include "package/SizeCheck.h"
#include "riviru/text/Utf.h"

namespace {

// The code is appended as a signed decimal; for example, 0x80070002 shows as (-2147024894).
std::wstring ReadError(const riviru::IStringResources& strings, riviru::HResult hr) {
    return strings.GetString(L"SfxErrorReadArchive") + L" (" +
           std::to_wstring(static_cast<std::int32_t>(hr)) + L")";
}

std::wstring SizeError(const riviru::IStringResources& strings, std::int64_t expected, std::int64_t actual) {
    // The size text is a translated printf format with two 64-bit numbers.
    const std::wstring format = strings.GetString(L"ErrorSize");
    // 64 characters more than the format leave room for two 64-bit decimals of at most 20
    // characters each, plus the terminator.
    std::vector<wchar_t> buffer(format.size() + 64);
    const int length = std::swprintf(buffer.data(), buffer.size(), format.c_str(),
                                     static_cast<long long>(expected), static_cast<long long>(actual));
    const std::wstring sizes =
        length < 0 ? format : std::wstring(buffer.data(), static_cast<std::size_t>(length));
    return strings.GetString(L"SfxErrorBadArchive") + L"\n\n" + sizes;
}

}  // namespace

std::wstring VerifyPackage(const riviru::IStringResources& strings) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // A cut-off path would name another file; an empty one fails to open.
    const std::wstring path = length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
    return VerifyPackageFile(path, strings);
}

std::wstring VerifyPackageFile(const PackageFile& package, const riviru::IStringResources& strings) {
    // The whole 64-bit size: the low 32 bits of a package beyond 4 GiB can be
    // anything down to 0.
    std::uint64_t size = 0;
    if (const riviru::HResult hr = package.Size(size); hr != riviru::kOk) return ReadError(strings, hr);
    PackageView view;
    // Only the first kHeaderReadLimit bytes are mapped; the size check reads its headers from
    // these.
    if (const riviru::HResult hr = package.Map(package::kHeaderReadLimit, view); hr != riviru::kOk)
        return ReadError(strings, hr);
    // The callback gives the size stamped in the resource; a resource that cannot be read gives
    // nullopt, and CheckPackageSize decides what that means.
    const package::SizeCheck check =
        package::CheckPackageSize(view.Data(), view.Size(), size, [&]() -> std::optional<std::uint64_t> {
            const FileResourceBytes stamped =
                ReadFileResource(package, std::wstring(package::kPackageSizeResource));
            if (stamped.result != riviru::kOk) return std::nullopt;
            return package::StampedSizeValue(stamped.bytes.data(), stamped.bytes.size());
        });
    switch (check.verdict) {
        case package::SizeVerdict::Complete:
            // The empty text is what callers take as a complete package.
            return std::wstring();
        case package::SizeVerdict::WrongSize:
            return SizeError(strings, static_cast<std::int64_t>(check.expected),
                             static_cast<std::int64_t>(check.actual));
        default:
            // Verdicts other than these two carry the package library's own byte text, widened
            // here rather than translated.
            return riviru::WidenBytes(package::SizeProblemText(check));
    }
}

std::wstring VerifyPackageFile(const std::wstring& path, const riviru::IStringResources& strings) {
    PackageFile package;
    // An empty path, as VerifyPackage passes for a cut-off module path, fails here and is reported
    // as a read error.
    if (const riviru::HResult hr = package.Open(path, 1); hr != riviru::kOk) return ReadError(strings, hr);
    return VerifyPackageFile(package, strings);
}
