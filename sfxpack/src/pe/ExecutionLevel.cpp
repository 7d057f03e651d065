/*
 * Finds the level attribute of requestedExecutionLevel by scanning the text rather than parsing
 * XML. Find returns the byte range between the value's quotes. Read copies that range out, and
 * Rewrite splices a new value into it, so no other byte moves.
 */
#include "ExecutionLevel.h"

namespace sfxpack {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

bool ExecutionLevel::IsKnown(std::string_view level) noexcept {
    return level == "asInvoker" || level == "highestAvailable" || level == "requireAdministrator";
}

// The element may carry a namespace prefix ("<ms_asmv3:requestedExecutionLevel").
std::optional<ExecutionLevel::ValueRange> ExecutionLevel::Find(const std::string& text) {
    const std::string element = "requestedExecutionLevel";
    for (std::size_t at = text.find(element); at != std::string::npos; at = text.find(element, at + 1)) {
        // An occurrence counts only when '<' or a namespace prefix's ':' stands just before it, so
        // the name inside other words or text is passed over.
        if (at == 0 || (text[at - 1] != '<' && text[at - 1] != ':')) continue;
        const std::size_t tagEnd = text.find('>', at);
        if (tagEnd == std::string::npos) return std::nullopt;
        std::size_t i = at + element.size();
        while (i < tagEnd) {
            while (i < tagEnd && IsSpace(text[i])) ++i;
            const std::size_t nameBegin = i;
            while (i < tagEnd && !IsSpace(text[i]) && text[i] != '=' && text[i] != '/') ++i;
            const std::string name = text.substr(nameBegin, i - nameBegin);
            while (i < tagEnd && IsSpace(text[i])) ++i;
            // A word with no '=' after it, such as the '/' of "/>", is stepped past by one
            // character and the scan of the tag goes on.
            if (i >= tagEnd || text[i] != '=') {
                ++i;
                continue;
            }
            ++i;
            while (i < tagEnd && IsSpace(text[i])) ++i;
            // An unquoted value ends the whole search with nothing found; later occurrences are
            // not tried.
            if (i >= tagEnd || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
            const char quote = text[i];
            const std::size_t valueBegin = i + 1;
            const std::size_t valueEnd = text.find(quote, valueBegin);
            // A closing quote missing, or lying beyond the tag's '>', also ends the search with
            // nothing found.
            if (valueEnd == std::string::npos || valueEnd > tagEnd) return std::nullopt;
            if (name == "level") return ValueRange{valueBegin, valueEnd};
            // The values of other attributes are skipped whole, so the word level inside one of
            // them is never taken for the attribute.
            i = valueEnd + 1;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ExecutionLevel::Read(const std::vector<std::uint8_t>& manifest) {
    const std::string text(manifest.begin(), manifest.end());
    const auto range = Find(text);
    if (!range) return std::nullopt;
    return text.substr(range->begin, range->end - range->begin);
}

bool ExecutionLevel::Rewrite(std::vector<std::uint8_t>& manifest, std::string_view level) {
    const std::string text(manifest.begin(), manifest.end());
    const auto range = Find(text);
    if (!range) return false;
    // The bytes before the range, then level, then the bytes after it. A value at bytes 10 to 19
    // keeps bytes 0 to 9 and 19 onward. level is not checked against IsKnown here.
    std::vector<std::uint8_t> rewritten(manifest.begin(),
                                        manifest.begin() + static_cast<std::ptrdiff_t>(range->begin));
    rewritten.insert(rewritten.end(), level.begin(), level.end());
    rewritten.insert(rewritten.end(), manifest.begin() + static_cast<std::ptrdiff_t>(range->end),
                     manifest.end());
    manifest = std::move(rewritten);
    return true;
}

}  // namespace sfxpack
