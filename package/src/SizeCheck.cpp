#include "package/SizeCheck.h"

#include <algorithm>
#include <cstring>

#include "package/ByteOrder.h"
#include "package/PeLayout.h"
#include "package/ReadLimits.h"

namespace package {

namespace {

// The stub's own texts for a refused file.
constexpr char kNotAnExe[] = "File does not have EXE format.";
constexpr char kInvalidPeSignature[] = "Invalid PE signature.";
constexpr char kNoStampedSize[] = "Resource _KVR_VERIFY is not found.";

// The certificate table's entry (offset, then size), counted from the
// "PE\0\0" signature.
constexpr std::uint64_t kCertificateEntry = pe::kSignatureAndFileHeader + pe::kCertificateEntry;
constexpr std::uint64_t kCertificateEntryEnd = kCertificateEntry + 8;

}  // namespace

std::optional<std::uint64_t> StampedSizeValue(const std::uint8_t* data, std::size_t size) noexcept {
    if (data == nullptr || size != kPackageSizeResourceSize) return std::nullopt;
    return ReadU64(data);
}

SizeCheck CheckPackageSize(const std::uint8_t* headers, std::size_t size, std::uint64_t fileSize,
                           const StampedSizeReader& stampedSize) {
    SizeCheck check;
    check.actual = fileSize;
    const std::uint64_t mapped = std::min<std::uint64_t>({size, kHeaderReadLimit, fileSize});
    if (mapped < 2 || headers[0] != 'M' || headers[1] != 'Z') {
        check.verdict = SizeVerdict::NotAnExe;
        return check;
    }
    // Every header read stays inside the mapped bytes: an offset that points
    // outside them (or headers cut short) is no valid PE header. 64-bit sums,
    // which no offset from the file can wrap.
    const std::uint64_t at =
        mapped >= pe::kHeaderOffsetPosition + 4 ? ReadU32(headers + pe::kHeaderOffsetPosition) : mapped;
    if (at + kCertificateEntryEnd > mapped || std::memcmp(headers + at, "PE\0\0", 4) != 0) {
        check.verdict = SizeVerdict::InvalidPeSignature;
        return check;
    }
    const auto certificateOffset = ReadU32(headers + at + kCertificateEntry);
    if (certificateOffset != 0) {
        // A signed package ends with its certificate table; the sum is taken
        // in 32 bits, as the stub always has.
        check.certificate =
            CertificateTable{certificateOffset, ReadU32(headers + at + kCertificateEntry + 4)};
        check.expected = static_cast<std::uint32_t>(certificateOffset + check.certificate->size);
    } else {
        if (stampedSize) check.stampedSize = stampedSize();
        if (!check.stampedSize) {
            check.verdict = SizeVerdict::NoStampedSize;
            return check;
        }
        check.expected = *check.stampedSize;
    }
    check.verdict = check.expected == check.actual ? SizeVerdict::Complete : SizeVerdict::WrongSize;
    return check;
}

std::string SizeProblemText(const SizeCheck& check) {
    switch (check.verdict) {
        case SizeVerdict::Complete:
            break;
        case SizeVerdict::NotAnExe:
            return kNotAnExe;
        case SizeVerdict::InvalidPeSignature:
            return kInvalidPeSignature;
        case SizeVerdict::NoStampedSize:
            return kNoStampedSize;
        case SizeVerdict::WrongSize:
            return "expected file size " + std::to_string(check.expected) + ", actual file size " +
                   std::to_string(check.actual);
    }
    return {};
}

}  // namespace package
