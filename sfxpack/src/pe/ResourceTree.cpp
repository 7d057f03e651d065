#include "ResourceTree.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <utility>

#include "PackError.h"
#include "PeImage.h"
#include "package/ByteOrder.h"

namespace sfxpack {

using package::ReadU16;
using package::ReadU32;

namespace {

constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
// Type, name and language: deeper trees are not made by resource compilers,
// and the limit stops a directory that loops back on itself.
constexpr int kMaxDepth = 4;

void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::size_t Align(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

class TreeReader {
public:
    TreeReader(const std::uint8_t* data, std::size_t size, const PeImage& image, std::uint64_t rootOffset,
               std::uint64_t rootAvailable, const std::filesystem::path& file)
        : data_(data),
          size_(size),
          image_(image),
          root_(rootOffset),
          available_(rootAvailable),
          file_(file) {}

    ResourceDirectory Directory(std::uint32_t offset, int depth) const {
        if (depth > kMaxDepth) Damaged("directories nest deeper than " + std::to_string(kMaxDepth));
        Require(offset, kDirectoryHeaderSize);
        const std::uint8_t* header = data_ + root_ + offset;
        ResourceDirectory directory;
        directory.characteristics = ReadU32(header);
        directory.timeDateStamp = ReadU32(header + 4);
        directory.majorVersion = ReadU16(header + 8);
        directory.minorVersion = ReadU16(header + 10);
        const std::size_t count = std::size_t{ReadU16(header + 12)} + ReadU16(header + 14);
        Require(offset + std::uint64_t{kDirectoryHeaderSize}, count * kEntrySize);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* raw = header + kDirectoryHeaderSize + i * kEntrySize;
            const std::uint32_t name = ReadU32(raw);
            const std::uint32_t target = ReadU32(raw + 4);
            ResourceEntry entry;
            if (name & kHighBit) {
                entry.key.name = Name(name & ~kHighBit);
            } else {
                entry.key.id = static_cast<std::uint16_t>(name);
            }
            if (target & kHighBit) {
                entry.directory =
                    std::make_unique<ResourceDirectory>(Directory(target & ~kHighBit, depth + 1));
            } else {
                entry.data = std::make_unique<ResourceData>(Data(target));
            }
            directory.entries.push_back(std::move(entry));
        }
        return directory;
    }

private:
    std::u16string Name(std::uint32_t offset) const {
        Require(offset, 2);
        const std::size_t length = ReadU16(data_ + root_ + offset);
        Require(offset + std::uint64_t{2}, length * 2);
        std::u16string name(length, u'\0');
        for (std::size_t i = 0; i < length; ++i) name[i] = ReadU16(data_ + root_ + offset + 2 + 2 * i);
        return name;
    }

    ResourceData Data(std::uint32_t offset) const {
        Require(offset, kDataEntrySize);
        const std::uint8_t* entry = data_ + root_ + offset;
        const std::uint32_t rva = ReadU32(entry);
        const std::uint32_t bytes = ReadU32(entry + 4);
        const auto at = image_.FileOffsetOf(rva, bytes, size_);
        if (!at)
            Damaged("a data entry's " + std::to_string(bytes) + " bytes lie outside the sections' bytes");
        ResourceData data;
        data.bytes.assign(data_ + *at, data_ + *at + bytes);
        data.codePage = ReadU32(entry + 8);
        return data;
    }

    void Require(std::uint64_t offset, std::uint64_t bytes) const {
        if (offset > available_ || bytes > available_ - offset) {
            Damaged("an offset of the directory lies outside its section");
        }
    }

    [[noreturn]] void Damaged(const std::string& problem) const {
        throw PackError(file_, "damaged resource directory: " + problem);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    const PeImage& image_;
    std::uint64_t root_;
    std::uint64_t available_;
    const std::filesystem::path& file_;
};

}  // namespace

ResourceEntry* ResourceDirectory::Find(const ResourceKey& key) {
    for (ResourceEntry& entry : entries) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

const ResourceEntry* ResourceDirectory::Find(const ResourceKey& key) const {
    return const_cast<ResourceDirectory*>(this)->Find(key);
}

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
    if (directory.rva == 0) throw PackError(file, "has no resources (is it the sfxstub executable?)");
    const auto range = image->FileRangeAt(directory.rva, size);
    if (!range)
        throw PackError(file, "damaged resource directory: it lies in no section's bytes in the file");
    const TreeReader reader(data, size, *image, range->offset, range->available, file);
    return ResourceTree(reader.Directory(0, 1));
}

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

ResourceData* ResourceTree::First(std::uint16_t type, std::uint16_t name) {
    ResourceDirectory* languages = Languages(type, name);
    if (!languages || languages->entries.empty()) return nullptr;
    return languages->entries.front().data.get();
}

const ResourceData* ResourceTree::First(std::uint16_t type, std::uint16_t name) const {
    return const_cast<ResourceTree*>(this)->First(type, name);
}

std::vector<std::uint8_t> ResourceTree::Serialize(std::uint32_t sectionRva) const {
    // Places first: every directory table breadth first, then the name
    // strings, then the data entries, then the blobs.
    std::vector<const ResourceDirectory*> directories;
    std::map<const ResourceDirectory*, std::size_t> directoryAt;
    std::size_t end = 0;
    std::deque<const ResourceDirectory*> queue{&root_};
    while (!queue.empty()) {
        const ResourceDirectory* directory = queue.front();
        queue.pop_front();
        directories.push_back(directory);
        directoryAt[directory] = end;
        end += kDirectoryHeaderSize + kEntrySize * directory->entries.size();
        for (const ResourceEntry& entry : directory->entries) {
            if (entry.directory) queue.push_back(entry.directory.get());
        }
    }
    std::map<const ResourceEntry*, std::size_t> nameAt;
    std::vector<const ResourceData*> blobs;
    for (const ResourceDirectory* directory : directories) {
        for (const ResourceEntry& entry : directory->entries) {
            if (!entry.key.id) {
                nameAt[&entry] = end;
                end += 2 + 2 * entry.key.name.size();
            }
            if (entry.data) blobs.push_back(entry.data.get());
        }
    }
    end = Align(end, 4);
    std::map<const ResourceData*, std::size_t> dataEntryAt;
    for (const ResourceData* blob : blobs) {
        dataEntryAt[blob] = end;
        end += kDataEntrySize;
    }
    std::map<const ResourceData*, std::size_t> blobAt;
    for (const ResourceData* blob : blobs) {
        end = Align(end, 8);
        blobAt[blob] = end;
        end += blob->bytes.size();
    }

    std::vector<std::uint8_t> out(end, 0);
    for (const ResourceDirectory* directory : directories) {
        const std::size_t at = directoryAt[directory];
        PutU32(out, at, directory->characteristics);
        PutU32(out, at + 4, directory->timeDateStamp);
        PutU16(out, at + 8, directory->majorVersion);
        PutU16(out, at + 10, directory->minorVersion);
        const auto named = std::count_if(directory->entries.begin(), directory->entries.end(),
                                         [](const ResourceEntry& e) { return !e.key.id; });
        PutU16(out, at + 12, static_cast<std::uint32_t>(named));
        PutU16(out, at + 14,
               static_cast<std::uint32_t>(directory->entries.size() - static_cast<std::size_t>(named)));
        std::size_t entryAt = at + kDirectoryHeaderSize;
        for (const ResourceEntry& entry : directory->entries) {
            if (entry.key.id) {
                PutU32(out, entryAt, *entry.key.id);
            } else {
                const std::size_t nameOffset = nameAt[&entry];
                PutU32(out, entryAt, kHighBit | static_cast<std::uint32_t>(nameOffset));
                PutU16(out, nameOffset, static_cast<std::uint32_t>(entry.key.name.size()));
                for (std::size_t i = 0; i < entry.key.name.size(); ++i)
                    PutU16(out, nameOffset + 2 + 2 * i, entry.key.name[i]);
            }
            if (entry.directory) {
                PutU32(out, entryAt + 4,
                       kHighBit | static_cast<std::uint32_t>(directoryAt[entry.directory.get()]));
            } else {
                PutU32(out, entryAt + 4, static_cast<std::uint32_t>(dataEntryAt[entry.data.get()]));
            }
            entryAt += kEntrySize;
        }
    }
    for (const ResourceData* blob : blobs) {
        const std::size_t at = dataEntryAt[blob];
        PutU32(out, at, sectionRva + static_cast<std::uint32_t>(blobAt[blob]));
        PutU32(out, at + 4, static_cast<std::uint32_t>(blob->bytes.size()));
        PutU32(out, at + 8, blob->codePage);
        std::copy(blob->bytes.begin(), blob->bytes.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(blobAt[blob]));
    }
    return out;
}

}  // namespace sfxpack
