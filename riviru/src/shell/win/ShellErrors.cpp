/*
 * Turns an interface id into its braced text form for error messages. It returns an empty string
 * if the conversion fails.
 */
#include "ShellErrors.h"

#include <objbase.h>

#include "riviru/win/UniqueResource.h"

namespace riviru::shell_detail {

std::string InterfaceIdText(REFIID iid) {
    wchar_t* text = nullptr;
    if (FAILED(::StringFromCLSID(iid, &text)) || text == nullptr) return {};
    const win::unique_task_memory owned(text);
    std::string result;
    // Each wide character is narrowed by a plain cast; this is lossless because the text holds
    // only ASCII.
    for (const wchar_t* c = text; *c != L'\0'; ++c)
        result += static_cast<char>(*c);  // hex digits, braces, hyphens
    return result;
}

}  // namespace riviru::shell_detail
