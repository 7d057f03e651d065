/*
 * Rebuilds a PE32 image around a freshly serialized resource section. Replace reads the layout and
 * refuses images it cannot edit, then checks that only the base relocation section follows the
 * resources. It serializes the tree at the resource section's unchanged RVA and works out how far
 * later sections shift in the file and in memory. It splices the new bytes in place of the old
 * section's, and a header writer opened on the rebuilt buffer rewrites the section table,
 * SizeOfImage, SizeOfInitializedData and both directories before the checksum is recomputed. The
 * caller's vector is assigned only after every step has returned.
 */
#include "ResourceSectionWriter.h"

#include <algorithm>
#include <string>

#include "PackError.h"
#include "PeImage.h"
#include "package/ByteOrder.h"
#include "package/PeHeaderWriter.h"
#include "pe/PeChecksum.h"

namespace sfxpack {

namespace {

namespace pe = package::pe;

constexpr std::uint32_t kFileAlignmentLimit = 0x10000;

// Zero is excluded on its own because 0 & (0 - 1) is 0. For example, 0x200 & 0x1FF is 0, so 512
// passes, while 0x300 & 0x2FF is 0x200, so 768 fails.
bool IsPowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// Rounds up to the next multiple of a nonzero alignment. For example, Align(0x1234, 0x200) is
// (0x1234 + 0x1FF) / 0x200 * 0x200 = 0x1400, and a value that is already aligned stays as it is.
std::uint64_t Align(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// What the image says before it changes: its headers, the resource section
// and the alignments the sections keep.
struct ImageLayout {
    // The parsed original image; section headers and data directories are always read from it,
    // never from the rebuilt buffer.
    PeImage image;
    package::PeHeaders headers;
    // Index in the section table of the section whose virtual address equals the resource
    // directory's RVA.
    std::size_t resourceIndex = 0;
    // A copy of that section's header before the change; later sections are recognized by
    // comparing against its old virtual address.
    PeSection resources;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
};

// How the resource section changes and how far the sections after it move.
struct Resize {
    std::uint32_t contentSize = 0;  // the new directory's bytes
    std::uint64_t rawSize = 0;      // those in the file, aligned
    // Signed change in raw size. Later raw offsets move by this amount, which is negative when the
    // section shrinks.
    std::int64_t fileShift = 0;
    // Signed change in the section-aligned end of the resources in memory. Later virtual addresses
    // and the relocation directory move by this amount.
    std::int64_t memoryShift = 0;
};

// The headers must have room for the directories sfxpack changes, and
// nothing that refers to the old layout: COFF symbols or a signature.
void CheckHeaders(const PeImage& image, const package::PeHeaders& headers,
                  const std::filesystem::path& file) {
    // The directory array must reach the base relocation entry, the highest one
    // UpdateOptionalHeader may write.
    if (image.OptionalHeaderSize() <
        pe::kDirectoriesField + pe::kDirectoryEntrySize * (pe::kBaseRelocationDirectory + 1)) {
        throw PackError(file, "its optional header is too short to hold the data directories");
    }
    // A COFF symbol table is found by file offset, which would no longer match once later bytes
    // shift.
    if (headers.SymbolTableOffset() != 0) {
        throw PackError(file, "carries a COFF symbol table; give the stripped stub");
    }
    // An Authenticode signature covers the image bytes, so any edit here would leave it not
    // matching.
    if (image.DataDirectory(pe::kCertificateDirectory).rva != 0) {
        throw PackError(file, "is signed; build from the unsigned stub and sign the package");
    }
}

ImageLayout ReadLayout(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& file) {
    std::string problem;
    auto image = PeImage::Parse(bytes.data(), bytes.size(), problem);
    if (!image) throw PackError(file, "not a PE32 executable: " + problem);
    ImageLayout layout{std::move(*image), {}, 0, {}, 0, 0};
    package::PeHeaders::Locate(bytes.data(), bytes.size(), layout.headers);
    CheckHeaders(layout.image, layout.headers, file);
    // A missing field reads as 0 and is refused just below.
    layout.sectionAlignment = layout.headers.OptionalField(pe::kSectionAlignmentField).value_or(0);
    layout.fileAlignment = layout.headers.OptionalField(pe::kFileAlignmentField).value_or(0);
    if (layout.sectionAlignment == 0 || layout.fileAlignment == 0)
        throw PackError(file, "has a section or file alignment of 0");
    // The loader takes powers of two only, and a file alignment of at most
    // 64 KiB, which also bounds the padding written after the resources.
    if (!IsPowerOfTwo(layout.sectionAlignment) || !IsPowerOfTwo(layout.fileAlignment) ||
        layout.fileAlignment > kFileAlignmentLimit) {
        throw PackError(file, "has a section or file alignment that the loader refuses");
    }

    const auto& sections = layout.image.Sections();
    const std::uint32_t resourceRva = layout.image.DataDirectory(pe::kResourceDirectory).rva;
    // The directory must start exactly at a section, because the whole section is replaced. A
    // directory in the middle of another section finds no match.
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [&](const PeSection& s) { return s.virtualAddress == resourceRva; });
    // An RVA of 0 means no resources; it is tested as well so that a section at RVA 0 is never
    // taken for the resources.
    if (resourceRva == 0 || found == sections.end()) {
        throw PackError(file, "its resource directory does not begin a section of its own");
    }
    layout.resourceIndex = static_cast<std::size_t>(found - sections.begin());
    layout.resources = *found;
    return layout;
}

// The base relocations move with the sections after the resources: no other
// data directory may point into them.
void CheckNothingPointsInto(const PeSection& relocations, const ImageLayout& layout,
                            const std::filesystem::path& file) {
    // The relocation entry is skipped because it moves with the section, and the certificate entry
    // because it is already required to be 0.
    for (std::size_t d = 0; d < pe::kDirectoryLimit; ++d) {
        const PeDataDirectory other = layout.image.DataDirectory(d);
        if (d == pe::kBaseRelocationDirectory || d == pe::kCertificateDirectory || other.rva == 0) continue;
        // The span tested is virtualSize rounded up to the section alignment. For a section at
        // 0x5000 with size 0x10C and alignment 0x1000, RVAs 0x5000 to 0x5FFF are refused. The
        // subtraction cannot wrap because the first test keeps other.rva at or above the start.
        if (other.rva >= relocations.virtualAddress &&
            other.rva - relocations.virtualAddress <
                Align(relocations.virtualSize, layout.sectionAlignment)) {
            throw PackError(file, "data directory " + std::to_string(d) +
                                      " points into the base relocations' section, which must move");
        }
    }
}

// Only the base relocations may follow the resources, in memory and in the
// file, and the resource section's bytes must lie after the headers.
void CheckSectionsAfter(const ImageLayout& layout, const std::filesystem::path& file) {
    const auto& sections = layout.image.Sections();
    const PeSection& resources = layout.resources;
    const PeDataDirectory relocations = layout.image.DataDirectory(pe::kBaseRelocationDirectory);
    // The section's bytes are rewritten from rawOffset on, so they must start at or past the end
    // of the section table, which is the offset of a header one past the last.
    if (resources.rawOffset < layout.headers.SectionHeaderOffset(sections.size())) {
        throw PackError(file, "its resource section's bytes overlap its headers");
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i == layout.resourceIndex) continue;
        const PeSection& s = sections[i];
        const bool after = s.virtualAddress > resources.virtualAddress;
        // Sections with no raw bytes have no file position to compare, so only the memory order
        // applies to them.
        const bool afterInFile = s.rawSize != 0 && s.rawOffset > resources.rawOffset;
        if (after != afterInFile && s.rawSize != 0) {
            throw PackError(file, "its sections lie in another order in the file than in memory");
        }
        if (!after) continue;
        // A later section passes only if the relocation directory starts exactly at it and fits in
        // its virtual size. The directory starts at one address, so at most one section can follow
        // the resources.
        if (relocations.rva != s.virtualAddress || relocations.size > s.virtualSize) {
            throw PackError(file, "its section " + layout.headers.SectionName(i) +
                                      " follows the resources and cannot be moved");
        }
        CheckNothingPointsInto(s, layout, file);
    }
}

Resize ResizeFor(const ImageLayout& layout, std::size_t contentSize, std::uint64_t fileSize,
                 const std::filesystem::path& file) {
    const PeSection& resources = layout.resources;
    // Splice copies up to rawOffset + rawSize from the old image, so that end must lie within the
    // file.
    if (std::uint64_t{resources.rawOffset} + resources.rawSize > fileSize)
        throw PackError(file, "its resource section runs past the end of the file");
    Resize resize;
    resize.contentSize = static_cast<std::uint32_t>(contentSize);
    // For example, 0x1A34 content bytes with file alignment 0x200 give a rawSize of 0x1C00;
    // against an old rawSize of 0x1800, fileShift is +0x400.
    resize.rawSize = Align(contentSize, layout.fileAlignment);
    resize.fileShift =
        static_cast<std::int64_t>(resize.rawSize) - static_cast<std::int64_t>(resources.rawSize);
    // Compares section-aligned ends, not sizes. At RVA 0x6000 with old virtual size 0x1800 and new
    // content 0x2100 at alignment 0x1000, the end moves from 0x8000 to 0x9000, a shift of 0x1000.
    // Growth that stays within the same aligned end gives 0.
    resize.memoryShift =
        static_cast<std::int64_t>(
            Align(std::uint64_t{resources.virtualAddress} + contentSize, layout.sectionAlignment)) -
        static_cast<std::int64_t>(
            Align(std::uint64_t{resources.virtualAddress} + resources.virtualSize, layout.sectionAlignment));
    return resize;
}

// The image with the new directory in place of the old section's bytes.
std::vector<std::uint8_t> Splice(const std::vector<std::uint8_t>& image, const PeSection& resources,
                                 const std::vector<std::uint8_t>& contents, std::uint64_t rawSize) {
    // ResizeFor has already bounded this end by the file size.
    const auto oldEnd = static_cast<std::ptrdiff_t>(std::uint64_t{resources.rawOffset} + resources.rawSize);
    std::vector<std::uint8_t> rebuilt(image.begin(), image.begin() + resources.rawOffset);
    rebuilt.insert(rebuilt.end(), contents.begin(), contents.end());
    // Zero-pads the content to its file-aligned raw size, so the next section begins at rawOffset
    // + rawSize as MoveSections records it.
    rebuilt.resize(resources.rawOffset + rawSize, 0);
    // Everything after the old section, including any trailing bytes past the last section, is
    // appended unchanged and now lies fileShift bytes away.
    rebuilt.insert(rebuilt.end(), image.begin() + oldEnd, image.end());
    return rebuilt;
}

// The section table after the change; returns SizeOfImage.
std::uint64_t MoveSections(package::PeHeaderWriter& writer, const ImageLayout& layout, const Resize& resize) {
    const auto& sections = layout.image.Sections();
    std::uint64_t sizeOfImage = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        PeSection s = sections[i];
        // The resource section keeps its addresses. Its virtual size becomes the exact content
        // size, and its raw size the aligned size.
        if (i == layout.resourceIndex) {
            s.virtualSize = resize.contentSize;
            s.rawSize = static_cast<std::uint32_t>(resize.rawSize);
        } else if (s.virtualAddress > layout.resources.virtualAddress) {
            s.virtualAddress = static_cast<std::uint32_t>(s.virtualAddress + resize.memoryShift);
            // A section with no raw bytes keeps its raw offset.
            if (s.rawSize != 0) s.rawOffset = static_cast<std::uint32_t>(s.rawOffset + resize.fileShift);
        }
        writer.SetSection(i, s);
        // SizeOfImage is the highest section-aligned end. A virtual size of 0 counts as 1, so an
        // empty section still takes one alignment unit.
        sizeOfImage = std::max(
            sizeOfImage,
            Align(std::uint64_t{s.virtualAddress} + std::max(s.virtualSize, 1u), layout.sectionAlignment));
    }
    return sizeOfImage;
}

