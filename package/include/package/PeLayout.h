// Where a PE32 file keeps the header and resource directory fields that the
// stub and sfxpack read and write. The offsets of the file header's fields
// count from the "PE\0\0" signature; those of the optional header's, from its
// start (signature + kSignatureAndFileHeader); those of a section header's,
// from its start in the section table; those of the resource directory's
// structures, from the structure's start.
#pragma once
#include <cstddef>
#include <cstdint>

namespace package::pe {

inline constexpr std::size_t kHeaderOffsetPosition = 0x3C;  // the DOS header's e_lfanew
inline constexpr std::size_t kSignatureSize = 4;            // "PE\0\0"
inline constexpr std::size_t kSignatureAndFileHeader = kSignatureSize + 20;

// The file header.
inline constexpr std::size_t kSectionCountField = 6;
inline constexpr std::size_t kSymbolTableField = 12;  // PointerToSymbolTable
inline constexpr std::size_t kOptionalHeaderSizeField = 20;

// A PE32 optional header.
inline constexpr std::size_t kMagicField = 0;
inline constexpr std::uint16_t kPe32Magic = 0x10B;
inline constexpr std::uint16_t kPe32PlusMagic = 0x20B;
inline constexpr std::size_t kSizeOfInitializedDataField = 8;
inline constexpr std::size_t kSectionAlignmentField = 32;
inline constexpr std::size_t kFileAlignmentField = 36;
inline constexpr std::size_t kSizeOfImageField = 56;
inline constexpr std::size_t kSizeOfHeadersField = 60;
inline constexpr std::size_t kCheckSumField = 64;
inline constexpr std::size_t kDirectoryCountField = 92;  // NumberOfRvaAndSizes
inline constexpr std::size_t kDirectoriesField = 96;
inline constexpr std::size_t kDirectoryEntrySize = 8;  // RVA, then size

// The data directories the package checks and sfxpack edit.
inline constexpr std::size_t kResourceDirectory = 2;        // IMAGE_DIRECTORY_ENTRY_RESOURCE
inline constexpr std::size_t kCertificateDirectory = 4;     // IMAGE_DIRECTORY_ENTRY_SECURITY, a file offset
inline constexpr std::size_t kBaseRelocationDirectory = 5;  // IMAGE_DIRECTORY_ENTRY_BASERELOC
inline constexpr std::size_t kDirectoryLimit = 16;          // IMAGE_NUMBEROF_DIRECTORY_ENTRIES
inline constexpr std::size_t kCertificateEntry =
    kDirectoriesField + kDirectoryEntrySize * kCertificateDirectory;

// A section header.
inline constexpr std::size_t kSectionHeaderSize = 40;
inline constexpr std::size_t kSectionNameSize = 8;
inline constexpr std::size_t kSectionVirtualSizeField = 8;
inline constexpr std::size_t kSectionVirtualAddressField = 12;
inline constexpr std::size_t kSectionRawSizeField = 16;    // SizeOfRawData: the bytes the file holds
inline constexpr std::size_t kSectionRawOffsetField = 20;  // PointerToRawData
inline constexpr std::size_t kSectionCharacteristicsField = 36;
inline constexpr std::uint32_t kInitializedDataSection = 0x40;  // IMAGE_SCN_CNT_INITIALIZED_DATA

// The resource directory: tables (IMAGE_RESOURCE_DIRECTORY) of entries
// (IMAGE_RESOURCE_DIRECTORY_ENTRY), name strings (a count of UTF-16 units,
// then the units) and data entries (IMAGE_RESOURCE_DATA_ENTRY).
inline constexpr std::size_t kResourceTableSize = 16;
inline constexpr std::size_t kResourceCharacteristicsField = 0;
inline constexpr std::size_t kResourceTimeDateStampField = 4;
inline constexpr std::size_t kResourceMajorVersionField = 8;
inline constexpr std::size_t kResourceMinorVersionField = 10;
inline constexpr std::size_t kResourceNamedCountField = 12;
inline constexpr std::size_t kResourceIdCountField = 14;
inline constexpr std::size_t kResourceEntrySize = 8;  // name or ID, then the target
inline constexpr std::size_t kResourceEntryTargetField = 4;
// In an entry's name: the offset of a name string. In its target: the offset
// of a subdirectory's table rather than a data entry.
inline constexpr std::uint32_t kResourceHighBit = 0x80000000u;
inline constexpr std::size_t kResourceDataEntrySize = 16;
inline constexpr std::size_t kResourceDataRvaField = 0;
inline constexpr std::size_t kResourceDataSizeField = 4;
inline constexpr std::size_t kResourceDataCodePageField = 8;

// The resource types sfxpack reads and edits.
inline constexpr std::uint16_t kIconType = 3;
inline constexpr std::uint16_t kRcDataType = 10;
inline constexpr std::uint16_t kGroupIconType = 14;
inline constexpr std::uint16_t kVersionType = 16;
inline constexpr std::uint16_t kManifestType = 24;

}  // namespace package::pe
