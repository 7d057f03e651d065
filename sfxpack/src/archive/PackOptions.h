// How sfxpack packs a folder into the package's 7z archive.
#pragma once
#include <cstdint>
#include <optional>

namespace sfxpack {

enum class PackMethod { Lzma2, Lzma, Ppmd, Copy };

// LZMA2 starts an independent block every this many bytes unless told
// otherwise, so that the stub's decoder can spread one stream over cores.
inline constexpr std::uint64_t kDefaultLzma2BlockSize = 64ull << 20;

struct PackOptions {
    PackMethod method = PackMethod::Lzma2;
    int level = 5;  // 0-9, 7-Zip's levels
    // LZMA2 block size; 0 = one block per stream (no independent blocks).
    std::uint64_t blockSize = kDefaultLzma2BlockSize;
    // Largest solid block (7z folder) in bytes; nullopt: the engine's default
    // for the level; 0: every file in a block of its own.
    std::optional<std::uint64_t> solidBlockSize;
    unsigned threads = 0;  // 0: every core of this machine
    // Seconds since 1970: every timestamp later than this is stored as this
    // (SOURCE_DATE_EPOCH); nullopt: the files' own times.
    std::optional<std::int64_t> timeLimit;
};

}  // namespace sfxpack
