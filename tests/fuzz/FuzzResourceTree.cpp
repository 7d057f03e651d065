// The whole resource directory of a PE32 file as sfxpack reads it to give a
// stub its icon, version and manifest: read into a tree from the file's own
// bytes, written back as a resource section, and put into the image in place
// of the old section. The section written for a tree must read back as the
// same tree, and the rebuilt image must hold exactly that section and still
// have whole headers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FuzzText.h"
#include "PackError.h"
#include "PeImage.h"
#include "package/ByteOrder.h"
#include "package/PeLayout.h"
#include "pe/ResourceSectionWriter.h"
#include "pe/ResourceTree.h"

namespace {

namespace pe = package::pe;
using sfxpack::ResourceDirectory;
using sfxpack::ResourceEntry;
using sfxpack::ResourceTree;

const std::filesystem::path kFile = "fuzz.exe";
constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::size_t kHeadersSize = 0x200;  // also the file alignment

bool SameDirectory(const ResourceDirectory& a, const ResourceDirectory& b);

bool SameEntry(const ResourceEntry& a, const ResourceEntry& b) {
    if (!(a.key == b.key) || !a.directory != !b.directory || !a.data != !b.data) return false;
    if (a.directory) return SameDirectory(*a.directory, *b.directory);
    return !a.data || (a.data->bytes == b.data->bytes && a.data->codePage == b.data->codePage);
}

bool SameDirectory(const ResourceDirectory& a, const ResourceDirectory& b) {
    if (a.characteristics != b.characteristics || a.timeDateStamp != b.timeDateStamp ||
        a.majorVersion != b.majorVersion || a.minorVersion != b.minorVersion ||
        a.entries.size() != b.entries.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        if (!SameEntry(a.entries[i], b.entries[i])) return false;
    }
    return true;
}

// A PE32 image whose one section, at kSectionRva, holds section's bytes as
// its resource directory.
std::vector<std::uint8_t> ImageWith(const std::vector<std::uint8_t>& section) {
    const std::size_t rawSize = (section.size() + kHeadersSize - 1) / kHeadersSize * kHeadersSize;
    std::vector<std::uint8_t> image(kHeadersSize + rawSize, 0);
    std::uint8_t* bytes = image.data();
    constexpr std::uint32_t peOffset = 0x40;
    constexpr std::uint16_t optionalSize =
        pe::kDirectoriesField + pe::kDirectoryEntrySize * pe::kDirectoryLimit;
    bytes[0] = 'M';
    bytes[1] = 'Z';
    package::WriteU32(bytes + pe::kHeaderOffsetPosition, peOffset);
    bytes[peOffset] = 'P';
    bytes[peOffset + 1] = 'E';
    package::WriteU16(bytes + peOffset + pe::kSectionCountField, 1);
    package::WriteU16(bytes + peOffset + pe::kOptionalHeaderSizeField, optionalSize);
    std::uint8_t* optional = bytes + peOffset + pe::kSignatureAndFileHeader;
    package::WriteU16(optional + pe::kMagicField, pe::kPe32Magic);
    package::WriteU32(optional + pe::kDirectoryCountField, pe::kDirectoryLimit);
    std::uint8_t* resources =
        optional + pe::kDirectoriesField + pe::kResourceDirectory * pe::kDirectoryEntrySize;
    package::WriteU32(resources, kSectionRva);
    package::WriteU32(resources + 4, static_cast<std::uint32_t>(section.size()));
    std::uint8_t* header = optional + optionalSize;
    package::WriteU32(header + pe::kSectionVirtualSizeField, static_cast<std::uint32_t>(section.size()));
    package::WriteU32(header + pe::kSectionVirtualAddressField, kSectionRva);
    package::WriteU32(header + pe::kSectionRawSizeField, static_cast<std::uint32_t>(rawSize));
    package::WriteU32(header + pe::kSectionRawOffsetField, kHeadersSize);
    std::copy(section.begin(), section.end(), image.begin() + kHeadersSize);
    return image;
}

void CheckSectionReadsBack(const ResourceTree& tree) {
    const std::vector<std::uint8_t> image = ImageWith(tree.Serialize(kSectionRva));
    const ResourceTree again = ResourceTree::Read(image.data(), image.size(), kFile);
    SFX_FUZZ_EXPECT(SameDirectory(tree.Root(), again.Root()));
}

void CheckReplaced(const std::uint8_t* data, std::size_t size, const ResourceTree& tree) {
    std::vector<std::uint8_t> image(data, data + size);
    try {
        sfxpack::ResourceSectionWriter::Replace(image, tree, kFile);
    } catch (const sfxpack::PackError&) {
        return;
    }
    std::string problem;
    const auto rebuilt = sfxpack::PeImage::Parse(image.data(), image.size(), problem);
    SFX_FUZZ_EXPECT(rebuilt.has_value());
    const std::uint32_t rva = rebuilt->DataDirectory(pe::kResourceDirectory).rva;
    const std::vector<std::uint8_t> section = tree.Serialize(rva);
    const auto offset = rebuilt->FileOffsetOf(rva, static_cast<std::uint32_t>(section.size()), image.size());
    SFX_FUZZ_EXPECT(offset.has_value());
    SFX_FUZZ_EXPECT(
        std::equal(section.begin(), section.end(), image.begin() + static_cast<std::ptrdiff_t>(*offset)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<ResourceTree> tree;
    try {
        tree.emplace(ResourceTree::Read(data, size, kFile));
    } catch (const sfxpack::PackError&) {
        return 0;
    }
    // The lookups sfxpack's identity options make.
    for (const std::uint16_t type : {ResourceTree::kGroupIconType, ResourceTree::kVersionType}) {
        if (const auto* first = tree->First(type, type == ResourceTree::kVersionType ? 1 : 128)) {
            SFX_FUZZ_EXPECT(tree->Languages(type, type == ResourceTree::kVersionType ? 1 : 128) != nullptr);
            (void)first->bytes.size();
        }
    }
    CheckSectionReadsBack(*tree);
    CheckReplaced(data, size, *tree);
    return 0;
}
