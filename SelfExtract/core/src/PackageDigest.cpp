/*
 * Reads and writes the digest stamp and finds the bytes it covers: those after the PE image's last
 * section, up to the file's end or its certificate table.
 */
#include "sfx/PackageDigest.h"

#include <algorithm>

#include "package/ByteOrder.h"
#include "package/PeHeaders.h"

namespace sfx {

DigestStampState ReadDigestStamp(const std::uint8_t* data, std::size_t size, DigestStamp& stamp) noexcept {
    stamp = DigestStamp();
    if (data == nullptr || size != kDigestStampSize) return DigestStampState::Malformed;
    // A stamp of only zero bytes is a placeholder still to be filled, and stamp stays empty.
    if (std::all_of(data, data + size, [](std::uint8_t byte) { return byte == 0; }))
        return DigestStampState::Placeholder;
    // The first 8 bytes hold the covered size, the rest the digest.
    stamp.coveredSize = package::ReadU64(data);
    std::copy(data + 8, data + size, stamp.digest.begin());
    return DigestStampState::Stamped;
}

std::vector<std::uint8_t> EncodeDigestStamp(const DigestStamp& stamp) {
    std::vector<std::uint8_t> bytes(kDigestStampSize);
    package::WriteU64(bytes.data(), stamp.coveredSize);
    std::copy(stamp.digest.begin(), stamp.digest.end(), bytes.begin() + 8);
    return bytes;
}

std::optional<std::uint64_t> ImageFileEnd(const std::uint8_t* headers, std::size_t size) noexcept {
    package::PeHeaders image;
    if (package::PeHeaders::Locate(headers, size, image) != package::PeHeaderFault::None) return std::nullopt;
    // The image ends at the largest of SizeOfHeaders and each section's raw offset plus raw size;
    // sections without raw data are skipped, and the 64-bit sum cannot wrap.
    std::uint64_t end = image.OptionalField(package::pe::kSizeOfHeadersField).value_or(0);
    for (std::size_t i = 0; i < image.SectionCount(); ++i) {
        const package::PeSection section = image.Section(i);
        if (section.rawSize != 0) end = std::max(end, std::uint64_t{section.rawOffset} + section.rawSize);
    }
    return end;
}

std::uint32_t CertificateTableOffset(const std::uint8_t* headers, std::size_t size) noexcept {
    package::PeHeaders image;
    if (package::PeHeaders::Locate(headers, size, image) != package::PeHeaderFault::None) return 0;
    // For the certificate directory this entry is a file offset; 0 means no table or unreadable
    // headers.
    return image.Directory(package::pe::kCertificateDirectory).rva;
}

std::optional<ByteRange> DigestCoverage(const std::uint8_t* headers, std::size_t headersSize,
                                        std::uint64_t fileSize, std::uint64_t coveredSize) noexcept {
    const std::optional<std::uint64_t> imageEnd = ImageFileEnd(headers, headersSize);
    // Comparing coveredSize with fileSize - imageEnd keeps the check from overflowing.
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
