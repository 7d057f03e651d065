#include "ResourceSectionWriter.h"

#include <algorithm>
#include <string>

#include "PackError.h"
#include "PeImage.h"
#include "package/ByteOrder.h"
#include "pe/PeChecksum.h"

namespace sfxpack {

using package::ReadU32;

namespace {

constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kBaseRelocationDirectory = 5;
constexpr std::uint32_t kInitializedData = 0x40;  // IMAGE_SCN_CNT_INITIALIZED_DATA

// Optional header fields.
constexpr std::size_t kSizeOfInitializedData = 8;
constexpr std::size_t kSectionAlignment = 32;
constexpr std::size_t kFileAlignment = 36;
constexpr std::size_t kSizeOfImage = 56;
constexpr std::size_t kDirectories = 96;

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t Align(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

std::string SectionName(const std::vector<std::uint8_t>& image, std::size_t header) {
    std::string name;
    for (std::size_t i = 0; i < 8 && image[header + i] != 0; ++i)
        name += static_cast<char>(image[header + i]);
    return name;
}

}  // namespace

void ResourceSectionWriter::Replace(std::vector<std::uint8_t>& image, const ResourceTree& tree,
                                    const std::filesystem::path& file) {
    std::string problem;
    const auto pe = PeImage::Parse(image.data(), image.size(), problem);
    if (!pe) throw PackError(file, "not a PE32 executable: " + problem);
    const std::size_t optional = pe->OptionalHeaderOffset();
    if (pe->OptionalHeaderSize() < kDirectories + 8 * (kBaseRelocationDirectory + 1)) {
        throw PackError(file, "its optional header is too short to hold the data directories");
    }
    if (ReadU32(image.data() + pe->PeHeaderOffset() + 12) != 0) {
        throw PackError(file, "carries a COFF symbol table; give the stripped stub");
    }
    if (pe->DataDirectory(PeImage::kCertificateDirectory).rva != 0) {
        throw PackError(file, "is signed; build from the unsigned stub and sign the package");
    }
    const std::uint32_t sectionAlignment = ReadU32(image.data() + optional + kSectionAlignment);
    const std::uint32_t fileAlignment = ReadU32(image.data() + optional + kFileAlignment);
    if (sectionAlignment == 0 || fileAlignment == 0)
        throw PackError(file, "has a section or file alignment of 0");

    const auto& sections = pe->Sections();
    const std::uint32_t resourceRva = pe->DataDirectory(PeImage::kResourceDirectory).rva;
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [&](const PeSection& s) { return s.virtualAddress == resourceRva; });
    if (resourceRva == 0 || found == sections.end()) {
        throw PackError(file, "its resource directory does not begin a section of its own");
    }
    const std::size_t index = static_cast<std::size_t>(found - sections.begin());
    const PeSection resources = *found;
    const std::size_t table = optional + pe->OptionalHeaderSize();
    const PeDataDirectory relocations = pe->DataDirectory(kBaseRelocationDirectory);

    // Only the base relocations may follow, in memory and in the file.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i == index) continue;
        const PeSection& s = sections[i];
        const bool after = s.virtualAddress > resources.virtualAddress;
        const bool afterInFile = s.rawSize != 0 && s.rawOffset > resources.rawOffset;
        if (after != afterInFile && s.rawSize != 0) {
            throw PackError(file, "its sections lie in another order in the file than in memory");
        }
        if (!after) continue;
        const bool isRelocations = relocations.rva == s.virtualAddress && relocations.size <= s.virtualSize;
        if (!isRelocations) {
            throw PackError(file, "its section " + SectionName(image, table + i * kSectionHeaderSize) +
                                      " follows the resources and cannot be moved");
        }
        for (std::size_t d = 0; d < 16; ++d) {
            const PeDataDirectory other = pe->DataDirectory(d);
            if (d == kBaseRelocationDirectory || d == PeImage::kCertificateDirectory || other.rva == 0)
                continue;
            if (other.rva >= s.virtualAddress &&
                other.rva - s.virtualAddress < Align(s.virtualSize, sectionAlignment)) {
                throw PackError(file, "data directory " + std::to_string(d) +
                                          " points into the base relocations' section, which must move");
            }
        }
    }

    const std::vector<std::uint8_t> contents = tree.Serialize(resources.virtualAddress);
    const std::uint64_t newRawSize = Align(contents.size(), fileAlignment);
    const std::uint64_t oldEndInFile = std::uint64_t{resources.rawOffset} + resources.rawSize;
    if (oldEndInFile > image.size())
        throw PackError(file, "its resource section runs past the end of the file");
    const std::int64_t fileShift =
        static_cast<std::int64_t>(newRawSize) - static_cast<std::int64_t>(resources.rawSize);
    const std::int64_t memoryShift =
        static_cast<std::int64_t>(
            Align(std::uint64_t{resources.virtualAddress} + contents.size(), sectionAlignment)) -
        static_cast<std::int64_t>(
            Align(std::uint64_t{resources.virtualAddress} + resources.virtualSize, sectionAlignment));

    std::vector<std::uint8_t> rebuilt(image.begin(), image.begin() + resources.rawOffset);
    rebuilt.insert(rebuilt.end(), contents.begin(), contents.end());
    rebuilt.resize(resources.rawOffset + newRawSize, 0);
    rebuilt.insert(rebuilt.end(), image.begin() + static_cast<std::ptrdiff_t>(oldEndInFile), image.end());

    const std::size_t resourceHeader = table + index * kSectionHeaderSize;
    PutU32(rebuilt, resourceHeader + 8, static_cast<std::uint32_t>(contents.size()));
    PutU32(rebuilt, resourceHeader + 16, static_cast<std::uint32_t>(newRawSize));
    std::uint64_t sizeOfImage = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::size_t header = table + i * kSectionHeaderSize;
        PeSection s = sections[i];
        if (i == index) {
            s.virtualSize = static_cast<std::uint32_t>(contents.size());
        } else if (s.virtualAddress > resources.virtualAddress) {
            s.virtualAddress = static_cast<std::uint32_t>(s.virtualAddress + memoryShift);
            PutU32(rebuilt, header + 12, s.virtualAddress);
            if (s.rawSize != 0)
                PutU32(rebuilt, header + 20, static_cast<std::uint32_t>(s.rawOffset + fileShift));
        }
        sizeOfImage =
            std::max(sizeOfImage,
                     Align(std::uint64_t{s.virtualAddress} + std::max(s.virtualSize, 1u), sectionAlignment));
    }
    PutU32(rebuilt, optional + kSizeOfImage, static_cast<std::uint32_t>(sizeOfImage));
    if (ReadU32(image.data() + resourceHeader + 36) & kInitializedData) {
        const std::uint32_t initialized = ReadU32(image.data() + optional + kSizeOfInitializedData);
        PutU32(rebuilt, optional + kSizeOfInitializedData,
               static_cast<std::uint32_t>(initialized + fileShift));
    }
    PutU32(rebuilt, optional + kDirectories + 8 * PeImage::kResourceDirectory + 4,
           static_cast<std::uint32_t>(contents.size()));
    if (relocations.rva > resources.virtualAddress) {
        PutU32(rebuilt, optional + kDirectories + 8 * kBaseRelocationDirectory,
               static_cast<std::uint32_t>(relocations.rva + memoryShift));
    }
    PeChecksum::Update(rebuilt);
    image = std::move(rebuilt);
}

}  // namespace sfxpack
