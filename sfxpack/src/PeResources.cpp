/*
 * Lists the named RCDATA resources of a PE32 file with their data's file offsets. Read parses the
 * image and maps the resource directory's RVA to its bytes on disk. It then walks root, RCDATA
 * type table, each named entry, that entry's first language and its data entry, and converts the
 * data's RVA to a file offset. Any FormatError raised along that walk becomes a PackError naming
 * the file. Find scans the result linearly.
 */
#include "PeResources.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "PackError.h"
#include "PeImage.h"
#include "package/FormatError.h"
#include "package/ResourceDirectoryReader.h"
#include "riviru/text/Utf.h"

namespace sfxpack {

namespace {

using package::FormatError;
using package::ResourceDirectoryReader;
using package::ResourceTableEntry;

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The offset of the RCDATA type's table, or nullopt when the root has no
// RCDATA entry.
std::optional<std::uint32_t> RcDataTable(ResourceDirectoryReader& directory) {
    // Offset 0 is the root table, since the reader's view starts at the directory's own first
    // byte.
    for (const ResourceTableEntry& type : directory.Table(0, "the root directory").entries) {
        // Types named by string and other numeric types are skipped; the first RCDATA entry found
        // is used.
        if (type.IsNamed() || type.name != PeResources::kRcDataType) continue;
        if (!type.IsDirectory()) throw FormatError("the RCDATA entry is no directory");
        return type.TargetOffset();
    }
    return std::nullopt;
}

// The resource named by entry: its first language's data, where it lies in
// the file.
PeResource NamedResource(ResourceDirectoryReader& directory, const ResourceTableEntry& named,
                         const PeImage& image, std::size_t fileSize) {
    const std::u16string name = directory.Name(named.NameOffset(), "a resource name");
    PeResource resource;
    // Each UTF-16 code unit becomes one wchar_t, with no conversion.
    resource.name.assign(name.begin(), name.end());
    const std::string what = "resource " + riviru::EncodeUtf8(resource.name);
    if (!named.IsDirectory()) throw FormatError(what + " has no language directory");
    const auto languages = directory.Table(named.TargetOffset(), what + "'s language directory").entries;
    if (languages.empty()) throw FormatError(what + " has no language entry");
    // Only the first language entry is read; any further languages of the same name are ignored.
    if (languages.front().IsDirectory()) throw FormatError(what + "'s language entry is no data entry");
    const auto data = directory.DataEntry(languages.front().target, what + "'s data entry");
    // The data entry gives an RVA, not a file offset, so it is mapped through the sections. All
    // size bytes must lie within one section's bytes on disk.
    const auto offset = image.FileOffsetOf(data.rva, data.size, fileSize);
    if (!offset) {
        throw FormatError(what + "'s " + std::to_string(data.size) + " bytes at RVA " + Hex(data.rva) +
                          " lie outside the sections' bytes in the file");
    }
    resource.offset = *offset;
    resource.size = data.size;
    return resource;
}

}  // namespace

PeResources PeResources::Read(const std::uint8_t* data, std::size_t size, const std::filesystem::path& file) {
    std::string problem;
    const auto image = PeImage::Parse(data, size, problem);
    if (!image) throw PackError(file, "not a PE32 executable: " + problem);
    const PeDataDirectory directory = image->DataDirectory(PeImage::kResourceDirectory);
    // An RVA of 0 means the image has no resource directory, which yields an empty list rather
    // than an error.
    if (directory.rva == 0) return PeResources({});
    const auto range = image->FileRangeAt(directory.rva, size);
    if (!range) {
        throw PackError(file, "damaged resource directory: its RVA " + Hex(directory.rva) +
                                  " lies in no section's bytes in the file");
    }
    // The reader sees only the directory section's bytes that lie on disk from the directory
    // onward.
    ResourceDirectoryReader reader(data + range->offset, range->available);
    std::vector<PeResource> resources;
    try {
        const std::optional<std::uint32_t> rcData = RcDataTable(reader);
        if (!rcData) return PeResources(std::move(resources));
        for (const ResourceTableEntry& named : reader.Table(*rcData, "the RCDATA directory").entries) {
            // Entries under RCDATA that are named by number are skipped.
            if (named.IsNamed()) resources.push_back(NamedResource(reader, named, *image, size));
        }
    } catch (const FormatError& e) {
        throw PackError(file, std::string("damaged resource directory: ") + e.what());
    }
    return PeResources(std::move(resources));
}

const PeResource* PeResources::Find(std::wstring_view name) const noexcept {
    for (const PeResource& resource : resources_) {
        // With duplicate names, the first in directory order is returned.
        if (resource.name == name) return &resource;
    }
    return nullptr;
}

}  // namespace sfxpack
