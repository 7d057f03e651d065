/*
 * Binds C++ objects to windows by storing the object pointer in a window property and replacing
 * the window procedure with a shared thunk. The thunk finds the object through that property,
 * records the message in current_ so Default() can forward it to the saved previous procedure, and
 * keeps exceptions from crossing the window manager. WM_COMMAND and WM_NOTIFY are offered first to
 * the object attached to the sending control, then to this window's handlers, then to Default().
 * After WM_NCDESTROY the thunk detaches the object and calls PostNcDestroy.
 */
#include "framework/Wnd.h"

#include <vector>

#include "framework/WinApp.h"

namespace fw {

namespace {
// The window property that carries the attached object.
constexpr wchar_t kObjectProperty[] = L"fw.CWnd";
}  // namespace

CWnd::~CWnd() {
    // IsWindow skips a handle that is already destroyed; otherwise the window gets its previous
    // procedure back and loses the property, so it no longer points at this object.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) UnsubclassWindow();
}

CWnd* CWnd::FromHandlePermanent(HWND window) noexcept {
    if (window == nullptr) return nullptr;
    // Windows without the property, including ones attached by other code, give null.
    return static_cast<CWnd*>(::GetPropW(window, kObjectProperty));
}

bool CWnd::Attach(HWND window, bool callPreSubclass) {
    // Refuses a null or dead handle, an object already attached and a window that already carries
    // an object, so each window has at most one object and each object one window.
    if (window == nullptr || m_hWnd != nullptr || !::IsWindow(window) ||
        FromHandlePermanent(window) != nullptr)
        return false;
    // The property is set before the procedure is swapped, so the first message through the thunk
    // already finds its object.
    if (!::SetPropW(window, kObjectProperty, this)) return false;
    m_hWnd = window;
    // PreSubclassWindow runs with m_hWnd set but before the procedure changes, so messages it
    // sends still reach the old procedure.
    if (callPreSubclass) PreSubclassWindow();
    // SetWindowLongPtr returns the previous procedure, which Default() calls and UnsubclassWindow
    // restores.
    previousProc_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcThunk)));
    return true;
}

bool CWnd::SubclassWindow(HWND window) {
    return Attach(window, true);
}

// A missing dialog item gives null, which Attach rejects.
bool CWnd::SubclassDlgItem(int id, HWND parent) {
    return Attach(::GetDlgItem(parent, id), true);
}

// Reverses Attach: restores the saved procedure if there is one, removes the property and clears
// both members; returns null when nothing was attached.
HWND CWnd::UnsubclassWindow() noexcept {
    HWND window = m_hWnd;
    if (window == nullptr) return nullptr;
    if (previousProc_ != nullptr)
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    ::RemovePropW(window, kObjectProperty);
    previousProc_ = nullptr;
    m_hWnd = nullptr;
    return window;
}

bool CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style,
                    const RECT& rect, HWND parent, UINT id) {
    // Only a child passes the id in the menu parameter; for a popup that value would be read as a
    // menu handle, so it gets null.
    const bool child = (style & WS_CHILD) != 0;
    // Width and height come from the rectangle, e.g. left 10 and right 110 give width 100; a null
    // title becomes an empty string.
    HWND window = ::CreateWindowExW(exStyle, className, title != nullptr ? title : L"", style, rect.left,
                                    rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                    child ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return false;
    // If attaching fails the new window is destroyed, so a false result leaves no window behind.
    if (!SubclassWindow(window)) {
        ::DestroyWindow(window);
        return false;
    }
    return true;
}

LRESULT CALLBACK CWnd::WindowProcThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* self = FromHandlePermanent(window);
    if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    // current_ is saved and restored around the call because a handler can send another message to
    // the same window, which re-enters here and would otherwise change what Default() forwards for
    // the outer message.
    const MSG saved = self->current_;
    self->current_ = MSG{window, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    // Without an application object an escaped exception is dropped and the message returns 0.
    try {
        result = self->WindowProc(message, wParam, lParam);
    } catch (...) {
        // An exception must not cross the window manager: under Wine it would
        // end the process in the sender. The application decides what to log.
        if (CWinApp* app = CWinApp::Current())
            result = app->ProcessWndProcException(std::current_exception(), self->current_);
    }
    self->current_ = saved;
    // Detaching comes after the handler, so WM_NCDESTROY itself is still handled with the object
    // attached; the m_hWnd check skips this when the handler already detached. PostNcDestroy is
    // the last use of self here.
    if (message == WM_NCDESTROY && self->m_hWnd == window) {
        self->UnsubclassWindow();
        self->PostNcDestroy();
    }
    return result;
}

// Forwards the message recorded in current_, so handlers call it without arguments; with no saved
// procedure DefWindowProc handles it, and an unattached object returns 0.
LRESULT CWnd::Default() {
    if (m_hWnd == nullptr) return 0;
    if (previousProc_ != nullptr)
        return ::CallWindowProcW(previousProc_, m_hWnd, current_.message, current_.wParam, current_.lParam);
    return ::DefWindowProcW(m_hWnd, current_.message, current_.wParam, current_.lParam);
}

// Excluding this object keeps a window from reflecting its own notification to itself; a null or
// unattached control gives null.
CWnd* CWnd::ReflectionTarget(HWND child) const noexcept {
    CWnd* target = FromHandlePermanent(child);
    return target != this ? target : nullptr;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        FW_HANDLE(WM_COMMAND, RouteCommand);
        FW_HANDLE(WM_NOTIFY, RouteNotify);
        default:
            return Default();
    }
}

