// The package digest: SHA-256 of the bytes that follow the stub's image in
// the package file (configuration block with its markers, archive, data
// trailer), stamped by the packaging tool into the stub's RCDATA resource
// _KVR_DIGEST. The stub takes the stamp from its loaded image, which the
// system checked when it started the program, and refuses a file whose bytes
// do not match it. The certificate table that signing appends lies outside.
// Holds: DigestStamp, DigestStampState, ByteRange and the rule of coverage.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sfx/Sha256Hasher.h"

namespace sfx {

inline constexpr wchar_t kDigestResourceName[] = L"_KVR_DIGEST";
// The covered size (unsigned 64-bit little-endian), then the digest. All zero
// in a stub that no packaging tool has stamped.
inline constexpr std::size_t kDigestStampSize = 8 + 32;
// Signing pads the file to a multiple of this before the certificate table.
inline constexpr std::uint64_t kCertificateAlignment = 8;

struct DigestStamp {
    std::uint64_t coveredSize = 0;
    Sha256Digest digest{};
};

enum class DigestStampState {
    Placeholder,  // all zero: the package was made without a digest
    Stamped,
    Malformed,  // not kDigestStampSize bytes
};

DigestStampState ReadDigestStamp(const std::uint8_t* data, std::size_t size, DigestStamp& stamp) noexcept;
std::vector<std::uint8_t> EncodeDigestStamp(const DigestStamp& stamp);

struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t End() const noexcept { return offset + size; }
};

// Where the image of the executable whose headers are given ends in its
// file: the end of the furthest section's raw data, never before the end of
// the headers. nullopt when the headers are not whole within size bytes.
std::optional<std::uint64_t> ImageFileEnd(const std::uint8_t* headers, std::size_t size) noexcept;

// The certificate table's offset in the headers' data directory; 0 for none
// (and for headers that are not whole).
std::uint32_t CertificateTableOffset(const std::uint8_t* headers, std::size_t size) noexcept;

// The bytes the digest covers in a file of fileSize bytes whose stub has the
// given headers: coveredSize bytes from the image's end. They must reach the
// end of the file, or in a signed file the certificate table less the
// padding signing adds. nullopt when they do not lie so.
std::optional<ByteRange> DigestCoverage(const std::uint8_t* headers, std::size_t headersSize,
                                        std::uint64_t fileSize, std::uint64_t coveredSize) noexcept;

}  // namespace sfx
