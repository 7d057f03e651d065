// The whole resource directory of a PE32 image as a tree of directories and
// data blobs, read from the file's bytes (through
// package::ResourceDirectoryReader) and written back as a new resource
// section. The blobs are kept byte for byte; only their places change.
// Holds: ResourceKey, ResourceData, ResourceDirectory, ResourceEntry, ResourceTree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "package/PeLayout.h"

namespace sfxpack {

// A directory entry's name: an ID, or a UTF-16 string.
struct ResourceKey {
    std::optional<std::uint16_t> id;
    std::u16string name;  // when id is empty

    static ResourceKey Id(std::uint16_t value) { return ResourceKey{value, {}}; }
    bool operator==(const ResourceKey& other) const { return id == other.id && name == other.name; }
};

struct ResourceData {
    std::vector<std::uint8_t> bytes;
    std::uint32_t codePage = 0;
};

struct ResourceEntry;

struct ResourceDirectory {
    std::uint32_t characteristics = 0;
    std::uint32_t timeDateStamp = 0;
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::vector<ResourceEntry> entries;  // named entries first, then IDs, as the format orders them

    ResourceEntry* Find(const ResourceKey& key);
    const ResourceEntry* Find(const ResourceKey& key) const;
    // Adds an entry with key in its sorted place (IDs only) and returns it.
    ResourceEntry& InsertId(std::uint16_t id);
};

struct ResourceEntry {
    ResourceKey key;
    std::unique_ptr<ResourceDirectory> directory;  // either a subdirectory
    std::unique_ptr<ResourceData> data;            // or a data blob
};

class ResourceTree {
public:
    static constexpr std::uint16_t kIconType = package::pe::kIconType;
    static constexpr std::uint16_t kRcDataType = package::pe::kRcDataType;
    static constexpr std::uint16_t kGroupIconType = package::pe::kGroupIconType;
    static constexpr std::uint16_t kVersionType = package::pe::kVersionType;
    static constexpr std::uint16_t kManifestType = package::pe::kManifestType;

    // PackError naming file when data is not a PE32 image, has no resources
    // or a resource directory that points outside the file's sections.
    static ResourceTree Read(const std::uint8_t* data, std::size_t size, const std::filesystem::path& file);

    ResourceDirectory& Root() noexcept { return root_; }
    const ResourceDirectory& Root() const noexcept { return root_; }

    // The language entries of type/name, or nullptr.
    ResourceDirectory* Languages(std::uint16_t type, std::uint16_t name);
    const ResourceDirectory* Languages(std::uint16_t type, std::uint16_t name) const;
    // The data of the first language of type/name, or nullptr.
    const ResourceData* First(std::uint16_t type, std::uint16_t name) const;
    ResourceData* First(std::uint16_t type, std::uint16_t name);

    // The directory as a resource section placed at sectionRva: directory
    // tables, name strings, data entries, then each blob 8-byte aligned.
    std::vector<std::uint8_t> Serialize(std::uint32_t sectionRva) const;

private:
    explicit ResourceTree(ResourceDirectory root) : root_(std::move(root)) {}

    ResourceDirectory root_;
};

}  // namespace sfxpack
