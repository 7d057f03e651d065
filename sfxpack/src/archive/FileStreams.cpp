/*
 * Adapts C stdio streams to the engine's stream interfaces. FileWindowInStream keeps its own
 * position within the window and seeks the FILE only when a cached file position disagrees, so a
 * run of reads costs one seek. FileOutStream flushes, then works out each seek from the real file
 * position and end. Both use NewPosition for the three seek origins and turn errno into an
 * HRESULT, with E_FAIL when errno is unset. Each owns its FILE and closes it on destruction unless
 * Close has already done so.
 */
#include "archive/FileStreams.h"

#include <cerrno>

namespace sfxpack {

namespace {

// Positions above INT64_MAX would turn negative in the signed offset that the seek functions take.
bool SeekTo(std::FILE* file, std::uint64_t position) noexcept {
    if (position > static_cast<std::uint64_t>(INT64_MAX)) return false;
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(position), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
}

// Callers clear errno before the call they report on, so a zero errno means the failure set none.
HRESULT LastIoError() noexcept {
    return errno != 0 ? HRESULT_FROM_WIN32(static_cast<DWORD>(errno)) : E_FAIL;
}

// The new position of a seek from base by offset, or E_INVALIDARG / the
// engine's negative-seek error.
HRESULT NewPosition(std::uint64_t current, std::uint64_t end, Int64 offset, UInt32 origin,
                    std::uint64_t& result) noexcept {
    std::uint64_t base = 0;
    switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = current;
            break;
        case STREAM_SEEK_END:
            base = end;
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    // The sum -(offset+1)+1 avoids negating INT64_MIN. With base 10, an offset of -10 gives 10,
    // which is not below the base, so the result is 0; an offset of -11 gives 11 and the seek is
    // refused.
    if (offset < 0 && base < static_cast<std::uint64_t>(-(offset + 1)) + 1)
        return HRESULT_WIN32_ERROR_NEGATIVE_SEEK;
    // A positive offset may reach past end; that is allowed, and Read past the end returns no
    // bytes.
    result = base + static_cast<std::uint64_t>(offset);
    return S_OK;
}

}  // namespace

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    // Widens the mode byte by byte, which holds for the ASCII modes such as "rb".
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

FileWindowInStream::~FileWindowInStream() {
    if (file_ != nullptr) std::fclose(file_);
}

Z7_COM7F_IMF(FileWindowInStream::Read(void* data, UInt32 size, UInt32* processedSize)) {
    if (processedSize != nullptr) *processedSize = 0;
    // A read at or past the window's end, or of zero bytes, succeeds with 0 processed.
    if (position_ >= size_ || size == 0) return S_OK;
    const std::uint64_t left = size_ - position_;
    // Clamps the request to the window: with size_ 100 and position_ 90, a request for 64 bytes
    // reads 10.
    if (size > left) size = static_cast<UInt32>(left);
    // filePosition_ starts at UINT64_MAX, so the first read always seeks; later reads seek only
    // after a Seek has moved position_.
    if (filePosition_ != offset_ + position_) {
        if (!SeekTo(file_, offset_ + position_)) return LastIoError();
        filePosition_ = offset_ + position_;
    }
    errno = 0;
    const std::size_t got = std::fread(data, 1, size, file_);
    // A short read without a stream error, such as a file shorter than its window, succeeds with
    // fewer bytes.
    if (got < size && std::ferror(file_) != 0) {
        // After an error the stream's position is unknown, so the next read is forced to seek.
        filePosition_ = UINT64_MAX;
        return LastIoError();
    }
    position_ += got;
    filePosition_ += got;
    if (processedSize != nullptr) *processedSize = static_cast<UInt32>(got);
    return S_OK;
}

Z7_COM7F_IMF(FileWindowInStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)) {
    std::uint64_t target = 0;
    // Seek touches only position_, and the file is moved lazily by the next Read.
    RINOK(NewPosition(position_, size_, offset, seekOrigin, target))
    position_ = target;
    if (newPosition != nullptr) *newPosition = position_;
    return S_OK;
}

Z7_COM7F_IMF(FileWindowInStream::GetSize(UInt64* size)) {
    *size = size_;
    return S_OK;
}

FileOutStream::~FileOutStream() {
    if (file_ != nullptr) std::fclose(file_);
}

bool FileOutStream::Close() noexcept {
    // A second Close reports the state the first one recorded.
    if (file_ == nullptr) return !failed_;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

Z7_COM7F_IMF(FileOutStream::Write(const void* data, UInt32 size, UInt32* processedSize)) {
    if (processedSize != nullptr) *processedSize = 0;
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
        return LastIoError();
    }
    if (processedSize != nullptr) *processedSize = size;
    return S_OK;
}

Z7_COM7F_IMF(FileOutStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)) {
    errno = 0;
    // Flushing first makes the reported position include buffered writes.
    if (std::fflush(file_) != 0) return LastIoError();
#ifdef _WIN32
    const std::int64_t current = _ftelli64(file_);
    // The end is found by seeking to it; SeekTo below then moves the stream to the target.
    _fseeki64(file_, 0, SEEK_END);
    const std::int64_t end = _ftelli64(file_);
#else
    const std::int64_t current = ftello(file_);
    fseeko(file_, 0, SEEK_END);
    const std::int64_t end = ftello(file_);
#endif
    if (current < 0 || end < 0) return LastIoError();
    std::uint64_t target = 0;
    RINOK(NewPosition(static_cast<std::uint64_t>(current), static_cast<std::uint64_t>(end), offset,
                      seekOrigin, target))
    if (!SeekTo(file_, target)) return LastIoError();
    if (newPosition != nullptr) *newPosition = target;
    return S_OK;
}

Z7_COM7F_IMF(FileOutStream::SetSize(UInt64 newSize)) {
    // The 7z writer only sets the size it has written (or 0 before the
    // first write); a new file needs nothing.
    (void)newSize;
    return S_OK;
}

}  // namespace sfxpack