void UpdateOptionalHeader(package::PeHeaderWriter& writer, const ImageLayout& layout, const Resize& resize,
                          std::uint64_t sizeOfImage) {
    writer.SetOptionalField(pe::kSizeOfImageField, static_cast<std::uint32_t>(sizeOfImage));
    // SizeOfInitializedData moves by fileShift only when the resource section carries the
    // initialized-data flag.
    if (layout.resources.characteristics & pe::kInitializedDataSection) {
        const std::uint32_t initialized =
            layout.headers.OptionalField(pe::kSizeOfInitializedDataField).value_or(0);
        writer.SetOptionalField(pe::kSizeOfInitializedDataField,
                                static_cast<std::uint32_t>(initialized + resize.fileShift));
    }
    // The directory's size is the exact serialized size, not the aligned size.
    writer.SetDirectory(pe::kResourceDirectory, {layout.resources.virtualAddress, resize.contentSize});
    const PeDataDirectory relocations = layout.image.DataDirectory(pe::kBaseRelocationDirectory);
    // A relocation directory before the resources stays put; one after them moves by memoryShift
    // and keeps its size.
    if (relocations.rva > layout.resources.virtualAddress) {
        writer.SetDirectory(
            pe::kBaseRelocationDirectory,
            {static_cast<std::uint32_t>(relocations.rva + resize.memoryShift), relocations.size});
    }
}

}  // namespace

