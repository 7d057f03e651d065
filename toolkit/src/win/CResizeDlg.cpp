/*
 * Gives a dialog a size grip and keeps its children laid out while it is resized. WindowProc
 * routes the erase, hit-test, size and min/max messages to handlers here. OnInitDialog records
 * whether the grip shows and the client rectangle it was drawn for. It also hands the window to
 * layout_, so later sizes are applied relative to the initial client area. OnSize moves the
 * children, then invalidates both the old and the new grip cell so a moved grip leaves no trace,
 * and OnEraseBkgnd redraws the grip after the default erase.
 */
#include "toolkit/win/CResizeDlg.h"
#include "riviru/win/ThemeLibrary.h"
#include "riviru/win/UniqueResource.h"

#include <uxtheme.h>

namespace toolkit {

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
        FW_HANDLE(WM_ERASEBKGND, OnEraseBkgnd);
        FW_HANDLE(WM_NCHITTEST, OnNcHitTest);
        FW_HANDLE(WM_SIZE, OnSize);
        FW_HANDLE(WM_GETMINMAXINFO, OnGetMinMaxInfo);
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

// The grip shows only for a resizable top-level window that is not maximized, and never before the
// window exists.
bool CResizeDlg::HasGrip() const noexcept {
    if (m_hWnd == nullptr) return false;
    const DWORD style = GetStyle();
    return (style & WS_THICKFRAME) != 0 && (style & WS_CHILD) == 0 && !::IsZoomed(m_hWnd);
}

// The cell is one vertical scroll bar wide and one horizontal scroll bar high, placed by GripCell
// within the given client rectangle.
RECT CResizeDlg::GripCellOf(const RECT& client) noexcept {
    return ToRect(
        GripCell(ToLayoutRect(client), ::GetSystemMetrics(SM_CXVSCROLL), ::GetSystemMetrics(SM_CYHSCROLL)));
}

void CResizeDlg::DrawGrip(HDC dc) const noexcept {
    if (dc == nullptr) return;
    RECT cell = GripCellOf(GetClientRect());
    // The themed size box is tried first; if no theme is active, the theme cannot be opened or
    // drawing fails, the classic frame control is drawn instead.
    if (riviru::win::theme::IsThemeActive()) {
        const riviru::win::unique_theme theme(riviru::win::theme::OpenThemeData(m_hWnd, L"SCROLLBAR"));
        if (theme && SUCCEEDED(riviru::win::theme::DrawThemeBackground(
                         theme.get(), dc, kSizeBoxPart, kHalfBottomRightState, &cell, nullptr))) {
            return;
        }
    }
    ::DrawFrameControl(dc, &cell, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

void CResizeDlg::OnSize(UINT type, SIZE size) {
    Default();
    // Minimizing and the other size types leave the layout and the grip alone.
    if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED) return;
    layout_.Apply(true);
    if (gripShown_) {
        // The old cell comes from the client size saved by the previous call, not the current one,
        // so the place where the grip used to be gets erased.
        const RECT oldCell = GripCellOf(gripClient_);
        ::InvalidateRect(m_hWnd, &oldCell, TRUE);
    }
    gripShown_ = HasGrip();
    gripClient_ = RECT{0, 0, size.cx, size.cy};
    const RECT newCell = GripCellOf(gripClient_);
    ::InvalidateRect(m_hWnd, &newCell, TRUE);
}

BOOL CResizeDlg::OnEraseBkgnd(HDC dc) {
    Default();
    if (HasGrip()) DrawGrip(dc);
    return TRUE;
}

inline LRESULT CResizeDlg::OnNcHitTest(POINT screen) {
    if (HasGrip()) {
        POINT p = screen;
        if (::ScreenToClient(m_hWnd, &p)) {
            const RECT cell = GripCellOf(GetClientRect());
            // Reporting the grip cell as the lower right border lets a drag there resize the
            // window.
            if (::PtInRect(&cell, p)) return HTBOTTOMRIGHT;
        }
    }
    return Default();
}

void CResizeDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
    Default();
    if (info == nullptr) return;
    info->ptMinTrackSize = POINT{minTrackSize_.cx, minTrackSize_.cy};
    info->ptMaxTrackSize = POINT{maxTrackSize_.cx, maxTrackSize_.cy};
}

}  // namespace toolkit
