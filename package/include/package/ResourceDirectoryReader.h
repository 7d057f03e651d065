// The resource directory of a PE file, read from the bytes of the section
// that holds it: its tables, their entries, the name strings and the data
// entries, each checked to lie within those bytes before it is read. Offsets
// count from the directory's root, as the format stores them. Where the
// bytes come from (the section that holds the directory's RVA) and where the
// data lies in the file are the caller's business.
// Holds: ResourceTableEntry, ResourceTable, ResourceDataEntry, ResourceDirectoryReader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "package/PeLayout.h"

namespace package {

struct ResourceTableEntry {
    std::uint32_t name = 0;    // an ID, or with the high bit the offset of a name string
    std::uint32_t target = 0;  // with the high bit a subdirectory's table, else a data entry

    bool IsNamed() const noexcept { return (name & pe::kResourceHighBit) != 0; }
    std::uint32_t NameOffset() const noexcept { return name & ~pe::kResourceHighBit; }
    std::uint16_t Id() const noexcept { return static_cast<std::uint16_t>(name); }
    bool IsDirectory() const noexcept { return (target & pe::kResourceHighBit) != 0; }
    std::uint32_t TargetOffset() const noexcept { return target & ~pe::kResourceHighBit; }
};

struct ResourceTable {
    std::uint32_t characteristics = 0;
    std::uint32_t timeDateStamp = 0;
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::vector<ResourceTableEntry> entries;  // the named ones, then those with IDs
};

struct ResourceDataEntry {
    std::uint32_t rva = 0;  // of the data, in the image
    std::uint32_t size = 0;
    std::uint32_t codePage = 0;
};

class ResourceDirectoryReader {
public:
    // size bytes at root: the directory's root and what follows it in its
    // section's bytes in the file.
    ResourceDirectoryReader(const std::uint8_t* root, std::uint64_t size) noexcept
        : root_(root), size_(size) {}

    // The reads throw FormatError naming what when it does not lie within
    // the bytes. Table also when the tables read so far hold more entries
    // than the bytes have room for: entries of a directory that is whole
    // never share bytes, and tables that share them could lead a walk to the
    // same entries over and over.
    ResourceTable Table(std::uint32_t offset, const std::string& what);
    std::u16string Name(std::uint32_t offset, const std::string& what) const;
    ResourceDataEntry DataEntry(std::uint32_t offset, const std::string& what) const;

private:
    void Require(std::uint64_t offset, std::uint64_t bytes, const std::string& what) const;

    const std::uint8_t* root_;
    std::uint64_t size_;
    std::uint64_t entriesRead_ = 0;
};

}  // namespace package
