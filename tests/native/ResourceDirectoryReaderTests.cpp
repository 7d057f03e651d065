#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/ByteOrder.h"
#include "package/FormatError.h"
#include "package/ResourceDirectoryReader.h"

namespace {

// A directory of 0x80 bytes: the root table at 0 with one named entry (the
// name "AB" at 0x40) leading to the table at 0x20, whose one entry with ID 7
// leads to the data entry at 0x50.
std::vector<std::uint8_t> Directory() {
    std::vector<std::uint8_t> bytes(0x80, 0);
    std::uint8_t* b = bytes.data();
    package::WriteU32(b + 4, 0x11223344);  // TimeDateStamp
    package::WriteU16(b + 8, 4);
    package::WriteU16(b + 12, 1);  // one named entry
    package::WriteU32(b + 16, 0x80000040u);
    package::WriteU32(b + 20, 0x80000020u);
    package::WriteU16(b + 0x20 + 14, 1);  // one entry with an ID
    package::WriteU32(b + 0x30, 7);
    package::WriteU32(b + 0x34, 0x50);
    package::WriteU16(b + 0x40, 2);
    package::WriteU16(b + 0x42, u'A');
    package::WriteU16(b + 0x44, u'B');
    package::WriteU32(b + 0x50, 0x3000);
    package::WriteU32(b + 0x54, 12);
    package::WriteU32(b + 0x58, 1252);
    return bytes;
}

std::string FailureOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const package::FormatError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(ResourceDirectoryReader, ReadsTablesNamesAndDataEntries) {
    const std::vector<std::uint8_t> bytes = Directory();
    package::ResourceDirectoryReader reader(bytes.data(), bytes.size());
    const package::ResourceTable root = reader.Table(0, "the root");
    EXPECT_EQ(root.timeDateStamp, 0x11223344u);
    EXPECT_EQ(root.majorVersion, 4u);
    ASSERT_EQ(root.entries.size(), 1u);
    const package::ResourceTableEntry& named = root.entries[0];
    ASSERT_TRUE(named.IsNamed());
    EXPECT_EQ(reader.Name(named.NameOffset(), "a name"), u"AB");
    ASSERT_TRUE(named.IsDirectory());
    const package::ResourceTable child = reader.Table(named.TargetOffset(), "the child");
    ASSERT_EQ(child.entries.size(), 1u);
    EXPECT_FALSE(child.entries[0].IsNamed());
    EXPECT_EQ(child.entries[0].Id(), 7u);
    EXPECT_FALSE(child.entries[0].IsDirectory());
    const package::ResourceDataEntry data = reader.DataEntry(child.entries[0].target, "the data");
    EXPECT_EQ(data.rva, 0x3000u);
    EXPECT_EQ(data.size, 12u);
    EXPECT_EQ(data.codePage, 1252u);
}

TEST(ResourceDirectoryReader, WhatLiesOutsideTheBytesIsNamed) {
    std::vector<std::uint8_t> bytes = Directory();
    package::ResourceDirectoryReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(FailureOf([&] { reader.Table(0x78, "the root"); }),
              "the root at offset 0x78 of the directory lies outside its section");
    EXPECT_EQ(FailureOf([&] { reader.Name(0x7F, "a name"); }),
              "a name at offset 0x7F of the directory lies outside its section");
    EXPECT_EQ(FailureOf([&] { reader.DataEntry(0x71, "the data"); }),
              "the data at offset 0x71 of the directory lies outside its section");
    package::WriteU16(bytes.data() + 0x40, 0x30);  // a name longer than the bytes
    EXPECT_EQ(FailureOf([&] { reader.Name(0x40, "a name"); }),
              "a name at offset 0x42 of the directory lies outside its section");
    package::WriteU16(bytes.data() + 14, 0x10);  // more entries than the bytes hold
    EXPECT_EQ(FailureOf([&] { reader.Table(0, "the root"); }),
              "the root at offset 0x10 of the directory lies outside its section");
}

// Tables that share their bytes could lead a walk to the same entries again
// and again: the reader stops when they hold more entries than fit.
TEST(ResourceDirectoryReader, EntriesBeyondTheBytesAreRefused) {
    const std::vector<std::uint8_t> bytes = Directory();  // 0x80 bytes: room for 16 entries
    package::ResourceDirectoryReader reader(bytes.data(), bytes.size());
    for (int i = 0; i < 16; ++i) reader.Table(0, "the root");
    EXPECT_NE(FailureOf([&] { reader.Table(0, "the root"); }).find("more entries than its 128 bytes"),
              std::string::npos);
}
