/*
 * Checks DigestCoverage, which takes a PE image's headers and the file's size and decides whether
 * a claimed byte count fits the file, starting where the last section's raw data ends. It also
 * checks the DigestStamp encoding and the incremental Sha256Hasher. Headers builds the header
 * block each coverage row needs, and every row uses an image that ends at 0x1000.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sfx/PackageDigest.h"

namespace {

// A PE32 header with one section whose raw data ends at imageEnd, and the
// given certificate table offset.
std::vector<std::uint8_t> Headers(std::uint32_t imageEnd, std::uint32_t certificate) {
    std::vector<std::uint8_t> h(0x400, 0);
    // Stores value little-endian, lowest byte first: put(at, 0x200, 4) writes 00 02 00 00.
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) h[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    h[0] = 'M';
    h[1] = 'Z';
    put(0x3C, 0x80, 4);
    h[0x80] = 'P';
    h[0x81] = 'E';
    put(0x80 + 6, 1, 2);     // one section
    put(0x80 + 20, 224, 2);  // PE32 optional header size
    const std::size_t optional = 0x80 + 24;
    put(optional + 60, 0x200, 4);  // SizeOfHeaders
    put(optional + 92, 16, 4);     // data directories
    // Optional-header offset 128 is the first field of data directory 4, the certificate table's
    // file offset; 0 leaves the image unsigned.
    put(optional + 128, certificate, 4);
    const std::size_t section = optional + 224;
    // Raw data that starts at 0x200 and is imageEnd - 0x200 bytes long ends at imageEnd: 0xE00
    // bytes for 0x1000.
    put(section + 16, imageEnd - 0x200, 4);  // SizeOfRawData
    put(section + 20, 0x200, 4);             // PointerToRawData
    return h;
}

struct CoverageCase {
    std::uint32_t certificate;
    std::uint64_t fileSize;
    std::uint64_t covered;
    bool fits;
};

class DigestCoverageTest : public testing::TestWithParam<CoverageCase> {};

TEST_P(DigestCoverageTest, CoversFromTheImageEndToTheFileOrCertificate) {
    const CoverageCase c = GetParam();
    const auto h = Headers(0x1000, c.certificate);
    const auto range = sfx::DigestCoverage(h.data(), h.size(), c.fileSize, c.covered);
    ASSERT_EQ(range.has_value(), c.fits);
    if (range) {
        EXPECT_EQ(range->offset, 0x1000u);
        EXPECT_EQ(range->size, c.covered);
    }
}

// For an unsigned file the claim must end exactly at the file's end: 0x1000 + 0x500 = 0x1500. For
// a signed file it may end at the table or short of it by padding. Ending at 0x1503 leaves 5 bytes
// and fits, but ending at 0x1500 leaves 8 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DigestCoverageTest,
    testing::Values(CoverageCase{0, 0x1500, 0x500, true},        // unsigned: up to the end
                    CoverageCase{0, 0x1501, 0x500, false},       // grown by a byte
                    CoverageCase{0, 0x14FF, 0x500, false},       // cut by a byte
                    CoverageCase{0x1500, 0x1900, 0x500, true},   // signed, no padding
                    CoverageCase{0x1508, 0x1900, 0x503, true},   // signed after 5 bytes of padding
                    CoverageCase{0x1508, 0x1900, 0x500, false},  // 8 bytes before the table
                    CoverageCase{0x1500, 0x1900, 0x501, false},  // into the table
                    CoverageCase{0, 0x0800, 0, false}));         // file shorter than the image

// The covered size exceeds 32 bits, so the round trip checks that all of it is kept. Eight zero
// bytes are too few for a stamp and read as malformed, not as the placeholder.
TEST(DigestStampTest, RoundTripsAndKnowsThePlaceholder) {
    sfx::DigestStamp stamp{0x123456789A, {}};
    for (std::size_t i = 0; i < stamp.digest.size(); ++i) stamp.digest[i] = static_cast<std::uint8_t>(i * 7);
    const auto bytes = sfx::EncodeDigestStamp(stamp);
    ASSERT_EQ(bytes.size(), sfx::kDigestStampSize);
    sfx::DigestStamp read;
    EXPECT_EQ(sfx::ReadDigestStamp(bytes.data(), bytes.size(), read), sfx::DigestStampState::Stamped);
    EXPECT_EQ(read.coveredSize, stamp.coveredSize);
    EXPECT_EQ(read.digest, stamp.digest);
    const std::vector<std::uint8_t> zero(sfx::kDigestStampSize, 0);
    EXPECT_EQ(sfx::ReadDigestStamp(zero.data(), zero.size(), read), sfx::DigestStampState::Placeholder);
    EXPECT_EQ(sfx::ReadDigestStamp(zero.data(), 8, read), sfx::DigestStampState::Malformed);
}

TEST(Sha256HasherTest, GivesTheKnownDigests) {
    sfx::Sha256Hasher hasher;
    hasher.Update("ab", 2);
    hasher.Update("c", 1);
    const sfx::Sha256Digest abc = hasher.Finish();
    EXPECT_EQ(abc[0], 0xBA);
    EXPECT_EQ(abc[1], 0x78);
    EXPECT_EQ(abc[31], 0xAD);
    // A second Finish with no Update in between must give the empty message's digest, so Finish
    // leaves the hasher ready for a new message.
    const sfx::Sha256Digest empty = hasher.Finish();
    EXPECT_EQ(empty[0], 0xE3);
    EXPECT_EQ(empty[31], 0x55);
}

}  // namespace
