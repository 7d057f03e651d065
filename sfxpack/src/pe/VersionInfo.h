// A VS_VERSIONINFO resource as a tree of its blocks (key, type, value,
// children), read and written back with the lengths and 4-byte padding the
// format asks for, so that strings can change length. Edits: the strings of
// every StringFileInfo table and the version numbers of VS_FIXEDFILEINFO.
// Holds: VersionBlock, VersionInfo.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sfxpack {

struct VersionBlock {
    std::u16string key;
    std::uint16_t type = 0;           // 1: the value is text, 0: binary
    std::vector<std::uint8_t> value;  // text with its terminating zero
    std::vector<VersionBlock> children;
};

class VersionInfo {
public:
    using Numbers = std::array<std::uint16_t, 4>;  // major, minor, build, revision

    // nullopt when bytes are no VS_VERSIONINFO with a VS_FIXEDFILEINFO.
    static std::optional<VersionInfo> Parse(const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> Serialize() const;

    // The strings of the first string table, in order.
    std::vector<std::pair<std::u16string, std::u16string>> Strings() const;
    // Sets key in every string table, appending it where it is missing.
    void SetString(const std::u16string& key, const std::u16string& value);

    Numbers FileVersion() const { return Fixed(8); }
    Numbers ProductVersion() const { return Fixed(16); }
    void SetFileVersion(const Numbers& numbers) { SetFixed(8, numbers); }
    void SetProductVersion(const Numbers& numbers) { SetFixed(16, numbers); }

private:
    explicit VersionInfo(VersionBlock root) : root_(std::move(root)) {}
    Numbers Fixed(std::size_t offset) const;
    void SetFixed(std::size_t offset, const Numbers& numbers);

    VersionBlock root_;
};

}  // namespace sfxpack
