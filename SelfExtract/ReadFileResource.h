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

// Maps the first package::kResourceReadLimit bytes (100 MiB) of the open
// file through its handle, read-only, for the resource functions to use as a
// data-file module, and checks that the PE headers lie inside the mapped
// bytes. Failures: the system error as an
// HRESULT, 0x80070714 for a file that does not begin with "MZ", 0x8007000D
// for headers that do not fit.
riviru::HResult MapExecutable(const PackageFile& file, PackageView& image);

// The bytes of RCDATA resource name of an image that MapExecutable mapped.
// Failures: the system error as an HRESULT, 0x8007000D for resource data that
// lies outside the mapped bytes. A resource function that fails without an
// error code gives success with no bytes.
FileResourceBytes ReadFileResource(const PackageView& image, const std::wstring& name);

// The same for the open file, mapped with MapExecutable (whose failures it
// gives).
FileResourceBytes ReadFileResource(const PackageFile& file, const std::wstring& name);

// The same for the file at path, opened as PackageFile::Open does.
FileResourceBytes ReadFileResource(const std::wstring& path, const std::wstring& name);
