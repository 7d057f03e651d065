/*
 * Writes section headers, optional-header fields and data-directory entries in place into a PE
 * image whose headers PeHeaders::Locate accepted. Open runs Locate once, and each setter bounds
 * its index or field against the counts and sizes read then. A setter returns false rather than
 * writing out of range, and every write goes through the pointer given to Open.
 */
#include "package/PeHeaderWriter.h"

#include "package/ByteOrder.h"

namespace package {

std::optional<PeHeaderWriter> PeHeaderWriter::Open(std::uint8_t* data, std::size_t size) noexcept {
    PeHeaders headers;
    if (PeHeaders::Locate(data, size, headers) != PeHeaderFault::None) return std::nullopt;
    return PeHeaderWriter(data, headers);
}

bool PeHeaderWriter::SetSection(std::size_t index, const PeSection& section) noexcept {
    // Locate checked that the whole section table ends within the buffer, so any index below the
    // count lies inside it.
    if (index >= headers_.SectionCount()) return false;
    std::uint8_t* header = data_ + headers_.SectionHeaderOffset(index);
    WriteU32(header + pe::kSectionVirtualSizeField, section.virtualSize);
    WriteU32(header + pe::kSectionVirtualAddressField, section.virtualAddress);
    WriteU32(header + pe::kSectionRawSizeField, section.rawSize);
    WriteU32(header + pe::kSectionRawOffsetField, section.rawOffset);
    WriteU32(header + pe::kSectionCharacteristicsField, section.characteristics);
    return true;
}

bool PeHeaderWriter::SetOptionalField(std::size_t field, std::uint32_t value) noexcept {
    // The four bytes must fit in the declared optional header: with a size of 240, field 236 is
    // written and field 237 is refused.
    if (headers_.OptionalHeaderSize() < field + 4) return false;
    WriteU32(data_ + headers_.OptionalHeaderOffset() + field, value);
    return true;
}

bool PeHeaderWriter::SetDirectory(std::size_t index, const PeDataDirectory& directory) noexcept {
    if (index >= headers_.DirectoryCount()) return false;
    std::uint8_t* entry =
        data_ + headers_.OptionalHeaderOffset() + pe::kDirectoriesField + index * pe::kDirectoryEntrySize;
    // Each entry is the RVA, then the size, four bytes each.
    WriteU32(entry, directory.rva);
    WriteU32(entry + 4, directory.size);
    return true;
}

}  // namespace package
