// Names of parameterised test cases whose parameter is a piece of text.
#pragma once

#include <cstddef>
#include <string>

namespace sfx_test {

// The case's index, then the ASCII letters and digits of its text with one '_'
// for each run of other characters: "3_Key_quoted_value". GoogleTest takes only
// letters, digits and '_' in a name; the index keeps apart texts that differ
// only in the characters left out. nullptr gives "3_null".
inline std::string NameFromText(std::size_t index, const wchar_t* text) {
    std::string name = std::to_string(index);
    if (text == nullptr) {
        return name + "_null";
    }
    bool gap = true;
    for (const wchar_t* p = text; *p; ++p) {
        const wchar_t c = *p;
        const bool ascii = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
        if (!ascii) {
            gap = true;
            continue;
        }
        if (gap) {
            name += '_';
            gap = false;
        }
        name += static_cast<char>(c);
    }
    return name;
}

}  // namespace sfx_test
