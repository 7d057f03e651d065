/*
 * Reads one string property, chosen by key, of the shell item at a path. If the path cannot be
 * parsed, it throws. If the property is missing or unreadable, it returns an empty string.
 */
#include "riviru/shell/win/ShellItemString.h"

#include <shobjidl.h>

#include "ShellErrors.h"
#include "riviru/win/UniqueResource.h"

namespace riviru {

std::wstring GetShellItemString(const std::wstring& path, const PROPERTYKEY& key) {
    win::com_ptr<IShellItem2> item;
    const HRESULT hr = ::SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem2, item.put_void());
    if (FAILED(hr)) shell_detail::ThrowHResult(hr, "Could not get display name from path");
    wchar_t* text = nullptr;
    if (FAILED(item->GetString(key, &text)) || text == nullptr) return {};
    const win::unique_task_memory owned(text);
    // The return value is built from text before owned is destroyed and frees the buffer.
    return text;
}

}  // namespace riviru
