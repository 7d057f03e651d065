#include "sfx/ConfigKey.h"

#include "package/ByteOrder.h"
#include "sfx/ConfigKeyConstants.h"

namespace sfx {

ConfigKey BuildConfigKey() noexcept {
    ConfigKey key{};
    for (std::size_t word = 0; word < 4; ++word) {
        // volatile keeps the compiler from folding the words into one constant
        // block of key bytes.
        volatile std::uint32_t value = kConfigKeyWords[word];
        package::WriteU32(key.data() + word * 4, value);
    }
    return key;
}

}  // namespace sfx
