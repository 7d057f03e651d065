/*
 * Checks that PeHeaderWriter, opened over a writable header block, writes section headers,
 * optional-header fields and data directories at the offsets PeHeaders::Locate reads them from. It
 * also checks that the writer refuses, without writing anything, whatever the headers have no room
 * or count for. Image builds a PE32 block with two zeroed section headers and a chosen directory
 * count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "package/ByteOrder.h"
#include "package/PeHeaderWriter.h"

namespace {

// "MZ", headers at 0x40 with a PE32 optional header of 224 bytes (sixteen
// data directories) and two sections, in 0x200 bytes.
std::vector<std::uint8_t> Image(std::uint32_t directoryCount = 16) {
    std::vector<std::uint8_t> bytes(0x200, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    package::WriteU32(bytes.data() + 0x3C, 0x40);
    // The PE header sits at 0x40, so the optional header begins at 0x58 and the section table at
    // 0x138. The table ends at 0x188, inside the 0x200 bytes.
    bytes[0x40] = 'P';
    bytes[0x41] = 'E';
    package::WriteU16(bytes.data() + 0x40 + 6, 2);
    package::WriteU16(bytes.data() + 0x40 + 20, 224);
    package::WriteU16(bytes.data() + 0x58, 0x10B);
    package::WriteU32(bytes.data() + 0x58 + 92, directoryCount);
    return bytes;
}

}  // namespace

TEST(PeHeaderWriter, WritesWhereTheReaderReads) {
    std::vector<std::uint8_t> bytes = Image();
    auto writer = package::PeHeaderWriter::Open(bytes.data(), bytes.size());
    ASSERT_TRUE(writer);
    const package::PeSection section{0x3000, 0x321, 0x400, 0x600, 0x40000040};
    EXPECT_TRUE(writer->SetSection(1, section));
    EXPECT_TRUE(writer->SetOptionalField(56, 0x8000));
    EXPECT_TRUE(writer->SetDirectory(2, {0x3000, 0x321}));

    package::PeHeaders headers;
    ASSERT_EQ(package::PeHeaders::Locate(bytes.data(), bytes.size(), headers), package::PeHeaderFault::None);
    const package::PeSection read = headers.Section(1);
    EXPECT_EQ(read.virtualAddress, section.virtualAddress);
    EXPECT_EQ(read.virtualSize, section.virtualSize);
    EXPECT_EQ(read.rawSize, section.rawSize);
    EXPECT_EQ(read.rawOffset, section.rawOffset);
    EXPECT_EQ(read.characteristics, section.characteristics);
    EXPECT_EQ(headers.OptionalField(56), std::optional<std::uint32_t>(0x8000));
    EXPECT_EQ(headers.Directory(2).rva, 0x3000u);
    EXPECT_EQ(headers.Directory(2).size, 0x321u);
    EXPECT_EQ(headers.Section(0).rawSize, 0u) << "the other section is left alone";
}

TEST(PeHeaderWriter, RefusesWhatTheHeadersDoNotHold) {
    std::vector<std::uint8_t> bytes = Image(3);
    const std::vector<std::uint8_t> before = bytes;
    auto writer = package::PeHeaderWriter::Open(bytes.data(), bytes.size());
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->SetSection(2, {}));
    // A 4-byte field at 222 would run two bytes past the 224-byte optional header.
    EXPECT_FALSE(writer->SetOptionalField(224 - 2, 1));
    EXPECT_FALSE(writer->SetDirectory(3, {1, 1})) << "beyond NumberOfRvaAndSizes";
    // None of the refused calls changed a byte.
    EXPECT_EQ(bytes, before);

    std::vector<std::uint8_t> cut = Image();
    // There is room for only one 40-byte section header, so Open refuses a table that declares
    // two.
    cut.resize(0x58 + 224 + 40);  // the second section header is missing
    EXPECT_FALSE(package::PeHeaderWriter::Open(cut.data(), cut.size()));
}
