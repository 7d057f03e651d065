/*
 * Computes the PE image checksum: little-endian 16-bit words are added with their carries folded
 * back into 16 bits, the checksum field is read as zeros, and the file length is added at the end.
 * Update finds the field through PeImage and writes the sum into it.
 */
#include "PeChecksum.h"

#include <string>

#include "PeImage.h"
#include "package/ByteOrder.h"

namespace sfxpack {

void PeChecksum::Add(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i, ++position_) {
        // The field's four bytes count as zero, so the value already stored there does not affect
        // the result.
        const std::uint8_t byte = position_ >= field_ && position_ < field_ + 4 ? 0 : data[i];
        if (pendingLow_ < 0) {
            pendingLow_ = byte;
            continue;
        }
        sum_ += static_cast<std::uint32_t>(pendingLow_) | (std::uint32_t{byte} << 8);
        // Folding after every word keeps the sum within 17 bits.
        sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
        pendingLow_ = -1;
    }
}

std::uint32_t PeChecksum::Finish() const {
    std::uint64_t sum = sum_;
    if (pendingLow_ >= 0) sum += static_cast<std::uint32_t>(pendingLow_);  // an odd last byte
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    // The image's length in bytes is added to the folded 16-bit sum.
    return static_cast<std::uint32_t>(sum + position_);
}

std::uint64_t PeChecksum::FieldOffset(const std::vector<std::uint8_t>& image) {
    std::string problem;
    const auto pe = PeImage::Parse(image.data(), image.size(), problem);
    // Returns 0 for an image that does not parse or whose optional header is too short to hold the
    // field; Update then leaves the image unchanged.
    if (!pe || pe->OptionalHeaderSize() < package::pe::kCheckSumField + 4) return 0;
    return pe->OptionalHeaderOffset() + package::pe::kCheckSumField;
}

void PeChecksum::Update(std::vector<std::uint8_t>& image) {
    const std::uint64_t field = FieldOffset(image);
    if (field == 0) return;
    PeChecksum checksum(field);
    checksum.Add(image.data(), image.size());
    package::WriteU32(image.data() + field, checksum.Finish());
}

}  // namespace sfxpack