void ResourceSectionWriter::Replace(std::vector<std::uint8_t>& image, const ResourceTree& tree,
                                    const std::filesystem::path& file) {
    const ImageLayout layout = ReadLayout(image, file);
    CheckSectionsAfter(layout, file);
    // The tree is laid out for the section's unchanged RVA, because its data entries store the
    // absolute RVAs of their blobs.
    const std::vector<std::uint8_t> contents = tree.Serialize(layout.resources.virtualAddress);
    const Resize resize = ResizeFor(layout, contents.size(), image.size(), file);
    std::vector<std::uint8_t> rebuilt = Splice(image, layout.resources, contents, resize.rawSize);
    // The headers lie before the resource section's bytes: the same in both.
    auto writer = package::PeHeaderWriter::Open(rebuilt.data(), rebuilt.size());
    if (!writer) throw PackError(file, "its headers do not survive the new resource section");
    // The section table comes first because UpdateOptionalHeader needs the SizeOfImage it returns.
    const std::uint64_t sizeOfImage = MoveSections(*writer, layout, resize);
    UpdateOptionalHeader(*writer, layout, resize, sizeOfImage);
    // The checksum comes last, once every field it covers has its final value.
    PeChecksum::Update(rebuilt);
    image = std::move(rebuilt);
}

}  // namespace sfxpack
