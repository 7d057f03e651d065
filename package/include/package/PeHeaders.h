// The headers of a PE file read from its first bytes: where the file header,
// the optional header and the section table lie, checked to lie within those
// bytes before any field is read, and the fields the stub and sfxpack read.
// Every reader of PE headers goes through this one.
// Holds: PeHeaderFault, PeDataDirectory, PeSection, PeHeaders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "package/ByteOrder.h"
#include "package/PeLayout.h"

namespace package {

// Why bytes do not hold whole PE headers, in the order the checks run.
enum class PeHeaderFault : std::uint8_t {
    None,
    NoMzSignature,        // fewer than 2 bytes, or no "MZ" at the start
    NoHeaderOffset,       // too short to hold the header offset at 0x3C
    HeaderOffsetOutside,  // the offset leaves no room for "PE\0\0"
    NoPeSignature,        // no "PE\0\0" at the offset
    NoFileHeader,         // the file header is cut
    SectionTableOutside,  // the optional header or the section table is cut
};

struct PeDataDirectory {
    std::uint32_t rva = 0;  // a file offset for the certificate table
    std::uint32_t size = 0;
};

struct PeSection {
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;    // SizeOfRawData: the bytes the file holds
    std::uint32_t rawOffset = 0;  // PointerToRawData
    std::uint32_t characteristics = 0;
};

// A view of the headers in bytes that the caller keeps, unchanged, while it
// reads through the view.
class PeHeaders {
public:
    // Reads where the headers of the size bytes at data lie. Past
    // NoPeSignature the view keeps what it read before the fault (the header
    // offset; the file header's counts once it is whole), for the caller's
    // report and Magic. 64-bit sums: no offset from the file can wrap them.
    static PeHeaderFault Locate(const std::uint8_t* data, std::size_t size, PeHeaders& headers) noexcept;

    std::uint32_t PeOffset() const noexcept { return peOffset_; }  // of "PE\0\0"
    std::uint16_t SectionCount() const noexcept { return sectionCount_; }
    std::uint16_t OptionalHeaderSize() const noexcept { return optionalHeaderSize_; }
    std::uint64_t OptionalHeaderOffset() const noexcept {
        return std::uint64_t{peOffset_} + pe::kSignatureAndFileHeader;
    }
    std::uint64_t SectionTableOffset() const noexcept { return OptionalHeaderOffset() + optionalHeaderSize_; }
    std::uint64_t SectionHeaderOffset(std::size_t index) const noexcept {
        return SectionTableOffset() + index * pe::kSectionHeaderSize;
    }

    // The optional header's magic number, whatever size the file header
    // gives that header; nullopt when the bytes end before it.
    std::optional<std::uint16_t> Magic() const noexcept;

    // The fields of headers that Locate found whole. The few that the stub
    // reads are defined here, so that they compile into its callers.
    std::uint32_t SymbolTableOffset() const noexcept;
    // A 32-bit field of the optional header; nullopt when the header is too
    // short to hold it.
    std::optional<std::uint32_t> OptionalField(std::size_t field) const noexcept {
        if (optionalHeaderSize_ < field + 4) return std::nullopt;
        return ReadU32(data_ + OptionalHeaderOffset() + field);
    }
    // How many data directories both NumberOfRvaAndSizes and the optional
    // header's size admit; a directory beyond them reads as empty.
    std::size_t DirectoryCount() const noexcept {
        if (optionalHeaderSize_ < pe::kDirectoriesField) return 0;
        const std::size_t room = (optionalHeaderSize_ - pe::kDirectoriesField) / pe::kDirectoryEntrySize;
        const std::uint32_t count = ReadU32(data_ + OptionalHeaderOffset() + pe::kDirectoryCountField);
        return count < room ? count : room;
    }
    PeDataDirectory Directory(std::size_t index) const noexcept {
        if (index >= DirectoryCount()) return {};
        const std::uint8_t* entry =
            data_ + OptionalHeaderOffset() + pe::kDirectoriesField + index * pe::kDirectoryEntrySize;
        return {ReadU32(entry), ReadU32(entry + 4)};
    }
    // index below SectionCount().
    PeSection Section(std::size_t index) const noexcept {
        const std::uint8_t* header = data_ + SectionHeaderOffset(index);
        return {ReadU32(header + pe::kSectionVirtualAddressField),
                ReadU32(header + pe::kSectionVirtualSizeField), ReadU32(header + pe::kSectionRawSizeField),
                ReadU32(header + pe::kSectionRawOffsetField),
                ReadU32(header + pe::kSectionCharacteristicsField)};
    }
    std::string SectionName(std::size_t index) const;

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::uint32_t peOffset_ = 0;
    std::uint16_t sectionCount_ = 0;
    std::uint16_t optionalHeaderSize_ = 0;
};

// True when size bytes at data begin with "MZ" and hold, at the offset given
// at 0x3C, the "PE\0\0" signature, the file header, the optional header of
// the size the file header gives and the section table of the number it
// gives, all within the size bytes.
bool PeHeadersInside(const std::uint8_t* data, std::size_t size) noexcept;

}  // namespace package
