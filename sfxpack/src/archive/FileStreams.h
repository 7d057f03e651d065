// The engine's stream interfaces over files of the build machine: reading a
// window of a file (the archive inside a package, or a file being packed) and
// writing a new archive. I/O errors come back as HRESULTs, as the engine
// expects; the message of the last one is kept for the caller's error.
#pragma once
#include "archive/EngineHeaders.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace sfxpack {

// Opens a file for reading or writing by its (possibly non-ASCII) path.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// The engine's interfaces have no virtual destructor by design; each object
// deletes itself in Release through its own class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The bytes [offset, offset + size) of a file, seekable; positions count from
// the window's start, so the engine sees the window as the whole file.
Z7_CLASS_IMP_COM_2(FileWindowInStream, IInStream, IStreamGetSize)
Z7_IFACE_COM7_IMP(ISequentialInStream)

public:
// file is owned from here on (closed by the destructor).
FileWindowInStream(std::FILE* file, std::uint64_t offset, std::uint64_t size) noexcept
    : file_(file), offset_(offset), size_(size) {}
~FileWindowInStream();

private:
std::FILE* file_;
std::uint64_t offset_;
std::uint64_t size_;
std::uint64_t position_ = 0;
std::uint64_t filePosition_ = UINT64_MAX;  // where the C stream stands, to skip needless seeks
};

// A new file, written through the engine; Close() reports a failed flush.
Z7_CLASS_IMP_COM_1(FileOutStream, IOutStream)
Z7_IFACE_COM7_IMP(ISequentialOutStream)

public:
explicit FileOutStream(std::FILE* file) noexcept : file_(file) {}
~FileOutStream();
// false when a write or the final flush failed.
bool Close() noexcept;

private:
std::FILE* file_;
bool failed_ = false;
}
;

#pragma GCC diagnostic pop

}  // namespace sfxpack
