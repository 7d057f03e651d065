// Where a PE32 file keeps the header fields that the package checks read,
// and how they are read (little-endian, at most 8 bytes). The offsets of the
// file header's fields count from the "PE\0\0" signature; those of the
// optional header's, from its start (signature + kSignatureAndFileHeader).
#pragma once
#include <cstddef>
#include <cstdint>

namespace sfx::pe {

inline constexpr std::size_t kHeaderOffsetPosition = 0x3C;  // the DOS header's e_lfanew
inline constexpr std::uint64_t kSignatureAndFileHeader = 4 + 20;
inline constexpr std::uint64_t kSectionCountField = 6;
inline constexpr std::uint64_t kOptionalHeaderSizeField = 20;
// In a PE32 optional header: SizeOfHeaders, the number of data directories
// and the certificate table's entry (data directory 4).
inline constexpr std::uint64_t kSizeOfHeadersField = 60;
inline constexpr std::uint64_t kDirectoryCountField = 92;
inline constexpr std::uint64_t kCertificateEntry = 128;
inline constexpr std::uint32_t kCertificateDirectory = 4;
// A section header and its raw data's size and file offset.
inline constexpr std::uint64_t kSectionHeaderSize = 40;
inline constexpr std::uint64_t kSectionRawSizeField = 16;
inline constexpr std::uint64_t kSectionRawOffsetField = 20;

inline std::uint64_t ReadLittleEndian(const std::uint8_t* at, std::size_t bytes) noexcept {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return value;
}

}  // namespace sfx::pe
