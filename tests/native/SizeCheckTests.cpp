// The stub's size check on header bytes (package/SizeCheck.h): the verdicts,
// their texts, the 32-bit sum of a certificate table and when the stamped
// size is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/ReadLimits.h"
#include "package/SizeCheck.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using package::SizeVerdict;

// Offset of the "PE\0\0" signature in every header these tests build; Headers stores it at 0x3C,
// where the MZ header keeps that offset.
constexpr std::size_t kPe = 0x80;
// The certificate table entry of a PE32 header: 4 signature bytes, 20 of file header and 96 of
// optional header reach the data directories, and 4 entries of 8 bytes come before it, so 4 + 20 +
// 96 + 32 = 152. Its 4-byte offset comes first, then its 4-byte size.
constexpr std::size_t kCertificateEntry = kPe + 152;

// Writes the value little-endian, so 0x1230 becomes 30 12 00 00; the caller keeps at + 4 within
// the vector.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// "MZ", the offset of "PE\0\0" and room for the certificate table entry.
Bytes Headers(std::size_t size = 0x200) {
    Bytes bytes(size, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    Put32(bytes, 0x3C, kPe);
    bytes[kPe] = 'P';
    bytes[kPe + 1] = 'E';
    return bytes;
}

// Serves the stamped size to CheckPackageSize and counts how often it is asked, so a test can tell
// whether the stamp was read; an empty value means no stamp.
struct Reader {
    std::optional<std::uint64_t> value;
    int calls = 0;
    package::StampedSizeReader Get() {
        // The lambda captures this, so the Reader must outlive every check that is given it.
        return [this] {
            ++calls;
            return value;
        };
    }
};

}  // namespace

// With an all-zero certificate entry the stamped size is the expected size: 5000 against a
// 5000-byte file passes, 4999 fails, and a missing stamp fails with its own verdict and text.
TEST(SizeCheck, StampedSizeDecides) {
    const Bytes headers = Headers();
    Reader reader{5000};
    package::SizeCheck check = package::CheckPackageSize(headers.data(), headers.size(), 5000, reader.Get());
    EXPECT_EQ(check.verdict, SizeVerdict::Complete);
    EXPECT_TRUE(check.Passed());
    EXPECT_EQ(check.stampedSize, std::optional<std::uint64_t>(5000));
    EXPECT_FALSE(check.certificate);
    // The stamp was read exactly once for this check.
    EXPECT_EQ(reader.calls, 1);
    EXPECT_EQ(package::SizeProblemText(check), "");

    check = package::CheckPackageSize(headers.data(), headers.size(), 4999, reader.Get());
    EXPECT_EQ(check.verdict, SizeVerdict::WrongSize);
    EXPECT_EQ(package::SizeProblemText(check), "expected file size 5000, actual file size 4999");

    reader.value.reset();
    check = package::CheckPackageSize(headers.data(), headers.size(), 5000, reader.Get());
    EXPECT_EQ(check.verdict, SizeVerdict::NoStampedSize);
    EXPECT_EQ(package::SizeProblemText(check), "Resource _KVR_VERIFY is not found.");
}

// A nonzero certificate entry makes offset + size the expected size, 0x1000 + 0x230 = 0x1230, and
// the stamp, holding 1, is never asked for.
TEST(SizeCheck, SignedFileEndsWithItsCertificateTableAndTheStampIsNotRead) {
    Bytes headers = Headers();
    Put32(headers, kCertificateEntry, 0x1000);
    Put32(headers, kCertificateEntry + 4, 0x230);
    Reader reader{1};
    package::SizeCheck check =
        package::CheckPackageSize(headers.data(), headers.size(), 0x1230, reader.Get());
    EXPECT_EQ(check.verdict, SizeVerdict::Complete);
    EXPECT_EQ(check.certificate->offset, 0x1000u);
    EXPECT_EQ(check.certificate->size, 0x230u);
    EXPECT_EQ(reader.calls, 0);
    EXPECT_FALSE(check.stampedSize);

    // Offset and size are added in 32 bits.
    Put32(headers, kCertificateEntry, 0xFFFFFFF0u);
    Put32(headers, kCertificateEntry + 4, 0x210);
    // 0xFFFFFFF0 + 0x210 = 0x1_0000_0200, which wraps to 0x200 in 32 bits and so matches a file of
    // 0x200 bytes.
    check = package::CheckPackageSize(headers.data(), headers.size(), 0x200, reader.Get());
    EXPECT_EQ(check.verdict, SizeVerdict::Complete);
    EXPECT_EQ(check.expected, 0x200u);
}

