// An icon file (.ico) as sfxpack reads it for --icon: its directory and
// images, and the group resource (RT_GROUP_ICON) made for them. Every image
// must be copied from within the input, and the group resource must list
// each image with its size and the ID it was given. The input is also read
// as a group resource, as sfxpack inspect reads a stub's.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "FuzzText.h"
#include "PackError.h"
#include "pe/IconFile.h"

namespace {

using sfxpack::IconFile;

const std::filesystem::path kFile = "fuzz.ico";

void CheckGroup(const IconFile& icon, std::size_t inputSize) {
    const auto& images = icon.Images();
    std::vector<std::uint16_t> ids;
    std::vector<std::pair<unsigned, unsigned>> sizes;
    for (const sfxpack::IconImage& image : images) {
        SFX_FUZZ_EXPECT(!image.bytes.empty() && image.bytes.size() <= inputSize);
        ids.push_back(static_cast<std::uint16_t>(ids.size() + 1));
        sizes.emplace_back(image.Width(), image.Height());
    }
    const std::vector<std::uint8_t> group = icon.GroupResource(ids);
    SFX_FUZZ_EXPECT(IconFile::GroupIds(group) == ids);
    SFX_FUZZ_EXPECT(IconFile::GroupSizes(group) == sizes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    (void)IconFile::GroupIds(bytes);
    (void)IconFile::GroupSizes(bytes);
    std::optional<IconFile> icon;
    try {
        icon.emplace(IconFile::Parse(bytes, kFile));
    } catch (const sfxpack::PackError&) {
        return 0;
    }
    CheckGroup(*icon, size);
    return 0;
}
