#include "sfx/PeHeaders.h"

#include <cstring>

#include "sfx/PeLayout.h"

namespace sfx {

// The header fields, read where the file keeps them.
using namespace pe;

bool PeHeadersInside(const std::uint8_t* data, std::size_t size) noexcept {
    if (data == nullptr || size < kHeaderOffsetPosition + 4 || data[0] != 'M' || data[1] != 'Z') return false;
    // 64-bit sums: no offset from the file can wrap them.
    const std::uint64_t pe = ReadLittleEndian(data + kHeaderOffsetPosition, 4);
    if (pe + kSignatureAndFileHeader > size) return false;
    if (std::memcmp(data + pe, "PE\0\0", 4) != 0) return false;
    const std::uint64_t sections = ReadLittleEndian(data + pe + kSectionCountField, 2);
    const std::uint64_t optionalHeader = ReadLittleEndian(data + pe + kOptionalHeaderSizeField, 2);
    return pe + kSignatureAndFileHeader + optionalHeader + sections * kSectionHeaderSize <= size;
}

}  // namespace sfx
