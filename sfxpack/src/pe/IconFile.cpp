/*
 * Reads a .ico file into its images and rebuilds or inspects the group resource that lists them.
 * Parse checks the header and the 16-byte directory entries, copies each image's bytes out of the
 * file, and marks each image as PNG or DIB. GroupResource writes the same entries in the 14-byte
 * group form, with resource IDs in place of file offsets. GroupSizes and GroupIds read such a
 * group back.
 */
#include "IconFile.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "FileBytes.h"
#include "PackError.h"
#include "package/ByteOrder.h"

namespace sfxpack {

namespace {

constexpr std::size_t kDirectorySize = 6;    // ICONDIR and GRPICONDIR
constexpr std::size_t kFileEntrySize = 16;   // ICONDIRENTRY
constexpr std::size_t kGroupEntrySize = 14;  // GRPICONDIRENTRY
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kBitmapInfoHeaderSize = 40;

using package::AppendU16;
using package::AppendU32;
using package::ReadU16;
using package::ReadU32;

}  // namespace

IconFile IconFile::Read(const std::filesystem::path& file) {
    return Parse(ReadFileBytes(file), file);
}

IconFile IconFile::Parse(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& file) {
    const std::string option = "--icon: ";
    // The header is a reserved 0 followed by type 1; cursor files carry 2 and are refused here.
    if (bytes.size() < kDirectorySize || ReadU16(bytes.data()) != 0 || ReadU16(bytes.data() + 2) != 1) {
        throw PackError(file, option + "not an icon file (.ico); give a Windows icon file");
    }
    const std::size_t count = ReadU16(bytes.data() + 4);
    if (count == 0) throw PackError(file, option + "the icon file holds no image");
    // Every directory entry must fit before any is read. For example, 3 images need 6 + 3 × 16 =
    // 54 bytes.
    if (kDirectorySize + count * kFileEntrySize > bytes.size()) {
        throw PackError(file, option + "the icon file ends inside its directory of " + std::to_string(count) +
                                  " images; it is damaged");
    }
    std::vector<IconImage> images;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes.data() + kDirectorySize + i * kFileEntrySize;
        IconImage image;
        image.width = entry[0];
        image.height = entry[1];
        image.colorCount = entry[2];
        image.planes = ReadU16(entry + 4);
        image.bitCount = ReadU16(entry + 6);
        const std::uint64_t size = ReadU32(entry + 8);
        const std::uint64_t offset = ReadU32(entry + 12);
        const std::string which = option + "image " + std::to_string(i + 1) + " (" +
                                  std::to_string(image.Width()) + "x" + std::to_string(image.Height()) + ")";
        // Offset and size are 32-bit values held in 64 bits, so their sum cannot wrap. An image at
        // offset 100 of size 50 needs a file of at least 150 bytes.
        if (size == 0 || offset + size > bytes.size()) {
            throw PackError(file, which + " lies outside the file; it is damaged");
        }
        image.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                           bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
        image.png = size >= sizeof kPngSignature &&
                    std::equal(std::begin(kPngSignature), std::end(kPngSignature), image.bytes.begin());
        // A DIB image must begin with a BITMAPINFOHEADER, whose first field is its own size, 40.
        if (!image.png &&
            (size < kBitmapInfoHeaderSize || ReadU32(image.bytes.data()) != kBitmapInfoHeaderSize)) {
            throw PackError(file, which + " is neither a PNG nor a bitmap; the icon file is damaged");
        }
        if (image.png && image.bitCount == 0)
            image.bitCount = 32;  // the directory of PNG icons may leave it out
        // An entry giving 0 planes is stored as 1 in the group resource.
        if (image.planes == 0) image.planes = 1;
        images.push_back(std::move(image));
    }
    return IconFile(std::move(images));
}

// ids needs one ID for each image, in the order of Images(); ids[i] is read for every image
// without a check.
std::vector<std::uint8_t> IconFile::GroupResource(const std::vector<std::uint16_t>& ids) const {
    std::vector<std::uint8_t> out;
    AppendU16(out, 0);
    AppendU16(out, 1);
    AppendU16(out, static_cast<std::uint16_t>(images_.size()));
    for (std::size_t i = 0; i < images_.size(); ++i) {
        const IconImage& image = images_[i];
        out.push_back(image.width);
        out.push_back(image.height);
        out.push_back(image.colorCount);
        // The reserved byte of each entry is written as 0 whatever the file held.
        out.push_back(0);
        AppendU16(out, image.planes);
        AppendU16(out, image.bitCount);
        AppendU32(out, static_cast<std::uint32_t>(image.bytes.size()));
        // The two-byte ID stands where the file entry had its four-byte offset, which makes each
        // group entry 14 bytes rather than 16.
        AppendU16(out, ids[i]);
    }
    return out;
}

std::vector<std::pair<unsigned, unsigned>> IconFile::GroupSizes(const std::vector<std::uint8_t>& group) {
    std::vector<std::pair<unsigned, unsigned>> sizes;
    if (group.size() < kDirectorySize) return sizes;
    const std::size_t count = ReadU16(group.data() + 4);
    // A count that would run past the end of the resource yields an empty list rather than a
    // partial one.
    if (kDirectorySize + count * kGroupEntrySize > group.size()) return sizes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = group.data() + kDirectorySize + i * kGroupEntrySize;
        // A width or height byte of 0 means 256, as it does in the file.
        sizes.emplace_back(entry[0] == 0 ? 256u : entry[0], entry[1] == 0 ? 256u : entry[1]);
    }
    return sizes;
}

std::vector<std::uint16_t> IconFile::GroupIds(const std::vector<std::uint8_t>& group) {
    std::vector<std::uint16_t> ids;
    if (group.size() < kDirectorySize) return ids;
    const std::size_t count = ReadU16(group.data() + 4);
    if (kDirectorySize + count * kGroupEntrySize > group.size()) return ids;
    for (std::size_t i = 0; i < count; ++i)
        ids.push_back(ReadU16(group.data() + kDirectorySize + i * kGroupEntrySize + 12));
    return ids;
}

}  // namespace sfxpack
