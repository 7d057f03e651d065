// The package (or the archive that /e names), opened once at the start of a
// run and held until its end. Everything the run reads from the file comes
// through this one handle: the configuration block, the size check, the
// stamped resources and the data trailer, and the archive itself. The handle
// shares reading only, so while it is held the file can be neither written,
// renamed, replaced nor deleted, and every read sees the file the checks saw.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "riviru/errors/HResult.h"
#include "riviru/win/UniqueResource.h"

// The first bytes of a file mapped read-only through its handle.
class PackageView {
public:
    const std::uint8_t* Data() const noexcept { return static_cast<const std::uint8_t*>(view_.get()); }
    std::size_t Size() const noexcept { return size_; }

private:
    friend class PackageFile;
    riviru::win::unique_handle mapping_;
    riviru::win::unique_view view_;
    std::size_t size_ = 0;
};

class PackageFile {
public:
    PackageFile() = default;

    static constexpr int kOpenAttempts = 5;

    // Opens path for reading, sharing reading only. The packaging tool or a
    // virus scanner may still hold the file for a moment: a sharing violation
    // is tried again (attempts in all, the first at once, 250 ms before each
    // of the others). Returns the system error as an HRESULT.
    riviru::HResult Open(const std::wstring& path, int attempts = kOpenAttempts);

    bool IsOpen() const noexcept { return static_cast<bool>(file_); }
    HANDLE Handle() const noexcept { return file_.get(); }
    const std::wstring& Path() const noexcept { return path_; }

    // The file's whole size, through the handle.
    riviru::HResult Size(std::uint64_t& size) const noexcept;

    // Maps the first min(limit, file size) bytes; an empty file cannot be
    // mapped (0x800703EE, as the system says).
    riviru::HResult Map(std::uint64_t limit, PackageView& view) const;

    // Reads up to size bytes at offset without moving a shared file pointer,
    // so that any thread may read; got receives the count (0 at the end).
    riviru::HResult ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size,
                           std::uint32_t& got) const noexcept;

    // Once the package digest has proven the bytes from start (the image's
    // end) to end, the stamped values are read from image (the loaded program, which
    // the system checked) rather than from the file's own stub part, and
    // nothing past end is read for them.
    void SetProven(HMODULE image, std::uint64_t start, std::uint64_t end) noexcept {
        provenImage_ = image;
        provenStart_ = start;
        provenEnd_ = end;
    }
    HMODULE ProvenImage() const noexcept { return provenImage_; }
    std::uint64_t ProvenStart() const noexcept { return provenStart_; }
    std::uint64_t ProvenEnd() const noexcept { return provenEnd_; }

private:
    riviru::win::unique_file file_;
    std::wstring path_;
    HMODULE provenImage_ = nullptr;
    std::uint64_t provenStart_ = 0;
    std::uint64_t provenEnd_ = 0;
};
