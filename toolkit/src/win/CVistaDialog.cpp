/*
 * A resizable dialog whose background is painted as a content area and a band, with a separator
 * between them, each filled with its own solid brush. The colours start from the system window and
 * button-face colours, and SetContentColor, SetBandColor and SetSeparatorColor replace them. On a
 * theme change, any colour still equal to the old default follows the new one. GetAreas splits the
 * client rectangle using either an explicit band height or a default given in dialog units. Both
 * the background painting and the colour replies to statics and buttons use that split.
 */
#include "toolkit/win/CVistaDialog.h"

#include "toolkit/DialogBands.h"

namespace toolkit {

namespace {

RgbColor ToRgbColor(COLORREF color) noexcept {
    return RgbColor{GetRValue(color), GetGValue(color), GetBValue(color)};
}

COLORREF ToColorRef(RgbColor color) noexcept {
    return RGB(color.red, color.green, color.blue);
}

}  // namespace

// Content takes the window colour and the band takes the button-face colour; the separator colour
// and the default band height come from DialogColors itself.
DialogColors CVistaDialog::SystemColors() {
    return DialogColors(ToRgbColor(::GetSysColor(COLOR_WINDOW)), ToRgbColor(::GetSysColor(COLOR_BTNFACE)));
}

CVistaDialog::CVistaDialog(UINT templateId, HWND parent)
    : CResizeDlg(templateId, parent),
      defaultColors_(SystemColors()),
      contentColor_(ToColorRef(defaultColors_.content)),
      bandColor_(ToColorRef(defaultColors_.band)),
      separatorColor_(ToColorRef(defaultColors_.separator)),
      contentBrush_(::CreateSolidBrush(contentColor_)),
      bandBrush_(::CreateSolidBrush(bandColor_)),
      separatorBrush_(::CreateSolidBrush(separatorColor_)) {}

CVistaDialog::CVistaDialog(HWND parent) : CVistaDialog(0, parent) {}

CVistaDialog::~CVistaDialog() = default;

LRESULT CVistaDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        FW_HANDLE(WM_ERASEBKGND, OnEraseBkgnd);
        FW_HANDLE(WM_CTLCOLORSTATIC, OnCtlColor);
        FW_HANDLE(WM_CTLCOLORBTN, OnCtlColor);
        FW_HANDLE(WM_SIZE, OnSize);
        FW_HANDLE(WM_THEMECHANGED, OnThemeChanged);
        default:
            return CResizeDlg::WindowProc(message, wParam, lParam);
    }
}

void CVistaDialog::GetAreas(RECT* contentRect, RECT* bandRect) const noexcept {
    // A negative height means none was set, so the default in dialog units is converted to pixels
    // through the dialog's font metrics.
    int bandHeight = bandHeightPixels_;
    if (bandHeight < 0) {
        bandHeight = MapDialogRect(RECT{0, 0, 0, defaultColors_.bandHeightDialogUnits}).bottom;
    }
    const DialogBands bands = SplitDialogBands(ToLayoutRect(GetClientRect()), bandHeight);
    if (contentRect != nullptr) *contentRect = ToRect(bands.content);
    if (bandRect != nullptr) *bandRect = ToRect(bands.band);
}

void CVistaDialog::SetBandHeight(int pixels) noexcept {
    if (pixels == bandHeightPixels_) return;
    bandHeightPixels_ = pixels;
    if (m_hWnd != nullptr) Invalidate();
}

void CVistaDialog::SetColor(COLORREF& color, riviru::win::unique_brush& brush, COLORREF value) noexcept {
    // An unchanged colour is skipped only when its brush exists, so a brush that failed to be
    // created is tried again.
    if (color == value && brush) return;
    color = value;
    brush.reset(::CreateSolidBrush(value));
    if (m_hWnd != nullptr) Invalidate();
}

void CVistaDialog::SetContentColor(COLORREF color) noexcept {
    SetColor(contentColor_, contentBrush_, color);
}
void CVistaDialog::SetBandColor(COLORREF color) noexcept {
    SetColor(bandColor_, bandBrush_, color);
}
void CVistaDialog::SetSeparatorColor(COLORREF color) noexcept {
    SetColor(separatorColor_, separatorBrush_, color);
}

BOOL CVistaDialog::OnEraseBkgnd(HDC dc) {
    if (dc == nullptr) return TRUE;
    RECT content{};
    RECT band{};
    GetAreas(&content, &band);
    const DialogBandPaint paint = BandPaintRects(DialogBands{ToLayoutRect(content), ToLayoutRect(band)},
                                                 ::GetDeviceCaps(dc, LOGPIXELSX));
    const RECT contentPart = ToRect(paint.content);
    const RECT separatorPart = ToRect(paint.separator);
    const RECT bandPart = ToRect(paint.band);
    ::FillRect(dc, &contentPart, contentBrush_.get());
    ::FillRect(dc, &separatorPart, separatorBrush_.get());
    ::FillRect(dc, &bandPart, bandBrush_.get());
    if (HasGrip()) DrawGrip(dc);
    return TRUE;
}

void CVistaDialog::OnSize(UINT type, SIZE size) {
    CResizeDlg::OnSize(type, size);
    // The whole client area is invalidated because the band split moves with the size.
    Invalidate();
}

HBRUSH CVistaDialog::OnCtlColor(HDC dc, HWND control) {
    Default();
    RECT content{};
    RECT band{};
    GetAreas(&content, &band);
    const RECT controlRect = GetChildRect(control);
    // A control belongs to the content or the band by its top edge alone. Its text background and
    // the returned brush then match the area it sits on.
    if (IsInContentArea(controlRect.top, DialogBands{ToLayoutRect(content), ToLayoutRect(band)})) {
        ::SetBkColor(dc, contentColor_);
        return contentBrush_.get();
    }
    ::SetBkColor(dc, bandColor_);
    return bandBrush_.get();
}

LRESULT CVistaDialog::OnThemeChanged() {
    const LRESULT result = Default();
    const DialogColors previous = defaultColors_;
    defaultColors_ = SystemColors();
    // Colours a derived dialog chose itself stay; the others follow the scheme.
    if (contentColor_ == ToColorRef(previous.content)) {
        SetColor(contentColor_, contentBrush_, ToColorRef(defaultColors_.content));
    }
    if (bandColor_ == ToColorRef(previous.band)) {
        SetColor(bandColor_, bandBrush_, ToColorRef(defaultColors_.band));
    }
    if (separatorColor_ == ToColorRef(previous.separator)) {
        SetColor(separatorColor_, separatorBrush_, ToColorRef(defaultColors_.separator));
    }
    Invalidate();
    return result;
}

}  // namespace toolkit
