#include "toolkit/LinkMarkup.h"

#include <iterator>
#include <stdexcept>

#include <boost/regex.hpp>

#include "riviru/text/Utf.h"

namespace toolkit {
namespace {

// The RTF is UTF-8 bytes. The patterns run over the bytes widened one to one
// into wide characters (WidenBytes), so that the program carries one regex
// engine, the wide one its other searches need anyway; a position in the
// widened copy is the same position in the bytes. The markup is ASCII, so
// matching is as over the bytes: "." takes any byte, and the white space
// after LINK is spelled out as the classic locale's, so that no byte above
// 0x7F counts.

// Perl format: "$n" inserts a group, each backslash pair yields one backslash.
constexpr wchar_t kHyperlinkFieldFormat[] =
    L"{\\\\field{\\\\*\\\\fldinst{HYPERLINK \"$2\"}}{\\\\fldrslt{$1}}}{\\\\v *KVLINKEND}";

// Compiled once; searching a shared pattern from several threads is safe.
const boost::wregex& HashLinkPattern() {
    static const boost::wregex pattern(L"#LINK#(.*?)#(.*?)##");
    return pattern;
}

const boost::wregex& AngleLinkPattern() {
    static const boost::wregex pattern(L"<LINK[ \\t\\n\\v\\f\\r]+(.*?)\\|(.*?)>");
    return pattern;
}

const boost::wregex& EitherLinkPattern() {
    static const boost::wregex pattern(L"#LINK#(.*?)#(.*?)##|<LINK[ \\t\\n\\v\\f\\r]+(.*?)\\|(.*?)>");
    return pattern;
}

const boost::wregex& HyperlinkTextPattern() {
    static const boost::wregex pattern(L"HYPERLINK \".*?\"(.*?)\\*KVLINKEND");
    return pattern;
}

// The replacement over character pointers: the one matcher the searches
// instantiate as well (each iterator type costs the program a matcher's code).
std::wstring ReplaceAll(std::wstring_view text, const boost::wregex& pattern, const wchar_t* format) {
    std::wstring result;
    boost::regex_replace(std::back_inserter(result), text.data(), text.data() + text.size(), pattern, format);
    return result;
}

std::string ConvertWith(std::string_view rtf, const wchar_t* format) {
    try {
        const std::wstring hashConverted = ReplaceAll(riviru::WidenBytes(rtf), HashLinkPattern(), format);
        return riviru::NarrowBytes(ReplaceAll(hashConverted, AngleLinkPattern(), format));
    } catch (const std::runtime_error&) {
        // Too complex a match (boost::regex_error): show the text as typed.
        return std::string(rtf);
    }
}

// What the RTF escaping of the message made of a text: \\, \{ and \} stand
// for the characters themselves; the bytes are UTF-8.
std::wstring UnescapeRtfText(std::string_view escaped) {
    std::string bytes;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 1 < escaped.size() &&
            (escaped[i + 1] == '\\' || escaped[i + 1] == '{' || escaped[i + 1] == '}')) {
            ++i;
        }
        bytes.push_back(escaped[i]);
    }
    return riviru::DecodeUtf8(bytes).value_or(std::wstring());
}

}  // namespace

std::string ConvertLinkMarkup(std::string_view rtf) {
    return ConvertWith(rtf, kHyperlinkFieldFormat);
}

std::string StripLinkMarkup(std::string_view rtf, std::vector<PlainLink>& links) {
    links.clear();
    std::string stripped;
    try {
        const std::wstring wide = riviru::WidenBytes(rtf);
        const wchar_t* const begin = wide.data();
        // The bytes of a group, found by its position in the widened copy.
        const auto bytesOf = [&](const boost::wcsub_match& group) {
            return rtf.substr(static_cast<std::size_t>(group.first - begin),
                              static_cast<std::size_t>(group.second - group.first));
        };
        std::size_t rest = 0;
        for (boost::wcregex_iterator it(begin, begin + wide.size(), EitherLinkPattern()), last; it != last;
             ++it) {
            const auto& match = *it;
            const bool hash = match[1].matched;
            const std::string_view text = bytesOf(match[hash ? 1 : 3]);
            const std::string_view url = bytesOf(match[hash ? 2 : 4]);
            stripped.append(rtf.substr(rest, static_cast<std::size_t>(match[0].first - begin) - rest));
            stripped.append(text);
            links.push_back({UnescapeRtfText(text), UnescapeRtfText(url)});
            rest = static_cast<std::size_t>(match[0].second - begin);
        }
        stripped.append(rtf.substr(rest));
    } catch (const std::runtime_error&) {
        links.clear();
        return std::string(rtf);
    }
    return stripped;
}

std::vector<LinkTextRange> FindHyperlinkTexts(std::wstring_view text) {
    std::vector<LinkTextRange> ranges;
    const wchar_t* const begin = text.data();
    const wchar_t* const end = begin + text.size();
    try {
        for (boost::wcregex_iterator it(begin, end, HyperlinkTextPattern()), last; it != last; ++it) {
            const auto& group = (*it)[1];
            ranges.push_back({static_cast<std::size_t>(group.first - begin),
                              static_cast<std::size_t>(group.second - begin)});
        }
    } catch (const std::runtime_error&) {
        ranges.clear();
    }
    return ranges;
}

LinkTarget ParseLinkRangeText(std::wstring_view rangeText) {
    LinkTarget target;
    if (rangeText.substr(0, 9) == L"HYPERLINK") {
        const auto open = rangeText.find(L'"');
        if (open == std::wstring_view::npos) return target;
        const auto close = rangeText.find(L'"', open + 1);
        if (close == std::wstring_view::npos) return target;
        target.url.assign(rangeText.substr(open + 1, close - open - 1));
        target.text.assign(rangeText.substr(close + 1));
        return target;
    }
    target.text.assign(rangeText);
    if (rangeText.substr(0, 4) == L"www.") target.url = L"http://";
    target.url.append(rangeText.substr(0, rangeText.find_first_of(L" \t\n\r")));
    return target;
}

}  // namespace toolkit
