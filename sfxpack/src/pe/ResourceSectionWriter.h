// Puts a new resource tree into a PE32 image held in memory.
//
// The tree is serialized anew into the resource section, which grows or
// shrinks to fit. Sections after it (in the stub only .reloc) move by the
// change in size, in the file and in memory: this is sound only for a
// section whose contents do not depend on its own address and that nothing
// else points into but the data directories, which is what the base
// relocation table is (its entries name places in the other sections, never
// in itself). Any other section after the resources is refused. The headers
// follow: the section table, SizeOfImage, SizeOfInitializedData, the
// resource and base relocation directories and the checksum.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "pe/ResourceTree.h"

namespace sfxpack {

class ResourceSectionWriter {
public:
    // PackError naming file when the image is not laid out as described
    // above (its resource directory not at the start of a section, a section
    // other than the base relocations after it, a COFF symbol table, a
    // certificate table).
    static void Replace(std::vector<std::uint8_t>& image, const ResourceTree& tree,
                        const std::filesystem::path& file);
};

}  // namespace sfxpack
