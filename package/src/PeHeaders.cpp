/*
 * Finds the PE headers in a byte buffer. Locate checks the MZ signature, reads the header offset,
 * checks "PE\0\0" and whether the file header and section table fit, and returns the first fault
 * it meets. The other readers use what Locate recorded: Magic checks its own bounds, while
 * SymbolTableOffset and SectionName read directly and rely on a successful Locate and an index
 * below the section count. PeHeadersInside is Locate as a yes or no.
 */
#include "package/PeHeaders.h"

#include <cstring>

#include "package/ByteOrder.h"

namespace package {

PeHeaderFault PeHeaders::Locate(const std::uint8_t* data, std::size_t size, PeHeaders& headers) noexcept {
    // Resetting first keeps values from an earlier Locate out of a failed result.
    headers = PeHeaders();
    headers.data_ = data;
    headers.size_ = size;
    if (data == nullptr || size < 2 || data[0] != 'M' || data[1] != 'Z') return PeHeaderFault::NoMzSignature;
    if (size < pe::kHeaderOffsetPosition + 4) return PeHeaderFault::NoHeaderOffset;
    headers.peOffset_ = ReadU32(data + pe::kHeaderOffsetPosition);
    // Widened to 64 bits so that an offset near 0xFFFFFFFF plus the signature size cannot wrap.
    const std::uint64_t signature = headers.peOffset_;
    if (signature + pe::kSignatureSize > size) return PeHeaderFault::HeaderOffsetOutside;
    if (std::memcmp(data + signature, "PE\0\0", pe::kSignatureSize) != 0) return PeHeaderFault::NoPeSignature;
    if (signature + pe::kSignatureAndFileHeader > size) return PeHeaderFault::NoFileHeader;
    headers.sectionCount_ = ReadU16(data + signature + pe::kSectionCountField);
    headers.optionalHeaderSize_ = ReadU16(data + signature + pe::kOptionalHeaderSizeField);
    // Passing the count gives the offset just past the last header, so this checks that the whole
    // table fits.
    if (headers.SectionHeaderOffset(headers.sectionCount_) > size) return PeHeaderFault::SectionTableOutside;
    return PeHeaderFault::None;
}

std::optional<std::uint16_t> PeHeaders::Magic() const noexcept {
    const std::uint64_t at = OptionalHeaderOffset() + pe::kMagicField;
    // This gives nullopt for a PeHeaders that Locate never filled, or when the field lies past the
    // buffer.
    if (data_ == nullptr || at + 2 > size_) return std::nullopt;
    return ReadU16(data_ + at);
}

std::uint32_t PeHeaders::SymbolTableOffset() const noexcept {
    return ReadU32(data_ + peOffset_ + pe::kSymbolTableField);
}

std::string PeHeaders::SectionName(std::size_t index) const {
    const std::uint8_t* header = data_ + SectionHeaderOffset(index);
    std::string name;
    // A name that fills the whole field has no zero byte and is taken at full length.
    for (std::size_t i = 0; i < pe::kSectionNameSize && header[i] != 0; ++i)
        name += static_cast<char>(header[i]);
    return name;
}

bool PeHeadersInside(const std::uint8_t* data, std::size_t size) noexcept {
    PeHeaders headers;
    return PeHeaders::Locate(data, size, headers) == PeHeaderFault::None;
}

}  // namespace package
