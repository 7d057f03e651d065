/*
 * Subclasses a control so that its classic border (WS_BORDER, client edge or static edge) is
 * replaced by a border drawn from a visual-styles theme class and part. Attach resets the state
 * and calls Refresh, which strips or restores the classic style bits depending on whether the
 * theme could be opened, then forces a frame recalculation. HookProc intercepts the non-client
 * messages: WM_NCCALCSIZE shrinks the client area by the theme's border width and records it in
 * borderInsets_, which WM_NCPAINT uses to limit its drawing to the frame ring. Focus, hover and
 * leave messages change the drawn state and repaint only the frame.
 */
#include "toolkit/win/CThemedBorderHelper.h"
#include "riviru/win/ThemeLibrary.h"

#include <commctrl.h>

#include <utility>

#include "framework/Gdi.h"
#include "framework/MessageCrackers.h"
#include "riviru/win/WindowsVersion.h"
#include "toolkit/DpiScale.h"

namespace toolkit {

namespace {

constexpr int kBorderSizeProperty = 2403;  // TMT_BORDERSIZE
constexpr DWORD kBorderStyles = WS_BORDER;
constexpr DWORD kBorderExStyles = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;

// Visual styles came with Windows XP (5.1); Windows 2000 and older have none,
// and so has a system whose version cannot be read.
bool HasVisualStyles() noexcept {
    return riviru::win::IsWindowsVersionOrLater(5, 1, false);
}

}  // namespace

CThemedBorderHelper::CThemedBorderHelper(std::wstring themeClass, int part, int normalState,
                                         int disabledState, int focusedState, int hotState)
    : themeClass_(std::move(themeClass)),
      part_(part),
      normalState_(normalState),
      disabledState_(disabledState),
      focusedState_(focusedState),
      hotState_(hotState) {}

// The qualified call runs this class's Detach, which also drops the theme handle.
CThemedBorderHelper::~CThemedBorderHelper() {
    CThemedBorderHelper::Detach();
}

bool CThemedBorderHelper::Attach(HWND window) {
    if (!WndSubClass::Attach(window)) return false;
    hot_ = false;
    savedStyle_ = 0;
    savedExStyle_ = 0;
    hasBorder_ = false;
    Refresh();
    return true;
}

bool CThemedBorderHelper::Detach() {
    const bool detached = WndSubClass::Detach();
    theme_.reset();
    return detached;
}

void CThemedBorderHelper::Refresh() {
    HWND window = GetAttachedWindow();
    if (window == nullptr || !HasVisualStyles()) return;
    // While this is set, the WM_STYLECHANGED sent by the SetWindowLongPtrW calls below is passed
    // on without re-entering Refresh.
    refreshing_ = true;
    themeActive_ = riviru::win::theme::IsThemeActive() != FALSE;
    theme_.reset();

    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    const DWORD foundStyle = style & kBorderStyles;
    const DWORD foundExStyle = exStyle & kBorderExStyles;
    const bool found = foundStyle != 0 || foundExStyle != 0;
    // The bits are remembered only when present, so after they have been stripped a later Refresh
    // still knows which ones to put back.
    if (found) {
        savedStyle_ = foundStyle;
        savedExStyle_ = foundExStyle;
        hasBorder_ = true;
    }
    if (themeActive_ && hasBorder_)
        theme_.reset(riviru::win::theme::OpenThemeData(window, themeClass_.c_str()));

    // With a theme the classic bits are removed. Without one, bits that an earlier call recorded
    // and stripped (hasBorder_ set but nothing found now) are restored, for example after visual
    // styles are turned off.
    if (theme_) {
        // The theme's border replaces the classic one.
        if (foundStyle != 0)
            ::SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(style & ~foundStyle));
        if (foundExStyle != 0) {
            ::SetWindowLongPtrW(window, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle & ~foundExStyle));
        }
    } else if (hasBorder_ && !found) {
        ::SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(style | savedStyle_));
        ::SetWindowLongPtrW(window, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle | savedExStyle_));
    }
    refreshing_ = false;

    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // SWP_FRAMECHANGED has just made the window recompute its non-client area through
    // WM_NCCALCSIZE, so the frame is repainted at once with the new inset.
    RepaintFrame(true);
}

// Disabled wins over focused, and focused over hot. A state given as 0 stands for one the caller
// has none for, and it falls back to the normal state.
int CThemedBorderHelper::CurrentState() const noexcept {
    HWND window = GetAttachedWindow();
    int state = normalState_;
    if (!::IsWindowEnabled(window)) {
        state = disabledState_;
    } else if (::GetFocus() == window) {
        state = focusedState_;
    } else if (hot_) {
        state = hotState_;
    }
    return state != 0 ? state : normalState_;
}

