// Reads an RCDATA resource from an executable file on disk (not from a loaded
// image), e.g. the values that the packaging tool stamped into the stub.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "PackageFile.h"
#include "riviru/errors/HResult.h"

struct FileResourceBytes {
    riviru::HResult result = riviru::kOk;
    std::vector<std::uint8_t> bytes;
};

// The bytes of RCDATA resource name of the open file. The first 100 MiB of
// the file are mapped through its handle and used as a data-file module.
// Failures: the system error as an HRESULT, 0x80070714 for a file that does
// not begin with "MZ", 0x8007000D for resource data that lies outside the
// mapped bytes. A resource function that fails without an error code gives
// success with no bytes.
FileResourceBytes ReadFileResource(const PackageFile& file, const std::wstring& name);

// The same for the file at path, opened as PackageFile::Open does.
FileResourceBytes ReadFileResource(const std::wstring& path, const std::wstring& name);
