// The 7z methods and filters the stub's archive engine decodes, by the
// engine's own names. The Windows tests compare this list with the codecs
// the stub's engine registers, so sfxpack's checks cannot drift from it.
#pragma once
#include <array>
#include <string_view>

namespace sfx {

inline constexpr std::array<std::string_view, 17> kDecoderMethods = {
    "Copy", "LZMA",  "LZMA2", "PPMD",  "BCJ",   "BCJ2",  "ARM64", "ARM",  "ARMT",
    "PPC",  "SPARC", "IA64",  "RISCV", "Delta", "Swap2", "Swap4", "7zAES"};

}  // namespace sfx
