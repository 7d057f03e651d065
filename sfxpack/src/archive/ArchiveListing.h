// What the 7-Zip engine reads from a 7z archive: its entries, the methods
// its coders use and how many bytes it spans. Built on the engine's own
// handler, so an archive lists here exactly when the stub can open it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sfxpack {

struct ArchiveEntry {
    std::string path;  // UTF-8, folders separated by '\', as the stub sees it
    bool isFolder = false;
    std::uint64_t size = 0;
};

struct ArchiveListing {
    std::vector<ArchiveEntry> entries;  // in the archive's order
    // Every coder of every block, once each in first-seen order: the
    // engine's name ("LZMA2", "BCJ", "7zAES") or, for a method it does not
    // know, the method id in hexadecimal ("040202").
    std::vector<std::string> methods;
    std::uint64_t physicalSize = 0;  // bytes from the signature to the archive's end
    bool encryptedNames = false;     // the entry list itself is enciphered: nothing could be listed
};

// Opens the archive that lies at [offset, offset + size) of file through the
// engine and lists it. PackError naming file when the bytes are no complete
// 7z archive (cut short, damaged headers, bytes after its end).
ArchiveListing ListArchive(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t size);

// Decodes every entry of the listed archive without writing anything, as
// `7zz t` does: PackError naming file and the first entry whose data is
// damaged. An archive whose data is enciphered is not tested (false): that
// needs its password.
bool TestArchive(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t size);

// Method name or hex id as in ArchiveListing::methods: a readable name for
// the well-known methods the engine here does not carry ("BZip2" for "040202").
std::string DescribeMethod(const std::string& method);

}  // namespace sfxpack
