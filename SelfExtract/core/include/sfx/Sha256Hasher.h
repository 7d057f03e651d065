// SHA-256 (FIPS 180-4) over bytes given in pieces, computed by the 7-Zip
// engine's implementation (which uses the processor's SHA instructions where
// it has them). The engine library of the program provides the code: the
// stub's decoder library, or sfxpack's packing library.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace sfx {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    void Update(const void* data, std::size_t size) noexcept;
    // The digest of everything given so far; the hasher starts over.
    Sha256Digest Finish() noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sfx