// Menu items and accelerators have a null control, so they skip reflection. A handled OnCommand
// returns 0; a swallowed reflected command returns what the control set.
LRESULT CWnd::RouteCommand(int id, UINT code, HWND control) {
    LRESULT result = 0;
    CWnd* child = ReflectionTarget(control);
    if (child != nullptr && child->OnChildCommand(code, &result)) return result;
    if (OnCommand(id, code, control)) return 0;
    return Default();
}

LRESULT CWnd::RouteNotify(int, NMHDR* header) {
    if (header == nullptr) return Default();
    // The control may set the result and still let this window handle it.
    LRESULT result = 0;
    // The same result passes from the control to OnNotify, so a value the control set stays unless
    // OnNotify changes it.
    CWnd* child = ReflectionTarget(header->hwndFrom);
    if (child != nullptr && child->OnChildNotify(*header, &result)) return result;
    if (OnNotify(*header, &result)) return result;
    return Default();
}

// Every base handler declines, so unhandled messages fall through to Default().
BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}
void CWnd::PreSubclassWindow() {}
BOOL CWnd::OnCommand(int, UINT, HWND) {
    return FALSE;
}
BOOL CWnd::OnNotify(NMHDR&, LRESULT*) {
    return FALSE;
}
BOOL CWnd::OnChildCommand(UINT, LRESULT*) {
    return FALSE;
}
BOOL CWnd::OnChildNotify(NMHDR&, LRESULT*) {
    return FALSE;
}
void CWnd::PostNcDestroy() {}

// The copied count, which can be smaller than the reported length, sizes the result; a failed copy
// gives an empty string.
std::wstring CWnd::GetWindowText() const {
    const int length = ::GetWindowTextLengthW(m_hWnd);
    if (length <= 0) return {};
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    const int copied = ::GetWindowTextW(m_hWnd, buffer.data(), length + 1);
    return std::wstring(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

RECT CWnd::GetClientRect() const noexcept {
    RECT rect{};
    ::GetClientRect(m_hWnd, &rect);
    return rect;
}

RECT CWnd::GetWindowRect() const noexcept {
    RECT rect{};
    ::GetWindowRect(m_hWnd, &rect);
    return rect;
}

// Both corners of the child's screen rectangle are mapped into this window's client area; a bad
// child handle gives an empty rectangle.
RECT CWnd::GetChildRect(HWND child) const noexcept {
    RECT rect{};
    if (!::GetWindowRect(child, &rect)) return RECT{};
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

namespace {
// Returns false and writes nothing when the bits already match, e.g. old 0x3 with remove 0x1 and
// add 0x1 stays 0x3. SetWindowPos runs only for nonzero swpFlags and keeps size, position, z-order
// and activation.
bool ModifyLong(HWND window, int index, DWORD remove, DWORD add, UINT swpFlags) noexcept {
    const auto old = static_cast<DWORD>(::GetWindowLongPtrW(window, index));
    const DWORD updated = (old & ~remove) | add;
    if (updated == old) return false;
    ::SetWindowLongPtrW(window, index, static_cast<LONG_PTR>(updated));
    if (swpFlags != 0)
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return true;
}
}  // namespace

bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) noexcept {
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, swpFlags);
}

bool CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) noexcept {
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, swpFlags);
}

void CWnd::CenterWindow(HWND alternateOwner) noexcept {
    const RECT window = GetWindowRect();
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;

    HWND center = alternateOwner != nullptr ? alternateOwner : GetOwner();
    // A child ignores both the given window and the owner and centres on its parent.
    if ((GetStyle() & WS_CHILD) != 0) center = GetParent();
    RECT area{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    HMONITOR screen = ::MonitorFromWindow(center != nullptr ? center : m_hWnd, MONITOR_DEFAULTTONEAREST);
    ::GetMonitorInfoW(screen, &monitor);
    const RECT work = monitor.rcWork;
    // A hidden or minimised target gives no useful rectangle, so the monitor's work area is used
    // instead.
    if (center != nullptr && ::IsWindowVisible(center) && !::IsIconic(center)) {
        ::GetWindowRect(center, &area);
    } else {
        area = work;
    }
    // Example: an area from 0 to 1000 and a window 300 wide give x = 500 - 150 = 350.
    int x = (area.left + area.right) / 2 - width / 2;
    int y = (area.top + area.bottom) / 2 - height / 2;
    // Keep the window on the work area.
    if (x + width > work.right) x = work.right - width;
    // Left and top are clamped after right and bottom, so a window larger than the work area sits
    // at its left or top edge.
    if (x < work.left) x = work.left;
    if (y + height > work.bottom) y = work.bottom - height;
    if (y < work.top) y = work.top;
    // The clamping above works in screen coordinates; a child's position must be given in its
    // parent's client coordinates.
    if ((GetStyle() & WS_CHILD) != 0) {
        POINT origin{x, y};
        ::ScreenToClient(GetParent(), &origin);
        x = origin.x;
        y = origin.y;
    }
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace fw
