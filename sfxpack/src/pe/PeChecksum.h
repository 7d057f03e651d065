// The PE image checksum (the optional header's CheckSum field) over a file
// fed in pieces: 16-bit little-endian words summed with the carries folded
// back, the checksum field itself read as zero, plus the file's length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfxpack {

class PeChecksum {
public:
    // The offset of the CheckSum field of the image whose file is fed.
    explicit PeChecksum(std::uint64_t checksumFieldOffset) : field_(checksumFieldOffset) {}

    void Add(const std::uint8_t* data, std::size_t size);
    std::uint32_t Finish() const;

    // The file offset of the CheckSum field of a PE32 image, or 0 when data is none.
    static std::uint64_t FieldOffset(const std::vector<std::uint8_t>& image);
    // Computes the checksum of image alone and writes it into its field.
    static void Update(std::vector<std::uint8_t>& image);

private:
    std::uint64_t field_;
    std::uint64_t position_ = 0;
    std::uint64_t sum_ = 0;
    int pendingLow_ = -1;  // the first byte of a word cut between pieces
};

}  // namespace sfxpack
