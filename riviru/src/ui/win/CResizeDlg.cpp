/*
 * A dialog that can be resized and draws its own size grip in the lower right corner of its client
 * area whenever the window is sizable, not a child and not maximized. WindowProc sends erase,
 * hit-test, size and min/max messages to handlers that draw the grip, turn clicks on it into
 * corner sizing, re-lay the controls and enforce stored track limits. gripShown_ and gripClient_
 * remember whether and where the grip was last drawn, so a resize can repaint both the old cell
 * and the new one. OnInitDialog seeds that state and ties layout_ to the window.
 */
#include "riviru/win/ThemeLibrary.h"
#include "riviru/ui/win/CResizeDlg.h"

#include <uxtheme.h>
#include <windowsx.h>

namespace riviru {

namespace {
// The scroll bar's size box, half size and aligned to the lower right corner.
constexpr int kSizeBoxPart = 10;          // SBP_SIZEBOX
constexpr int kHalfBottomRightState = 5;  // SZB_HALFBOTTOMRIGHTALIGN
}  // namespace

CResizeDlg::CResizeDlg(UINT templateId, HWND parent) noexcept : fw::CDialog(templateId, parent) {}
CResizeDlg::CResizeDlg(HWND parent) noexcept : fw::CDialog(parent) {}
CResizeDlg::~CResizeDlg() = default;

LRESULT CResizeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
        case WM_NCHITTEST:
            return OnNcHitTest(lParam);
        case WM_SIZE:
            // Default processing runs before the layout and grip update, and the message always
            // answers 0.
            Default();
            OnSize(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_GETMINMAXINFO:
            // Default fills in the system's limits first, so the stored track sizes set afterwards
            // replace them.
            Default();
            OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        default:
            return fw::CDialog::WindowProc(message, wParam, lParam);
    }
}

BOOL CResizeDlg::OnInitDialog() {
    fw::CDialog::OnInitDialog();
    gripShown_ = HasGrip();
    gripClient_ = GetClientRect();
    layout_.Init(m_hWnd);
    return TRUE;
}

bool CResizeDlg::HasGrip() const noexcept {
    if (m_hWnd == nullptr) return false;
    const DWORD style = GetStyle();
    // A maximized window cannot be dragged to a new size, so it shows no grip, and neither does a
    // child or a fixed-frame window.
    return (style & WS_THICKFRAME) != 0 && (style & WS_CHILD) == 0 && !::IsZoomed(m_hWnd);
}

// The cell is as wide as a vertical scroll bar and as high as a horizontal one, placed by GripCell
// in the given client rectangle.
RECT CResizeDlg::GripCellOf(const RECT& client) noexcept {
    return ToRect(
        GripCell(ToLayoutRect(client), ::GetSystemMetrics(SM_CXVSCROLL), ::GetSystemMetrics(SM_CYHSCROLL)));
}

void CResizeDlg::DrawGrip(HDC dc) const noexcept {
    if (dc == nullptr) return;
    RECT cell = GripCellOf(GetClientRect());
    // The themed size box is used only while themes are active; the handle is closed before the
    // result is checked, and any failure falls through to the classic frame control.
    HTHEME theme = win::theme::IsThemeActive() ? win::theme::OpenThemeData(m_hWnd, L"SCROLLBAR") : nullptr;
    if (theme != nullptr) {
        const HRESULT hr =
            win::theme::DrawThemeBackground(theme, dc, kSizeBoxPart, kHalfBottomRightState, &cell, nullptr);
        win::theme::CloseThemeData(theme);
        if (SUCCEEDED(hr)) return;
    }
    ::DrawFrameControl(dc, &cell, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

void CResizeDlg::OnSize(UINT kind, int width, int height) {
    // Minimized and other size kinds leave the layout and grip alone.
    if (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED) return;
    layout_.Apply(true);
    if (gripShown_) {
        // The grip moves with the corner, so the cell from the previous client size is erased too,
        // or a stale grip would stay inside the enlarged dialog.
        const RECT oldCell = GripCellOf(gripClient_);
        ::InvalidateRect(m_hWnd, &oldCell, TRUE);
    }
    // Taken after the change: maximizing hides the grip, yet the new cell is still invalidated so
    // it is erased.
    gripShown_ = HasGrip();
    gripClient_ = RECT{0, 0, width, height};
    const RECT newCell = GripCellOf(gripClient_);
    ::InvalidateRect(m_hWnd, &newCell, TRUE);
}

BOOL CResizeDlg::OnEraseBkgnd(HDC dc) {
    // Default erases first so the grip drawn over it survives; TRUE tells the system the
    // background is done.
    Default();
    if (HasGrip()) DrawGrip(dc);
    return TRUE;
}

LRESULT CResizeDlg::OnNcHitTest(LPARAM point) {
    if (HasGrip()) {
        POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
        // The hit-test point arrives in screen coordinates; if conversion fails the default hit
        // test answers.
        if (::ScreenToClient(m_hWnd, &p)) {
            const RECT cell = GripCellOf(GetClientRect());
            // HTBOTTOMRIGHT makes a drag on the grip size the window from its lower right corner.
            if (::PtInRect(&cell, p)) return HTBOTTOMRIGHT;
        }
    }
    return Default();
}

void CResizeDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    if (info == nullptr) return;
    info->ptMinTrackSize = POINT{minTrackSize_.cx, minTrackSize_.cy};
    info->ptMaxTrackSize = POINT{maxTrackSize_.cx, maxTrackSize_.cy};
}

}  // namespace riviru
