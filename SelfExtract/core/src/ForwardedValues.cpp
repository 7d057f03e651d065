/*
 * Gathers the values forwarded to the setup, from stamped resources, the data trailer and a token
 * in the executable's name, and formats them as the values file's text.
 */
#include "sfx/ForwardedValues.h"

#include <boost/regex.hpp>

#include "package/DataTrailer.h"
#include "riviru/text/Utf.h"
#include "sfx/ExtractFolder.h"

namespace sfx {

namespace {

bool HasLineBreak(std::wstring_view text) noexcept {
    return text.find_first_of(L"\r\n") != std::wstring_view::npos;
}

}  // namespace

bool IsStampedResourceName(std::wstring_view name) noexcept {
    return name.substr(0, 3) == L"KVR" || name.substr(0, 3) == L"KV_";
}

std::wstring StampedResourceValue(const std::uint8_t* data, std::size_t size) {
    std::size_t length = 0;
    while (length < size && data[length] != 0) ++length;
    auto decoded = riviru::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(data), length));
    return decoded ? std::move(*decoded) : std::wstring();
}

riviru::HResult ParseDataTrailer(const std::uint8_t* data, std::size_t size, SetupValueMap& values) {
    values.clear();
    const std::optional<package::FoundDataTrailer> found = package::FindDataTrailer(data, size);
    if (!found) return riviru::kNoMoreItems;
    // A later item with the same key replaces an earlier one; an incomplete trailer keeps the
    // items read but reports kInvalidData.
    for (const package::DataTrailerItem& item : found->items) values[item.first] = item.second;
    return found->complete ? riviru::kOk : riviru::kInvalidData;
}

std::optional<std::wstring> FileNameToken(std::wstring_view executablePath) {
    // The base name must hold "--ph", exactly 16 letters or digits, then its end or a character
    // that is neither: "setup--phA1B2C3D4E5F6G7H8" gives "A1B2C3D4E5F6G7H8".
    static const boost::wregex kPattern(L".*--ph([0-9a-zA-Z]{16})(?:[^0-9a-zA-Z].*)?", boost::regex::perl);
    const std::wstring name = ExecutableBaseName(executablePath);
    // Over character pointers, as the stub's other wide patterns are searched.
    boost::wcmatch match;
    if (!boost::regex_match(name.c_str(), name.c_str() + name.size(), match, kPattern)) return std::nullopt;
    return match[1].str();
}

std::string FormatSetupValues(const SetupValueMap& values) {
    std::string text;
    for (const auto& [key, value] : values) {
        // Each pair is one line, so a pair whose key or value holds a line break is left out
        // rather than split across lines.
        if (HasLineBreak(key) || HasLineBreak(value)) continue;
        text += riviru::EncodeUtf8(key);
        text += '=';
        text += riviru::EncodeUtf8(value);
        text += "\r\n";
    }
    return text;
}

}  // namespace sfx
