#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pe/VersionInfo.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Pad(Bytes& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

// A version block: length, value length, type, key, value, children.
Bytes Block(const std::u16string& key, const Bytes& value, std::uint16_t valueLength, std::uint16_t type,
            const std::vector<Bytes>& children = {}) {
    Bytes out(6, 0);
    for (const char16_t c : key) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.insert(out.end(), {0, 0});
    Pad(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        Pad(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    const auto put = [&out](std::size_t at, std::size_t v) {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    put(0, out.size());
    put(2, valueLength);
    put(4, type);
    return out;
}

Bytes FixedInfo() {
    Bytes fixed(52, 0);
    const std::uint32_t signature = 0xFEEF04BD;
    for (std::size_t i = 0; i < 4; ++i) fixed[i] = static_cast<std::uint8_t>(signature >> (8 * i));
    return fixed;
}

}  // namespace

// A text value that its block cuts within a UTF-16 unit: the half unit is
// dropped, so that what is written back reads the same and writes the same.
TEST(VersionInfo, TextCutWithinAUnitKeepsWholeUnits) {
    const Bytes cutText = {'P', 0, 'r', 0, 'o'};  // "Pr" and half an "o"
    const Bytes string = Block(u"ProductName", cutText, 5, 1);
    const Bytes table = Block(u"040904B0", {}, 0, 1, {string});
    const Bytes info = Block(u"StringFileInfo", {}, 0, 1, {table});
    const Bytes resource = Block(u"VS_VERSION_INFO", FixedInfo(), 52, 0, {info});

    const auto version = sfxpack::VersionInfo::Parse(resource);
    ASSERT_TRUE(version);
    ASSERT_EQ(version->Strings().size(), 1u);
    EXPECT_EQ(version->Strings()[0].second, u"Pr");
    const Bytes written = version->Serialize();
    const auto again = sfxpack::VersionInfo::Parse(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Strings(), version->Strings());
    EXPECT_EQ(again->Serialize(), written);
}
