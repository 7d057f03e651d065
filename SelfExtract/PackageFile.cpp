/*
 * Wraps the one read-only handle to the package: Open retries only sharing violations, Size and
 * Map ask the handle for the current length, and ReadAt reads at explicit offsets. Map is clamped
 * to the caller's limit.
 */
#include "PackageFile.h"

#include "riviru/errors/win/LastError.h"

namespace {

constexpr DWORD kRetryDelayMs = 250;

}  // namespace

riviru::HResult PackageFile::Open(const std::wstring& path, int attempts) {
    path_ = path;
    // At least one try is made even for attempts of 1 or less; with 5 attempts the loop sleeps 4
    // times, 1000 ms in all.
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1) ::Sleep(kRetryDelayMs);
        file_.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file_) return riviru::kOk;
        const riviru::HResult hr = riviru::LastErrorHResult();
        if (hr != riviru::kSharingViolation || attempt >= attempts) return hr;
    }
}

riviru::HResult PackageFile::Size(std::uint64_t& size) const noexcept {
    LARGE_INTEGER value{};
    if (!::GetFileSizeEx(file_.get(), &value)) return riviru::LastErrorHResult();
    size = static_cast<std::uint64_t>(value.QuadPart);
    return riviru::kOk;
}

riviru::HResult PackageFile::Map(std::uint64_t limit, PackageView& view) const {
    view = PackageView();
    std::uint64_t size = 0;
    if (const riviru::HResult hr = Size(size); hr != riviru::kOk) return hr;
    const std::uint64_t mapped = size < limit ? size : limit;
    // A limit of 0 also gives this error, because mapped is then 0.
    if (mapped == 0) return riviru::HResultFromWin32(ERROR_FILE_INVALID);
    // The mapping covers the whole file (sizes 0, 0); only the view is cut down to mapped bytes.
    view.mapping_.reset(::CreateFileMappingW(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!view.mapping_) return riviru::LastErrorHResult();
    view.view_.reset(::MapViewOfFile(view.mapping_.get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(mapped)));
    if (!view.view_) return riviru::LastErrorHResult();
    view.size_ = static_cast<std::size_t>(mapped);
    return riviru::kOk;
}

riviru::HResult PackageFile::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size,
                                    std::uint32_t& got) const noexcept {
    got = 0;
    OVERLAPPED position{};
    // The 64-bit offset is split into two 32-bit halves: 0x100000010 gives OffsetHigh 1 and Offset
    // 0x10.
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!::ReadFile(file_.get(), buffer, size, &read, &position)) {
        // Reading at or past the end counts as success with got 0, which callers must treat as the
        // end.
        if (::GetLastError() == ERROR_HANDLE_EOF) return riviru::kOk;
        return riviru::LastErrorHResult();
    }
    got = read;
    return riviru::kOk;
}
