/*
 * Reads a PE resource directory: tables and their entries, length-prefixed UTF-16 names and data
 * entries, each at an offset from root_ and bounded by size_. Require guards every read and throws
 * FormatError naming the item (what) and its offset in hex. Table adds every table's entries to
 * entriesRead_ and throws once their total needs more bytes than the directory holds. This bounds
 * the work even when tables are reached again and again.
 */
#include "package/ResourceDirectoryReader.h"

#include <cstdio>

#include "package/ByteOrder.h"
#include "package/FormatError.h"

namespace package {

namespace {

std::string Hex(std::uint64_t value) {
    char text[24];
    // 24 characters hold "0x", up to 16 hex digits and the terminator.
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

ResourceTable ResourceDirectoryReader::Table(std::uint32_t offset, const std::string& what) {
    Require(offset, pe::kResourceTableSize, what);
    const std::uint8_t* header = root_ + offset;
    // The sum is taken in size_t, so two counts of 65535 do not wrap 16 bits.
    const std::size_t count = std::size_t{ReadU16(header + pe::kResourceNamedCountField)} +
                              ReadU16(header + pe::kResourceIdCountField);
    // The operands are 64-bit, so neither the end of the header nor the entry bytes can wrap.
    Require(std::uint64_t{offset} + pe::kResourceTableSize, std::uint64_t{count} * pe::kResourceEntrySize,
            what);
    entriesRead_ += count;
    if (entriesRead_ * pe::kResourceEntrySize > size_) {
        throw FormatError("its tables hold more entries than its " + std::to_string(size_) +
                          " bytes have room for");
    }
    ResourceTable table;
    table.characteristics = ReadU32(header + pe::kResourceCharacteristicsField);
    table.timeDateStamp = ReadU32(header + pe::kResourceTimeDateStampField);
    table.majorVersion = ReadU16(header + pe::kResourceMajorVersionField);
    table.minorVersion = ReadU16(header + pe::kResourceMinorVersionField);
    table.entries.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = header + pe::kResourceTableSize + i * pe::kResourceEntrySize;
        // The first field is the entry's name or id, followed by its target.
        table.entries[i] = {ReadU32(entry), ReadU32(entry + pe::kResourceEntryTargetField)};
    }
    return table;
}

std::u16string ResourceDirectoryReader::Name(std::uint32_t offset, const std::string& what) const {
    Require(offset, 2, what);
    const std::size_t length = ReadU16(root_ + offset);
    // length counts UTF-16 units after the 2-byte prefix, so a length of 3 at 0x10 needs bytes
    // 0x12 to 0x17.
    Require(std::uint64_t{offset} + 2, std::uint64_t{length} * 2, what);
    std::u16string name(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) name[i] = ReadU16(root_ + offset + 2 + 2 * i);
    return name;
}

ResourceDataEntry ResourceDirectoryReader::DataEntry(std::uint32_t offset, const std::string& what) const {
    Require(offset, pe::kResourceDataEntrySize, what);
    const std::uint8_t* entry = root_ + offset;
    return {ReadU32(entry + pe::kResourceDataRvaField), ReadU32(entry + pe::kResourceDataSizeField),
            ReadU32(entry + pe::kResourceDataCodePageField)};
}

void ResourceDirectoryReader::Require(std::uint64_t offset, std::uint64_t bytes,
                                      const std::string& what) const {
    // offset is checked first so that size_ - offset cannot underflow and no offset + bytes sum is
    // formed. With size_ 0x100, offset 0xF0 and bytes 0x20, 0x20 > 0x10, so it throws.
    if (offset > size_ || bytes > size_ - offset) {
        throw FormatError(what + " at offset " + Hex(offset) + " of the directory lies outside its section");
    }
}

}  // namespace package
