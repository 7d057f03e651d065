/*
 * Wraps uxtheme functions so callers work whether or not the library or a given export exists. The
 * library is loaded once from the system folder. Each wrapper resolves its own function on its
 * first call into a function-local static, then either forwards the call or returns a neutral
 * result: FALSE, a null theme, or E_NOTIMPL.
 */
#include "riviru/win/ThemeLibrary.h"

#include "riviru/win/SystemLibrary.h"

namespace riviru::win::theme {

namespace {

// The library, loaded once and kept for the life of the process.
HMODULE Library() noexcept {
    // A failed load is cached as null too, so later calls do not retry; the handle is never freed.
    static const HMODULE library = LoadSystemLibrary(L"uxtheme.dll");
    return library;
}

// Returns null when either the library or the export is missing. The cast goes through void* to
// reach the function pointer type.
template <typename Function>
Function Lookup(const char* name) noexcept {
    HMODULE library = Library();
    return library == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

}  // namespace

BOOL IsThemeActive() noexcept {
    // Function-local statics are initialised once, even when several threads make their first call
    // at the same time.
    static const auto function = Lookup<BOOL(WINAPI*)()>("IsThemeActive");
    return function != nullptr ? function() : FALSE;
}

HTHEME OpenThemeData(HWND window, LPCWSTR classList) noexcept {
    static const auto function = Lookup<HTHEME(WINAPI*)(HWND, LPCWSTR)>("OpenThemeData");
    return function != nullptr ? function(window, classList) : nullptr;
}

HRESULT CloseThemeData(HTHEME theme) noexcept {
    static const auto function = Lookup<HRESULT(WINAPI*)(HTHEME)>("CloseThemeData");
    // E_NOTIMPL is returned in place of the call when the function could not be found.
    return function != nullptr ? function(theme) : E_NOTIMPL;
}

HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                            const RECT* clip) noexcept {
    static const auto function =
        Lookup<HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*)>("DrawThemeBackground");
    return function != nullptr ? function(theme, dc, part, state, rect, clip) : E_NOTIMPL;
}

HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect) noexcept {
    static const auto function =
        Lookup<HRESULT(WINAPI*)(HWND, HDC, const RECT*)>("DrawThemeParentBackground");
    return function != nullptr ? function(window, dc, rect) : E_NOTIMPL;
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state) noexcept {
    static const auto function =
        Lookup<BOOL(WINAPI*)(HTHEME, int, int)>("IsThemeBackgroundPartiallyTransparent");
    return function != nullptr ? function(theme, part, state) : FALSE;
}

HRESULT GetThemeInt(HTHEME theme, int part, int state, int property, int* value) noexcept {
    static const auto function = Lookup<HRESULT(WINAPI*)(HTHEME, int, int, int, int*)>("GetThemeInt");
    return function != nullptr ? function(theme, part, state, property, value) : E_NOTIMPL;
}

}  // namespace riviru::win::theme
