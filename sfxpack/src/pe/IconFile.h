// A Windows icon file (.ico): its images as the RT_ICON resources hold them
// (a BMP-style DIB, or a PNG kept as it is) and the directory entries that
// become the RT_GROUP_ICON resource.
// Holds: IconImage, IconFile.
#pragma once
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace sfxpack {

struct IconImage {
    std::uint8_t width = 0;  // 0 means 256, as in the file
    std::uint8_t height = 0;
    std::uint8_t colorCount = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::vector<std::uint8_t> bytes;
    bool png = false;

    unsigned Width() const noexcept { return width == 0 ? 256u : width; }
    unsigned Height() const noexcept { return height == 0 ? 256u : height; }
};

class IconFile {
public:
    // PackError naming file when it is not an icon file or an image lies
    // outside it or is neither a PNG nor a DIB.
    static IconFile Read(const std::filesystem::path& file);
    static IconFile Parse(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& file);

    const std::vector<IconImage>& Images() const noexcept { return images_; }

    // The RT_GROUP_ICON resource for the images, which get the given IDs.
    std::vector<std::uint8_t> GroupResource(const std::vector<std::uint16_t>& ids) const;

    // The width and height of each image an RT_GROUP_ICON resource lists; empty
    // when it is damaged.
    static std::vector<std::pair<unsigned, unsigned>> GroupSizes(const std::vector<std::uint8_t>& group);
    // The RT_ICON IDs that an RT_GROUP_ICON resource lists; empty when it is damaged.
    static std::vector<std::uint16_t> GroupIds(const std::vector<std::uint8_t>& group);

private:
    explicit IconFile(std::vector<IconImage> images) : images_(std::move(images)) {}

    std::vector<IconImage> images_;
};

}  // namespace sfxpack
