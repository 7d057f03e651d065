// Packs a folder of product files into a new 7z archive with the 7-Zip
// engine's own 7z writer and encoders.
#pragma once
#include <cstdint>
#include <filesystem>

#include "archive/PackOptions.h"

namespace sfxpack {

class PackProgress;

struct ArchiveSummary {
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
    std::uint64_t bytes = 0;  // of the files, before packing
};

// Every file and folder below dir (dir itself is not an entry) goes into a
// new archive at archive, which is replaced if it exists: folders and empty
// files included, names relative to dir in a stable order, links to files
// packed as the files they name. Names the stub could not extract (those
// package::FindEntryPathProblem finds a problem in, names holding a
// backslash, two names differing only in case, names that are not UTF-8)
// are refused before anything is written, every one of the folder in one
// PackError. PackError naming the file at fault.
ArchiveSummary WriteFolderArchive(const std::filesystem::path& dir, const std::filesystem::path& archive,
                                  const PackOptions& options, PackProgress* progress);

}  // namespace sfxpack
