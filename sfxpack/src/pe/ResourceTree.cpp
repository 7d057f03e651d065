/*
 * Reads a PE resource directory into a tree that owns its data, and writes such a tree back as a
 * new resource section. Reading goes through TreeReader, which walks the tables recursively from
 * offset 0 of the directory under a depth limit and copies each blob from the file offset its RVA
 * maps to. Writing takes two passes. PlaceTables and PlaceNamesAndData give every table, name,
 * data entry and blob an offset in a SectionPlaces. WriteTable and WriteData then fill a zeroed
 * buffer of places.end bytes at those offsets. SectionPlaces is keyed by pointers into the tree,
 * so it lives only inside one Serialize call.
 */
#include "ResourceTree.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <utility>

#include "PackError.h"
#include "PeImage.h"
#include "package/ByteOrder.h"
#include "package/FormatError.h"
#include "package/ResourceDirectoryReader.h"

namespace sfxpack {

namespace {

namespace pe = package::pe;
using package::FormatError;
using package::WriteU16;
using package::WriteU32;

// Type, name and language: deeper trees are not made by resource compilers,
// and the limit stops a directory that loops back on itself.
constexpr int kMaxDepth = 4;

// The same rounding as the section writer's: Align(13, 4) is 16.
std::size_t Align(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Formats as upper-case hex with a 0x prefix; 24 bytes hold the longest 64-bit value with its
// terminator.
std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The tree from the directory's tables, with each data entry's bytes copied
// from where they lie in the file.
class TreeReader {
public:
    // data and size span the whole file, and image is kept by reference, so it must outlive the
    // reader. directory is positioned at the start of the resource directory, and table offsets
    // are relative to that start.
    TreeReader(const std::uint8_t* data, std::size_t size, const PeImage& image,
               package::ResourceDirectoryReader directory)
        : data_(data), size_(size), image_(image), directory_(directory) {}

    // The root is read at depth 1, so name and language tables sit at depths 2 and 3. A table
    // reached at depth 5 throws, which also ends any cycle of subdirectory offsets.
    ResourceDirectory Directory(std::uint32_t offset, int depth) {
        if (depth > kMaxDepth) throw FormatError("directories nest deeper than " + std::to_string(kMaxDepth));
        const package::ResourceTable table = directory_.Table(offset, "a directory table");
        ResourceDirectory directory;
        directory.characteristics = table.characteristics;
        directory.timeDateStamp = table.timeDateStamp;
        directory.majorVersion = table.majorVersion;
        directory.minorVersion = table.minorVersion;
        // Entries keep the file's order, and Serialize writes them back in the same order.
        for (const package::ResourceTableEntry& entry : table.entries) {
            directory.entries.push_back(Entry(entry, depth));
        }
        return directory;
    }

private:
    // A named entry takes its UTF-16 string from the name offset. An entry that points to a
    // directory recurses one level deeper; any other entry is read as a data leaf.
    ResourceEntry Entry(const package::ResourceTableEntry& raw, int depth) {
        ResourceEntry entry;
        if (raw.IsNamed()) {
            entry.key.name = directory_.Name(raw.NameOffset(), "a resource name");
        } else {
            entry.key.id = raw.Id();
        }
        if (raw.IsDirectory()) {
            entry.directory = std::make_unique<ResourceDirectory>(Directory(raw.TargetOffset(), depth + 1));
        } else {
            entry.data = std::make_unique<ResourceData>(Data(raw.target));
        }
        return entry;
    }

    // Maps the data entry's RVA to a file offset through the image's sections and refuses a span
    // that does not fit. The blob is then copied, so the tree no longer depends on the input
    // buffer.
    ResourceData Data(std::uint32_t offset) const {
        const package::ResourceDataEntry entry = directory_.DataEntry(offset, "a data entry");
        const auto at = image_.FileOffsetOf(entry.rva, entry.size, size_);
        if (!at) {
            throw FormatError("a data entry's " + std::to_string(entry.size) +
                              " bytes lie outside the sections' bytes");
        }
        ResourceData data;
        data.bytes.assign(data_ + *at, data_ + *at + entry.size);
        data.codePage = entry.codePage;
        return data;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    const PeImage& image_;
    package::ResourceDirectoryReader directory_;
};

// Where each part of the directory goes in the section: every table breadth
// first, then the name strings, then the data entries, then the blobs.
struct SectionPlaces {
    std::vector<const ResourceDirectory*> directories;  // breadth first
    std::vector<const ResourceData*> blobs;             // in the order of their entries
    // Offset of each table from the section start.
    std::map<const ResourceDirectory*, std::size_t> directoryAt;
    // Offset of each named entry's length-prefixed string, keyed by the entry that owns it.
    std::map<const ResourceEntry*, std::size_t> nameAt;
    // Offset of each blob's data entry record, keyed by its ResourceData.
    std::map<const ResourceData*, std::size_t> dataEntryAt;
    std::map<const ResourceData*, std::size_t> blobAt;
    // Running size; after placement it is the content size of the whole section.
    std::size_t end = 0;
};

// The offset placed for key, or 0 when key was never placed.
template <typename Key>
std::size_t PlaceOf(const std::map<const Key*, std::size_t>& places, const Key* key) {
    const auto found = places.find(key);
    return found == places.end() ? 0 : found->second;
}

// Breadth first with a queue, so the root lands at offset 0, followed by all type-level tables,
// then name-level, then language-level. Each table takes kResourceTableSize plus
// kResourceEntrySize per entry.
void PlaceTables(const ResourceDirectory& root, SectionPlaces& places) {
    std::deque<const ResourceDirectory*> queue{&root};
    while (!queue.empty()) {
        const ResourceDirectory* directory = queue.front();
        queue.pop_front();
        places.directories.push_back(directory);
        places.directoryAt[directory] = places.end;
        places.end += pe::kResourceTableSize + pe::kResourceEntrySize * directory->entries.size();
        for (const ResourceEntry& entry : directory->entries) {
            if (entry.directory) queue.push_back(entry.directory.get());
        }
    }
}

void PlaceNamesAndData(SectionPlaces& places) {
    for (const ResourceDirectory* directory : places.directories) {
        for (const ResourceEntry& entry : directory->entries) {
            // Each name is a 16-bit length followed by its UTF-16 units, so it takes 2 + 2n bytes;
            // "ICON" takes 10. Names are packed with no padding between them.
            if (!entry.key.id) {
                places.nameAt[&entry] = places.end;
                places.end += 2 + 2 * entry.key.name.size();
            }
            // Blobs are collected in the breadth-first table order, which fixes both the data
            // entry order and the blob order.
            if (entry.data) places.blobs.push_back(entry.data.get());
        }
    }
    // Data entries start on a 4-byte boundary, which names of odd unit counts can break.
    places.end = Align(places.end, 4);
    for (const ResourceData* blob : places.blobs) {
        places.dataEntryAt[blob] = places.end;
        places.end += pe::kResourceDataEntrySize;
    }
    for (const ResourceData* blob : places.blobs) {
        // Each blob starts 8-byte aligned: a blob that ends at 0x1A5 puts the next one at 0x1A8.
        places.end = Align(places.end, 8);
        places.blobAt[blob] = places.end;
        places.end += blob->bytes.size();
    }
    // An empty blob last would begin where the section's bytes end, and so
    // lie in no section: a byte of padding keeps its address inside.
    if (!places.blobs.empty() && places.blobs.back()->bytes.empty()) ++places.end;
}

// Writes the length prefix, then the units; out must already be sized to cover them.
void WriteName(const std::u16string& name, std::size_t at, std::vector<std::uint8_t>& out) {
    WriteU16(out.data() + at, static_cast<std::uint16_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i) WriteU16(out.data() + at + 2 + 2 * i, name[i]);
}

void WriteEntry(const ResourceEntry& entry, std::size_t at, const SectionPlaces& places,
                std::vector<std::uint8_t>& out) {
    if (entry.key.id) {
        // An ID entry stores the ID with the high bit clear.
        WriteU32(out.data() + at, *entry.key.id);
    } else {
        const std::size_t nameAt = PlaceOf(places.nameAt, &entry);
        // A named entry stores its string's offset with kResourceHighBit set. The string is
        // written here because it is reachable only through its entry.
        WriteU32(out.data() + at, pe::kResourceHighBit | static_cast<std::uint32_t>(nameAt));
        WriteName(entry.key.name, nameAt, out);
    }
    // The high bit of the target marks a subdirectory. A data leaf points at its data entry
    // record, not at the blob.
    const std::size_t target = entry.directory ? PlaceOf(places.directoryAt, entry.directory.get())
                                               : PlaceOf(places.dataEntryAt, entry.data.get());
    WriteU32(out.data() + at + pe::kResourceEntryTargetField,
             (entry.directory ? pe::kResourceHighBit : 0) | static_cast<std::uint32_t>(target));
}

void WriteTable(const ResourceDirectory& directory, const SectionPlaces& places,
                std::vector<std::uint8_t>& out) {
    const std::size_t at = PlaceOf(places.directoryAt, &directory);
    // The table records named and ID counts separately, while the entries are written in vector
    // order, so named entries must already come first.
    const auto named =
        static_cast<std::size_t>(std::count_if(directory.entries.begin(), directory.entries.end(),
                                               [](const ResourceEntry& e) { return !e.key.id; }));
    WriteU32(out.data() + at + pe::kResourceCharacteristicsField, directory.characteristics);
    WriteU32(out.data() + at + pe::kResourceTimeDateStampField, directory.timeDateStamp);
    WriteU16(out.data() + at + pe::kResourceMajorVersionField, directory.majorVersion);
    WriteU16(out.data() + at + pe::kResourceMinorVersionField, directory.minorVersion);
    WriteU16(out.data() + at + pe::kResourceNamedCountField, static_cast<std::uint16_t>(named));
    WriteU16(out.data() + at + pe::kResourceIdCountField,
             static_cast<std::uint16_t>(directory.entries.size() - named));
    std::size_t entryAt = at + pe::kResourceTableSize;
    for (const ResourceEntry& entry : directory.entries) {
        WriteEntry(entry, entryAt, places, out);
        entryAt += pe::kResourceEntrySize;
    }
}

// Data entries hold RVAs, not section offsets, which is why sectionRva is needed: a blob at offset
// 0x1A8 in a section at 0x6000 gets RVA 0x61A8.
void WriteData(const SectionPlaces& places, std::uint32_t sectionRva, std::vector<std::uint8_t>& out) {
    for (const ResourceData* blob : places.blobs) {
        const std::size_t at = PlaceOf(places.dataEntryAt, blob);
        const std::size_t blobAt = PlaceOf(places.blobAt, blob);
        WriteU32(out.data() + at + pe::kResourceDataRvaField,
                 sectionRva + static_cast<std::uint32_t>(blobAt));
        WriteU32(out.data() + at + pe::kResourceDataSizeField,
                 static_cast<std::uint32_t>(blob->bytes.size()));
        WriteU32(out.data() + at + pe::kResourceDataCodePageField, blob->codePage);
        std::copy(blob->bytes.begin(), blob->bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(blobAt));
    }
}

}  // namespace

// Linear search for an exact key; the first match wins.
ResourceEntry* ResourceDirectory::Find(const ResourceKey& key) {
    for (ResourceEntry& entry : entries) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// Reuses the non-const lookup, which does not modify the directory.
const ResourceEntry* ResourceDirectory::Find(const ResourceKey& key) const {
    return const_cast<ResourceDirectory*>(this)->Find(key);
}

// Inserts before the first ID greater than id, so named entries stay first and IDs ascend. An
// equal ID is not replaced; the new entry goes after it. The returned reference lasts until
// entries changes again.
ResourceEntry& ResourceDirectory::InsertId(std::uint16_t id) {
    auto at = std::find_if(entries.begin(), entries.end(),
                           [id](const ResourceEntry& e) { return e.key.id && *e.key.id > id; });
    ResourceEntry entry;
    entry.key = ResourceKey::Id(id);
    return *entries.insert(at, std::move(entry));
}

ResourceTree ResourceTree::Read(const std::uint8_t* data, std::size_t size,
                                const std::filesystem::path& file) {
    std::string problem;
    const auto image = PeImage::Parse(data, size, problem);
    if (!image) throw PackError(file, "not a PE32 executable: " + problem);
    const PeDataDirectory directory = image->DataDirectory(PeImage::kResourceDirectory);
    // An RVA of 0 means the image has no resource directory.
    if (directory.rva == 0) throw PackError(file, "has no resources (is it the sfxstub executable?)");
    const auto range = image->FileRangeAt(directory.rva, size);
    if (!range) {
        throw PackError(file, "damaged resource directory: its RVA " + Hex(directory.rva) +
                                  " lies in no section's bytes in the file");
    }
    TreeReader reader(data, size, *image,
                      package::ResourceDirectoryReader(data + range->offset, range->available));
    try {
        // The root is read at offset 0 and depth 1. A FormatError from any level becomes a
        // PackError that names the file.
        return ResourceTree(reader.Directory(0, 1));
    } catch (const FormatError& e) {
        throw PackError(file, std::string("damaged resource directory: ") + e.what());
    }
}

// Looks up ID keys only, type and then name. A missing entry, or a leaf where a directory is
// expected, gives nullptr.
ResourceDirectory* ResourceTree::Languages(std::uint16_t type, std::uint16_t name) {
    ResourceEntry* typeEntry = root_.Find(ResourceKey::Id(type));
    if (!typeEntry || !typeEntry->directory) return nullptr;
    ResourceEntry* nameEntry = typeEntry->directory->Find(ResourceKey::Id(name));
    if (!nameEntry || !nameEntry->directory) return nullptr;
    return nameEntry->directory.get();
}

const ResourceDirectory* ResourceTree::Languages(std::uint16_t type, std::uint16_t name) const {
    return const_cast<ResourceTree*>(this)->Languages(type, name);
}

// Takes the first language in table order. The result is nullptr when that entry holds a
// subdirectory instead of data.
ResourceData* ResourceTree::First(std::uint16_t type, std::uint16_t name) {
    ResourceDirectory* languages = Languages(type, name);
    if (!languages || languages->entries.empty()) return nullptr;
    return languages->entries.front().data.get();
}

const ResourceData* ResourceTree::First(std::uint16_t type, std::uint16_t name) const {
    return const_cast<ResourceTree*>(this)->First(type, name);
}

// Every offset is fixed before anything is written, so entries can point forward to tables and
// blobs. out starts zeroed, which fills all alignment padding.
std::vector<std::uint8_t> ResourceTree::Serialize(std::uint32_t sectionRva) const {
    SectionPlaces places;
    PlaceTables(root_, places);
    PlaceNamesAndData(places);
    std::vector<std::uint8_t> out(places.end, 0);
    for (const ResourceDirectory* directory : places.directories) WriteTable(*directory, places, out);
    WriteData(places, sectionRva, out);
    return out;
}

}  // namespace sfxpack
