/*
 * Holds one open Windows file handle together with the path, open mode and share mode it was
 * opened with, and closes that handle on destruction.
 */
#include "riviru/io/win/CurrentFile.h"

#include <windows.h>

#include <utility>

namespace riviru {

CurrentFile::CurrentFile(void* fileHandle, boost::filesystem::path filePath, FileOpenMode openMode,
                         FileShareMode shareMode) noexcept
    : handle(fileHandle), path(std::move(filePath)), mode(openMode), share(shareMode) {}

CurrentFile::~CurrentFile() {
    if (handle != InvalidFileHandle() && handle != nullptr) ::CloseHandle(handle);
    handle = InvalidFileHandle();
}

}  // namespace riviru
