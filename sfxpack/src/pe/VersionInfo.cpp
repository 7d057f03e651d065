#include "VersionInfo.h"

#include <algorithm>

#include "package/ByteOrder.h"

namespace sfxpack {

namespace {

using package::AppendU16;
using package::ReadU16;
using package::ReadU32;

constexpr std::size_t kFixedInfoSize = 52;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr int kMaxDepth = 8;

std::size_t Align4(std::size_t value) {
    return (value + 3) & ~std::size_t{3};
}

// The block at offset, ending at most at limit; offsets count from the
// resource's start, to which the padding is aligned.
std::optional<VersionBlock> ReadBlock(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                                      std::size_t limit, int depth) {
    if (depth > kMaxDepth || offset + 6 > limit) return std::nullopt;
    const std::size_t length = ReadU16(bytes.data() + offset);
    const std::size_t valueLength = ReadU16(bytes.data() + offset + 2);
    VersionBlock block;
    block.type = ReadU16(bytes.data() + offset + 4);
    const std::size_t end = offset + length;
    if (length < 6 || end > limit) return std::nullopt;
    std::size_t at = offset + 6;
    for (;;) {
        if (at + 2 > end) return std::nullopt;
        const char16_t c = ReadU16(bytes.data() + at);
        at += 2;
        if (c == 0) break;
        block.key += c;
    }
    at = Align4(at);
    const std::size_t valueBytes =
        std::min(block.type == 1 ? valueLength * 2 : valueLength, end - std::min(end, at));
    // Text cut by the block's end keeps whole UTF-16 units only: a half unit
    // would be written back with a value length that no longer covers it.
    const std::size_t kept = block.type == 1 ? valueBytes & ~std::size_t{1} : valueBytes;
    if (at < end)
        block.value.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + kept));
    at = Align4(at + valueBytes);
    while (at < end) {
        auto child = ReadBlock(bytes, at, end, depth + 1);
        if (!child) return std::nullopt;
        at = Align4(at + ReadU16(bytes.data() + at));
        block.children.push_back(std::move(*child));
    }
    return block;
}

void Pad(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

void WriteBlock(const VersionBlock& block, std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    out.resize(start + 6, 0);
    const std::size_t valueLength = block.type == 1 ? block.value.size() / 2 : block.value.size();
    package::WriteU16(out.data() + start + 2, static_cast<std::uint16_t>(valueLength));
    package::WriteU16(out.data() + start + 4, block.type);
    for (const char16_t c : block.key) AppendU16(out, c);
    AppendU16(out, 0);
    Pad(out);
    out.insert(out.end(), block.value.begin(), block.value.end());
    for (const VersionBlock& child : block.children) {
        Pad(out);
        WriteBlock(child, out);
    }
    package::WriteU16(out.data() + start, static_cast<std::uint16_t>(out.size() - start));
}

std::vector<std::uint8_t> TextValue(const std::u16string& text) {
    std::vector<std::uint8_t> value;
    for (const char16_t c : text) AppendU16(value, c);
    AppendU16(value, 0);
    return value;
}

std::u16string Text(const std::vector<std::uint8_t>& value) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        const char16_t c = ReadU16(value.data() + i);
        if (c == 0) break;
        text += c;
    }
    return text;
}

}  // namespace

std::optional<VersionInfo> VersionInfo::Parse(const std::vector<std::uint8_t>& bytes) {
    auto root = ReadBlock(bytes, 0, bytes.size(), 0);
    if (!root || root->key != u"VS_VERSION_INFO" || root->value.size() != kFixedInfoSize ||
        ReadU32(root->value.data()) != kFixedInfoSignature) {
        return std::nullopt;
    }
    return VersionInfo(std::move(*root));
}

std::vector<std::uint8_t> VersionInfo::Serialize() const {
    std::vector<std::uint8_t> out;
    WriteBlock(root_, out);
    return out;
}

std::vector<std::pair<std::u16string, std::u16string>> VersionInfo::Strings() const {
    std::vector<std::pair<std::u16string, std::u16string>> strings;
    for (const VersionBlock& info : root_.children) {
        if (info.key != u"StringFileInfo" || info.children.empty()) continue;
        for (const VersionBlock& string : info.children.front().children) {
            strings.emplace_back(string.key, Text(string.value));
        }
        break;
    }
    return strings;
}

void VersionInfo::SetString(const std::u16string& key, const std::u16string& value) {
    for (VersionBlock& info : root_.children) {
        if (info.key != u"StringFileInfo") continue;
        for (VersionBlock& table : info.children) {
            VersionBlock* target = nullptr;
            for (VersionBlock& string : table.children) {
                if (string.key == key) target = &string;
            }
            if (!target) {
                table.children.push_back(VersionBlock{key, 1, {}, {}});
                target = &table.children.back();
            }
            target->type = 1;
            target->value = TextValue(value);
        }
    }
}

VersionInfo::Numbers VersionInfo::Fixed(std::size_t offset) const {
    const std::uint32_t high = ReadU32(root_.value.data() + offset);
    const std::uint32_t low = ReadU32(root_.value.data() + offset + 4);
    return {static_cast<std::uint16_t>(high >> 16), static_cast<std::uint16_t>(high),
            static_cast<std::uint16_t>(low >> 16), static_cast<std::uint16_t>(low)};
}

void VersionInfo::SetFixed(std::size_t offset, const Numbers& numbers) {
    const std::uint32_t words[] = {(std::uint32_t{numbers[0]} << 16) | numbers[1],
                                   (std::uint32_t{numbers[2]} << 16) | numbers[3]};
    for (std::size_t w = 0; w < 2; ++w) package::WriteU32(root_.value.data() + offset + 4 * w, words[w]);
}

}  // namespace sfxpack
