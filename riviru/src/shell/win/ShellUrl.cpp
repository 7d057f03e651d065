/*
 * Converts between file URLs and local paths with the shell's path functions, throwing on any
 * failure.
 */
#include "riviru/shell/win/ShellUrl.h"

#include <windows.h>

#include <shlwapi.h>

#include "ShellErrors.h"

namespace riviru {

std::wstring PathFromUrl(const std::wstring& url) {
    wchar_t* path = nullptr;
    const HRESULT hr = ::PathCreateFromUrlAlloc(url.c_str(), &path, 0);
    if (FAILED(hr)) shell_detail::ThrowHResult(hr, "Could not create path from URL");
    // The result is copied before the buffer is released with LocalFree.
    std::wstring result = path != nullptr ? path : L"";
    ::LocalFree(path);
    return result;
}

std::wstring UrlFromPath(const std::wstring& path) {
    // INTERNET_MAX_URL_LENGTH and the terminating zero.
    wchar_t url[2084];
    DWORD length = 2084;
    const HRESULT hr = ::UrlCreateFromPathW(path.c_str(), url, &length, 0);
    if (FAILED(hr)) shell_detail::ThrowHResult(hr, "Could not create URL from path");
    // On success, length is the character count without the terminating zero. An URL too long for
    // the buffer makes the call fail and throw.
    return std::wstring(url, length);
}

}  // namespace riviru
