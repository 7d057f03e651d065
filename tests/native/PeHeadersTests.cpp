/*
 * Checks PeHeadersInside and PeHeaders::Locate, which follow the MZ signature, the offset at 0x3C,
 * the PE signature, the file header, the optional header and the section table. It also checks the
 * field readers that work once these lie within the bytes. Image builds truncated or malformed
 * blocks, and each case expects the first check it fails. After a fault, Locate keeps what it
 * found before it, and it clamps an oversized directory count instead of refusing it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "package/PeHeaders.h"

namespace {

// An image of size bytes: "MZ", the PE offset at 0x3C and, there, the
// signature with the given section count and optional-header size.
std::vector<std::uint8_t> Image(std::size_t size, std::uint32_t pe, std::uint16_t sections,
                                std::uint16_t optionalHeader) {
    std::vector<std::uint8_t> bytes(size, 0);
    if (size >= 2) bytes[0] = 'M', bytes[1] = 'Z';
    if (size >= 0x40) std::memcpy(bytes.data() + 0x3C, &pe, 4);
    // Each piece is written only if it fits, so short images lack the later parts. The sum is done
    // in 64 bits so that an offset like 0xFFFFFFF0 cannot wrap past the check.
    if (static_cast<std::uint64_t>(pe) + 24 <= size) {
        std::memcpy(bytes.data() + pe, "PE\0\0", 4);
        std::memcpy(bytes.data() + pe + 6, &sections, 2);
        std::memcpy(bytes.data() + pe + 20, &optionalHeader, 2);
    }
    return bytes;
}

}  // namespace

TEST(PeHeaders, HeadersMustLieWithinTheBytes) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool inside;
    } cases[] = {
        // 0x80 + 24 + 224 + 3 * 40 = 0x1F0
        {"a usual PE32 layout", Image(0x1F0, 0x80, 3, 224), true},
        {"section table cut by a byte", Image(0x1EF, 0x80, 3, 224), false},
        {"offset beyond the bytes", Image(0x200, 0x1000, 3, 224), false},
        {"offset that wraps 32 bits", Image(0x200, 0xFFFFFFF0u, 3, 224), false},
        {"huge section count", Image(0x1000, 0x80, 0xFFFF, 224), false},
        {"huge optional header", Image(0x1000, 0x80, 1, 0xFFFF), false},
        {"too short for the offset", Image(0x3F, 0x80, 0, 0), false},
        {"no MZ", std::vector<std::uint8_t>(0x400, 0), false},
    };
    // One byte less than the exact layout cuts the last section header. A 0xFFFF count needs
    // 0xFFFF * 40 bytes of section table, far beyond 0x1000, and 0x3F bytes cannot hold the 4-byte
    // offset at 0x3C.
    for (const auto& c : cases)
        EXPECT_EQ(package::PeHeadersInside(c.bytes.data(), c.bytes.size()), c.inside) << c.name;
    EXPECT_FALSE(package::PeHeadersInside(nullptr, 0));
    std::vector<std::uint8_t> badSignature = Image(0x1F0, 0x80, 3, 224);
    badSignature[0x80] = 'X';
    EXPECT_FALSE(package::PeHeadersInside(badSignature.data(), badSignature.size()));
}

TEST(PeHeaders, LocateNamesTheFirstFault) {
    using package::PeHeaderFault;
    // Only the E of the signature is spoiled, so every earlier check passes.
    std::vector<std::uint8_t> noSignature = Image(0x1F0, 0x80, 3, 224);
    noSignature[0x81] = 'X';
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        PeHeaderFault fault;
    } cases[] = {
        {"a usual PE32 layout", Image(0x1F0, 0x80, 3, 224), PeHeaderFault::None},
        {"one byte", Image(1, 0x80, 0, 0), PeHeaderFault::NoMzSignature},
        {"no MZ", std::vector<std::uint8_t>(0x400, 0), PeHeaderFault::NoMzSignature},
        {"too short for the offset", Image(0x3F, 0x80, 0, 0), PeHeaderFault::NoHeaderOffset},
        {"offset leaves no room for the signature", Image(0x82, 0x80, 0, 0),
         PeHeaderFault::HeaderOffsetOutside},
        {"offset that wraps 32 bits", Image(0x200, 0xFFFFFFF0u, 3, 224), PeHeaderFault::HeaderOffsetOutside},
        {"no PE signature", noSignature, PeHeaderFault::NoPeSignature},
        {"section table cut by a byte", Image(0x1EF, 0x80, 3, 224), PeHeaderFault::SectionTableOutside},
    };
    // Image(0x82, 0x80) stores the offset, but a 4-byte signature at 0x80 would end at 0x84, past
    // 0x82, so the offset itself is the fault. A single byte is too short even for MZ.
    for (const auto& c : cases) {
        package::PeHeaders headers;
        EXPECT_EQ(package::PeHeaders::Locate(c.bytes.data(), c.bytes.size(), headers), c.fault) << c.name;
    }
    // The file header cut: the signature is there, the counts are not.
    std::vector<std::uint8_t> cut = Image(0x200, 0x80, 3, 224);
    // Cutting at 0x80 + 23 keeps the signature but ends one byte before the file header's end at
    // 0x98.
    cut.resize(0x80 + 23);
    package::PeHeaders headers;
    EXPECT_EQ(package::PeHeaders::Locate(cut.data(), cut.size(), headers), PeHeaderFault::NoFileHeader);
    // Locate keeps the offset it found before the fault, while Magic, which lies beyond the bytes,
    // is empty.
    EXPECT_EQ(headers.PeOffset(), 0x80u);
    EXPECT_FALSE(headers.Magic());
}

TEST(PeHeaders, FieldsAreReadWhereTheHeadersKeepThem) {
    std::vector<std::uint8_t> bytes = Image(0x200, 0x80, 2, 224);
    const std::size_t optional = 0x80 + 24;
    const auto put = [&bytes](std::size_t at, std::uint32_t value) {
        std::memcpy(bytes.data() + at, &value, 4);
    };
    // The bytes 0B 01 read little-endian as 0x10B.
    bytes[optional] = 0x0B;
    bytes[optional + 1] = 0x01;
    put(optional + 60, 0x400);             // SizeOfHeaders
    put(optional + 92, 5);                 // five data directories
    put(optional + 96 + 8 * 4, 0x1234);    // the certificate table
    put(optional + 96 + 8 * 4 + 4, 0x56);  //
    // Directory 6 holds data, but with the count at 5 Directory(6) must read as zero.
    put(optional + 96 + 8 * 6, 0x9999);    // beyond the count
    // Section 1's header follows section 0's 40-byte header at the end of the optional header.
    const std::size_t section = optional + 224 + 40;
    std::memcpy(bytes.data() + section, ".rsrc\0\0\0", 8);
    put(section + 8, 0x321);        // virtual size
    put(section + 12, 0x3000);      // RVA
    put(section + 16, 0x400);       // raw size
    put(section + 20, 0x600);       // raw offset
    put(section + 36, 0x40000040);  // characteristics
    package::PeHeaders headers;
    ASSERT_EQ(package::PeHeaders::Locate(bytes.data(), bytes.size(), headers), package::PeHeaderFault::None);
    EXPECT_EQ(headers.Magic(), std::optional<std::uint16_t>(0x10B));
    EXPECT_EQ(headers.OptionalField(60), std::optional<std::uint32_t>(0x400));
    EXPECT_FALSE(headers.OptionalField(224 - 3)) << "a field that runs past the optional header";
    EXPECT_EQ(headers.DirectoryCount(), 5u);
    EXPECT_EQ(headers.Directory(4).rva, 0x1234u);
    EXPECT_EQ(headers.Directory(4).size, 0x56u);
    EXPECT_EQ(headers.Directory(6).rva, 0u) << "beyond NumberOfRvaAndSizes";
    const package::PeSection rsrc = headers.Section(1);
    EXPECT_EQ(rsrc.virtualSize, 0x321u);
    EXPECT_EQ(rsrc.virtualAddress, 0x3000u);
    EXPECT_EQ(rsrc.rawSize, 0x400u);
    EXPECT_EQ(rsrc.rawOffset, 0x600u);
    EXPECT_EQ(rsrc.characteristics, 0x40000040u);
    // The 8-byte name field is read up to its first NUL.
    EXPECT_EQ(headers.SectionName(1), ".rsrc");
    // A count larger than the optional header has room for.
    put(optional + 92, 0xFFFFFFFFu);
    ASSERT_EQ(package::PeHeaders::Locate(bytes.data(), bytes.size(), headers), package::PeHeaderFault::None);
    // A count that is too large is clamped to the 16 directories that the 128 bytes after offset
    // 96 can hold, and Locate still succeeds.
    EXPECT_EQ(headers.DirectoryCount(), (224u - 96) / 8);
}
