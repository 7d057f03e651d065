#include "common/setup/win/SetupLogCodePage.h"

#include <windows.h>

#include <clocale>

namespace kvmsi {

unsigned SetupLogCodePage() {
    return ___lc_codepage_func();
}

std::string EncodeSetupLogText(std::wstring_view text, unsigned codePage) {
    const std::size_t end = text.find(L'\0');
    if (end != std::wstring_view::npos) text = text.substr(0, end);
    std::string out;
    const int length = static_cast<int>(text.size());
    int size = 0;
    const char* defaultChar = "?";
    if (codePage != 0 && length > 0) {
        // Flags 0, as the C runtime converts: a close relative where the code
        // page has one, else the default character.
        size = ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, defaultChar, nullptr);
        if (size == 0 && ::GetLastError() == ERROR_INVALID_PARAMETER) {
            // UTF-8 and a few others take no default character (UTF-8 holds
            // every character anyway).
            defaultChar = nullptr;
            size = ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
        }
    }
    if (size > 0) {
        out.resize(static_cast<std::size_t>(size));
        size =
            ::WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), size, defaultChar, nullptr);
        out.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        return out;
    }
    // The C locale (and a code page the system does not know): the first
    // 256 characters, one byte each, as the C runtime's C locale has them.
    out.reserve(text.size());
    for (const wchar_t c : text) out += static_cast<unsigned>(c) <= 0xFF ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace kvmsi
