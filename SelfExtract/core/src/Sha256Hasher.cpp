/*
 * Keeps the C SHA-256 context behind a pointer. The constructor initialises it, Update feeds it
 * bytes, and Finish writes the digest into a zero-initialised array.
 */
#include "sfx/Sha256Hasher.h"

#include "Sha256.h"

namespace sfx {

struct Sha256Hasher::State {
    CSha256 sha;
};

Sha256Hasher::Sha256Hasher() : state_(std::make_unique<State>()) {
    Sha256_Init(&state_->sha);
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::Update(const void* data, std::size_t size) noexcept {
    Sha256_Update(&state_->sha, static_cast<const Byte*>(data), size);
}

Sha256Digest Sha256Hasher::Finish() noexcept {
    Sha256Digest digest{};
    Sha256_Final(&state_->sha, digest.data());
    return digest;
}

}  // namespace sfx
