/*
 * Enciphers the configuration text into the block the stub reads: IV, then AES-128-CBC ciphertext
 * of the padded text. MakeConfigBlock derives the key, asks ivSource for IVs in attempt order 0 to
 * 7, and returns the first block in which the end marker does not occur.
 */
#include "ConfigCipher.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "sfx/ConfigBlock.h"

namespace sfxpack {

std::vector<std::uint8_t> EncipherConfigBlock(const std::vector<std::uint8_t>& text,
                                              const riviru::Aes128::Block& iv, const sfx::ConfigKey& key) {
    // Always at least one byte of padding, so the stub's rule (drop as many
    // bytes as the last one says) gives back the text exactly.
    const std::size_t pad = riviru::Aes128::kBlockSize - text.size() % riviru::Aes128::kBlockSize;
    std::vector<std::uint8_t> plain(text);
    plain.insert(plain.end(), pad, static_cast<std::uint8_t>(pad));
    const riviru::Aes128 cipher(key);
    const auto ciphertext = riviru::AesCbcEncrypt(cipher, iv, plain.data(), plain.size());
    // The IV goes in front of the ciphertext, in the clear.
    std::vector<std::uint8_t> block(iv.begin(), iv.end());
    block.insert(block.end(), ciphertext.begin(), ciphertext.end());
    return block;
}

riviru::Aes128::Block RandomIv() {
    // A new random_device is made on each call; each of the 16 bytes is drawn from 0 to 255.
    std::random_device random;
    std::uniform_int_distribution<int> byte(0, 255);
    riviru::Aes128::Block iv{};
    for (auto& b : iv) b = static_cast<std::uint8_t>(byte(random));
    return iv;
}

std::vector<std::uint8_t> MakeConfigBlock(const std::vector<std::uint8_t>& text, const IvSource& ivSource) {
    const auto endMarker = sfx::BuildEndMarker();
    const sfx::ConfigKey key = sfx::BuildConfigKey();
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto block = EncipherConfigBlock(text, ivSource(attempt), key);
        if (std::search(block.begin(), block.end(), endMarker.begin(), endMarker.end()) == block.end()) {
            return block;
        }
    }
    // After eight failed attempts the error is a runtime_error rather than a PackError.
    throw std::runtime_error("every IV tried cuts the configuration block");
}

}  // namespace sfxpack
