/*
 * Implements a Windows file device on raw handles. open checks the requested mode with
 * DecideFileOpen, maps it to CreateFileW access, sharing and disposition, and stores the handle in
 * a shared CurrentFile record. seek and flush work on that record's handle. Every failure throws
 * through MakeFileException, carrying the file's path, mode, share, handle value and the failing
 * API name. Closing only drops this device's share of the record, and the handle closes when the
 * last holder releases it.
 */
#include "riviru/io/win/FileDeviceBase.h"

#include <windows.h>

#include <boost/exception/errinfo_api_function.hpp>
#include <boost/iostreams/positioning.hpp>

#include "riviru/io/FileRules.h"
#include "riviru/win/UniqueResource.h"

namespace riviru {

namespace {

// Maps the disposition chosen by DecideFileOpen to CreateFileW's. OpenExisting, and any value
// outside the enum, falls through to OPEN_EXISTING.
DWORD CreationDisposition(FileDisposition disposition) noexcept {
    switch (disposition) {
        case FileDisposition::CreateAlways:
            return CREATE_ALWAYS;
        case FileDisposition::OpenAlways:
            return OPEN_ALWAYS;
        case FileDisposition::OpenExisting:
            break;
    }
    return OPEN_EXISTING;
}

}  // namespace

template <class Ch>
FileDeviceBase<Ch>::~FileDeviceBase() = default;

template <class Ch>
void FileDeviceBase<Ch>::open(const boost::filesystem::path& path, FileOpenMode mode, FileShareMode share) {
    // Any file already held is released first, so a refused or failed open leaves the device
    // closed rather than still on the old file.
    close();
    const FileOpenDecision decision = DecideFileOpen(mode);
    if (decision.refusal) {
        throw MakeFileException(decision.refusal, std::make_error_code(std::errc::invalid_argument),
                                FileOp::Open, path, mode, share);
    }
    DWORD access = 0;
    if (HasFlag(mode, FileOpenMode::In)) access |= GENERIC_READ;
    if (HasFlag(mode, FileOpenMode::Out)) access |= GENERIC_WRITE;
    // The share mode is used directly as FILE_SHARE_* bits. Any bits beyond read, write and delete
    // are dropped.
    const DWORD sharing =
        static_cast<DWORD>(share) & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);

    win::unique_file handle(::CreateFileW(path.c_str(), access, sharing, nullptr,
                                          CreationDisposition(decision.disposition), FILE_ATTRIBUTE_NORMAL,
                                          nullptr));
    if (!handle) {
        // The error is read at once, before building the exception can run other calls that
        // overwrite it.
        const DWORD error = ::GetLastError();
        throw MakeFileException("Could not open file",
                                std::error_code(static_cast<int>(error), std::system_category()),
                                FileOp::Open, path, mode, share)
            << boost::errinfo_api_function("CreateFile");
    }
    // The record exists before it takes the handle, so no allocation failure can leak it.
    auto record = std::make_shared<CurrentFile>(InvalidFileHandle(), path, mode, share);
    record->handle = handle.release();
    file_ = std::move(record);

    if (HasFlag(mode, FileOpenMode::Ate)) {
        try {
            seek(0, std::ios_base::end);
        } catch (...) {
            // With Ate, a failed seek to the end closes the file again, so open never returns or
            // throws with the device half-opened.
            close();
            throw;
        }
    }
}

template <class Ch>
void FileDeviceBase<Ch>::close() {
    file_.reset();
}

template <class Ch>
std::streampos FileDeviceBase<Ch>::seek(std::int64_t offset, std::ios_base::seekdir way) {
    DWORD method = FILE_BEGIN;
    if (way == std::ios_base::cur) {
        method = FILE_CURRENT;
    } else if (way == std::ios_base::end) {
        method = FILE_END;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    // position receives the new absolute offset from the start of the file, whichever way was
    // used. On a closed device handle() is InvalidFileHandle, so the call fails and throws.
    if (!::SetFilePointerEx(handle(), distance, &position, method)) {
        FailWithLastError("Could not seek in file", FileOp::Seek, "SetFilePointerEx");
    }
    return boost::iostreams::offset_to_position(position.QuadPart);
}

template <class Ch>
bool FileDeviceBase<Ch>::flush() {
    if (!::FlushFileBuffers(handle()))
        FailWithLastError("Could not flush file", FileOp::Flush, "FlushFileBuffers");
    return true;
}

template <class Ch>
void* FileDeviceBase<Ch>::handle() const noexcept {
    // A closed device yields InvalidFileHandle, so Windows calls made through it fail and are
    // reported rather than acting on a stale handle.
    return file_ ? file_->handle : InvalidFileHandle();
}

template <class Ch>
void FileDeviceBase<Ch>::Fail(const std::string& message, const std::error_code& code, FileOp op,
                              const char* function) const {
    // Fail also works on a closed device: the exception then carries an empty path and None for
    // mode and share.
    const CurrentFile* current = file_.get();
    auto error = MakeFileException(message, code, op, current ? current->path : boost::filesystem::path(),
                                   current ? current->mode : FileOpenMode::None,
                                   current ? current->share : FileShareMode::None);
    // The handle's value is attached as an integer, InvalidFileHandle's value when no file is
    // open.
    error << tag_errinfo_handle(reinterpret_cast<std::uintptr_t>(handle()));
    if (function) error << boost::errinfo_api_function(function);
    throw error;
}

template <class Ch>
void FileDeviceBase<Ch>::FailWithLastError(const std::string& message, FileOp op,
                                           const char* function) const {
    // The last error is read before anything else runs, so the error code belongs to the Windows
    // call that just failed.
    const DWORD error = ::GetLastError();
    Fail(message, std::error_code(static_cast<int>(error), std::system_category()), op, function);
}

// Only the char device is instantiated, so these members have definitions for no other character
// type.
template class FileDeviceBase<char>;

}  // namespace riviru