// The reader holds 0x200, so a header that is accepted with a zero certificate entry and a
// 0x200-byte file ends Complete.
TEST(SizeCheck, HeadersOutsideTheReadBytesAreRefused) {
    Reader reader{0x200};
    const auto verdict = [&](const Bytes& bytes, std::uint64_t fileSize) {
        return package::CheckPackageSize(bytes.data(), bytes.size(), fileSize, reader.Get()).verdict;
    };
    Bytes notMz = Headers();
    notMz[1] = 'Y';
    EXPECT_EQ(verdict(notMz, 0x200), SizeVerdict::NotAnExe);
    // No bytes or one byte leave no room for "MZ"; two bytes have it but no room for the offset at
    // 0x3C, which counts as a bad PE signature.
    EXPECT_EQ(verdict({}, 0), SizeVerdict::NotAnExe);
    EXPECT_EQ(verdict(Bytes{'M'}, 1), SizeVerdict::NotAnExe);
    EXPECT_EQ(verdict(Bytes{'M', 'Z'}, 2), SizeVerdict::InvalidPeSignature);
    Bytes badSignature = Headers();
    badSignature[kPe + 2] = 'X';
    EXPECT_EQ(verdict(badSignature, 0x200), SizeVerdict::InvalidPeSignature);
    // The certificate table entry must lie in the bytes read as well.
    const Bytes headers = Headers();
    // The entry ends at kCertificateEntry + 8: one byte short is refused, while the full entry
    // reads as zero and the stamp 0x200 matches.
    EXPECT_EQ(verdict(Bytes(headers.begin(), headers.begin() + kCertificateEntry + 7), 0x200),
              SizeVerdict::InvalidPeSignature);
    EXPECT_EQ(verdict(Bytes(headers.begin(), headers.begin() + kCertificateEntry + 8), 0x200),
              SizeVerdict::Complete);
    // Only as many bytes as the file has count, and no more than the stub maps.
    EXPECT_EQ(verdict(headers, kCertificateEntry + 7), SizeVerdict::InvalidPeSignature);
    // The signature sits just inside kHeaderReadLimit, but its certificate entry 152 bytes further
    // on lies past it, so the header is refused although the buffer holds those bytes.
    Bytes far(package::kHeaderReadLimit + 0x1000, 0);
    far[0] = 'M';
    far[1] = 'Z';
    Put32(far, 0x3C, static_cast<std::uint32_t>(package::kHeaderReadLimit - 100));
    far[package::kHeaderReadLimit - 100] = 'P';
    far[package::kHeaderReadLimit - 99] = 'E';
    EXPECT_EQ(verdict(far, far.size()), SizeVerdict::InvalidPeSignature);
    // An offset that would wrap a 32-bit sum.
    Bytes wrapping = Headers();
    // 0xFFFFFFF0 plus the 152 bytes up to the entry would pass 2^32, so a 32-bit sum would wrap to
    // a small offset; the check refuses it.
    Put32(wrapping, 0x3C, 0xFFFFFFF0u);
    EXPECT_EQ(verdict(wrapping, 0x200), SizeVerdict::InvalidPeSignature);
    // A null reader suffices here, as these headers are refused before any stamped size is wanted.
    EXPECT_EQ(package::SizeProblemText(package::CheckPackageSize(notMz.data(), notMz.size(), 0x200, nullptr)),
              "File does not have EXE format.");
    EXPECT_EQ(package::SizeProblemText(
                  package::CheckPackageSize(badSignature.data(), badSignature.size(), 0x200, nullptr)),
              "Invalid PE signature.");
}

// Only a buffer of exactly 8 bytes gives a value, read little-endian: bytes 1 to 8 become
// 0x0807060504030201; 7 or 9 bytes and a null pointer give none.
TEST(SizeCheck, StampedSizeIsEightLittleEndianBytes) {
    const std::uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(package::StampedSizeValue(bytes, 8), std::optional<std::uint64_t>(0x0807060504030201ull));
    EXPECT_FALSE(package::StampedSizeValue(bytes, 7));
    EXPECT_FALSE(package::StampedSizeValue(bytes, 9));
    EXPECT_FALSE(package::StampedSizeValue(nullptr, 8));
}
