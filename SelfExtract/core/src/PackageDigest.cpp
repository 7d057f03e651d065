#include "sfx/PackageDigest.h"

#include <algorithm>

#include "sfx/PeHeaders.h"
#include "sfx/PeLayout.h"

namespace sfx {

// The header fields, read where the file keeps them.
using namespace pe;

DigestStampState ReadDigestStamp(const std::uint8_t* data, std::size_t size, DigestStamp& stamp) noexcept {
    stamp = DigestStamp();
    if (data == nullptr || size != kDigestStampSize) return DigestStampState::Malformed;
    if (std::all_of(data, data + size, [](std::uint8_t byte) { return byte == 0; }))
        return DigestStampState::Placeholder;
    stamp.coveredSize = ReadLittleEndian(data, 8);
    std::copy(data + 8, data + size, stamp.digest.begin());
    return DigestStampState::Stamped;
}

std::vector<std::uint8_t> EncodeDigestStamp(const DigestStamp& stamp) {
    std::vector<std::uint8_t> bytes(kDigestStampSize);
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(stamp.coveredSize >> (8 * i));
    std::copy(stamp.digest.begin(), stamp.digest.end(), bytes.begin() + 8);
    return bytes;
}

std::optional<std::uint64_t> ImageFileEnd(const std::uint8_t* headers, std::size_t size) noexcept {
    if (!PeHeadersInside(headers, size)) return std::nullopt;
    const std::uint64_t pe = ReadLittleEndian(headers + kHeaderOffsetPosition, 4);
    const std::uint64_t sections = ReadLittleEndian(headers + pe + kSectionCountField, 2);
    const std::uint64_t optionalSize = ReadLittleEndian(headers + pe + kOptionalHeaderSizeField, 2);
    const std::uint64_t optional = pe + kSignatureAndFileHeader;
    std::uint64_t end = 0;
    if (optionalSize >= kSizeOfHeadersField + 4)
        end = ReadLittleEndian(headers + optional + kSizeOfHeadersField, 4);
    const std::uint64_t table = optional + optionalSize;
    for (std::uint64_t i = 0; i < sections; ++i) {
        const std::uint8_t* section = headers + table + i * kSectionHeaderSize;
        const std::uint64_t rawSize = ReadLittleEndian(section + kSectionRawSizeField, 4);
        const std::uint64_t rawOffset = ReadLittleEndian(section + kSectionRawOffsetField, 4);
        if (rawSize != 0) end = std::max(end, rawOffset + rawSize);
    }
    return end;
}

std::uint32_t CertificateTableOffset(const std::uint8_t* headers, std::size_t size) noexcept {
    if (!PeHeadersInside(headers, size)) return 0;
    const std::uint64_t pe = ReadLittleEndian(headers + kHeaderOffsetPosition, 4);
    const std::uint64_t optionalSize = ReadLittleEndian(headers + pe + kOptionalHeaderSizeField, 2);
    const std::uint64_t optional = pe + kSignatureAndFileHeader;
    if (optionalSize < kCertificateEntry + 8) return 0;
    if (ReadLittleEndian(headers + optional + kDirectoryCountField, 4) <= kCertificateDirectory) return 0;
    return static_cast<std::uint32_t>(ReadLittleEndian(headers + optional + kCertificateEntry, 4));
}

std::optional<ByteRange> DigestCoverage(const std::uint8_t* headers, std::size_t headersSize,
                                        std::uint64_t fileSize, std::uint64_t coveredSize) noexcept {
    const std::optional<std::uint64_t> imageEnd = ImageFileEnd(headers, headersSize);
    if (!imageEnd || *imageEnd > fileSize || coveredSize > fileSize - *imageEnd) return std::nullopt;
    const ByteRange range{*imageEnd, coveredSize};
    const std::uint64_t certificate = CertificateTableOffset(headers, headersSize);
    if (certificate == 0) {
        if (range.End() != fileSize) return std::nullopt;
    } else if (range.End() > certificate || certificate - range.End() >= kCertificateAlignment) {
        return std::nullopt;
    }
    return range;
}

}  // namespace sfx