// Only the ring between the window and client rectangles is invalidated. Example: with a 3-pixel
// inset and a 194x94 client, the window rectangle maps to (-3,-3,197,97), and subtracting
// (0,0,194,94) leaves the 3-pixel frame. If either region cannot be created, the whole window is
// redrawn instead.
void CThemedBorderHelper::RepaintFrame(bool now) const noexcept {
    HWND window = GetAttachedWindow();
    if (window == nullptr) return;
    // The window rectangle in client coordinates, minus the client area.
    RECT frame{};
    ::GetWindowRect(window, &frame);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&frame), 2);
    RECT client{};
    ::GetClientRect(window, &client);
    riviru::win::unique_gdi region(::CreateRectRgnIndirect(&frame));
    riviru::win::unique_gdi clientRegion(::CreateRectRgnIndirect(&client));
    UINT flags = RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN;
    if (now) flags |= RDW_UPDATENOW;
    if (region && clientRegion) {
        auto* frameRegion = static_cast<HRGN>(region.get());
        ::CombineRgn(frameRegion, frameRegion, static_cast<HRGN>(clientRegion.get()), RGN_DIFF);
        ::RedrawWindow(window, nullptr, frameRegion, flags);
    } else {
        ::RedrawWindow(window, nullptr, nullptr, flags);
    }
}

// The border is the theme's border size for the normal state plus one pixel scaled to the window's
// DPI, taken off every side of the proposed rectangle. A failed lookup counts as 0, which leaves
// just the scaled pixel.
inline void CThemedBorderHelper::OnNcCalcSize(bool, RECT* proposed) {
    HWND window = GetAttachedWindow();
    int border = 0;
    if (FAILED(
            riviru::win::theme::GetThemeInt(theme_.get(), part_, normalState_, kBorderSizeProperty, &border)))
        border = 0;
    const int inset = border + DpiScale(fw::WindowDpiX(window)).Scale(1);
    if (proposed == nullptr) return;
    ::InflateRect(proposed, -inset, -inset);
    borderInsets_ = RECT{inset, inset, inset, inset};
}

inline void CThemedBorderHelper::OnNcPaint(HRGN) {
    if (!PaintsBorder()) return;
    HWND window = GetAttachedWindow();
    fw::CWindowDC dc(window);
    if (!dc) return;
    RECT bounds{};
    ::GetWindowRect(window, &bounds);
    // Window DC coordinates start at the window's top-left corner, so the whole frame is the
    // window size at origin 0,0. The interior is excluded, so drawing the full background only
    // touches the ring.
    RECT whole{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    ::ExcludeClipRect(dc.get(), whole.left + borderInsets_.left, whole.top + borderInsets_.top,
                      whole.right - borderInsets_.right, whole.bottom - borderInsets_.bottom);
    const int state = CurrentState();
    // Transparent edges of the theme part show the parent's background underneath.
    if (riviru::win::theme::IsThemeBackgroundPartiallyTransparent(theme_.get(), part_, state)) {
        riviru::win::theme::DrawThemeParentBackground(window, dc.get(), &whole);
    }
    riviru::win::theme::DrawThemeBackground(theme_.get(), dc.get(), part_, state, &whole, nullptr);
}

// Returning true means the message was handled here with result set; false passes it on to the
// control's own procedure.
bool CThemedBorderHelper::HookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const fw::Message hooked{message, wParam, lParam};
    switch (message) {
        // The control's own procedure first, then the themed border over it
        // (the handlers return nothing: the result is 0).
        case WM_NCCALCSIZE:
            result = DefaultProc(window, message, wParam, lParam);
            if (PaintsBorder())
                result = fw::Crack<WM_NCCALCSIZE>(hooked, this, &CThemedBorderHelper::OnNcCalcSize);
            return true;
        case WM_NCPAINT:
            DefaultProc(window, message, wParam, lParam);
            result = fw::Crack<WM_NCPAINT>(hooked, this, &CThemedBorderHelper::OnNcPaint);
            return true;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The frame is repainted only when a distinct focused look exists, and the message
            // still goes on to the control.
            if (PaintsBorder() && focusedState_ != 0) RepaintFrame(false);
            return false;
        case WM_STYLECHANGED:
        case WM_THEMECHANGED:
            if (refreshing_) return false;
            // The control handles the change first, then the border is re-evaluated against the
            // new style or theme.
            result = DefaultProc(window, message, wParam, lParam);
            Refresh();
            return true;
        case WM_MOUSEMOVE:
            // The first move over a control that is not hot posts a WM_MOUSEHOVER to itself, with
            // no hover timeout involved.
            if (PaintsBorder() && hotState_ != 0 && !hot_) ::PostMessageW(window, WM_MOUSEHOVER, 0, lParam);
            return false;
        case WM_MOUSEHOVER:
            if (PaintsBorder() && hotState_ != 0 && !hot_) {
                hot_ = true;
                RepaintFrame(false);
                // TME_LEAVE asks for the WM_MOUSELEAVE that clears the hot state once the pointer
                // leaves.
                TRACKMOUSEEVENT track{};
                track.cbSize = sizeof track;
                track.dwFlags = TME_LEAVE;
                track.hwndTrack = window;
                track.dwHoverTime = 0;
                ::TrackMouseEvent(&track);
            }
            return false;
        case WM_MOUSELEAVE:
            if (hot_) {
                hot_ = false;
                RepaintFrame(false);
            }
            return false;
        default:
            return false;
    }
}

}  // namespace toolkit
