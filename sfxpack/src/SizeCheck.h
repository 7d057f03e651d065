// sfxpack's side of the stub's size check (package/SizeCheck.h): reads the
// package's headers and its _KVR_VERIFY as the stub does, and keeps what it
// learnt beyond the stub's verdict for its messages.
// Holds: SizeCheckReport and the functions that make and describe it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "package/SizeCheck.h"

namespace sfxpack {

struct SizeCheckReport : package::SizeCheck {
    std::string stampProblem;  // why _KVR_VERIFY could not be read, in detail
};

// One line: for a passed check what the size was compared with, else the
// stub's reason with what sfxpack knows beyond it.
std::string DescribeSizeCheck(const SizeCheckReport& check);

// head is the first min(fileSize, package::kResourceReadLimit) bytes of the
// file at path (named in nothing but details).
SizeCheckReport CheckPackageSize(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize,
                                 const std::filesystem::path& path);

// Reads what it needs from the file; PackError when it cannot be read.
SizeCheckReport CheckPackageSize(const std::filesystem::path& path);

}  // namespace sfxpack
