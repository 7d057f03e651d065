// The level attribute of the requestedExecutionLevel element of an
// application manifest (UTF-8 XML), read and rewritten in place: every other
// byte of the manifest stays as it is.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sfxpack {

class ExecutionLevel {
public:
    // asInvoker, highestAvailable or requireAdministrator.
    static bool IsKnown(std::string_view level) noexcept;

    // The attribute's value, or nullopt when the manifest has none.
    static std::optional<std::string> Read(const std::vector<std::uint8_t>& manifest);

    // False, leaving manifest unchanged, when it has no such attribute.
    static bool Rewrite(std::vector<std::uint8_t>& manifest, std::string_view level);

private:
    struct ValueRange {
        std::size_t begin;
        std::size_t end;
    };
    static std::optional<ValueRange> Find(const std::string& text);
};

}  // namespace sfxpack
