/*
 * Shows a message in a dialog built from an in-memory template: a read-only rich edit control
 * holding the message as RTF, an optional system icon and a row of push buttons. OnInitDialog
 * creates the icon and then the text control. It measures the text through EN_REQUESTRESIZE
 * notifications that OnNotify stores in textExtent_, feeds the sizes to ComputeMessageBoxLayout
 * and places every control; the buttons come last so the default one takes the focus. A box whose
 * text fits gets a fixed frame, while a scrolling one stays resizable with the text anchored on
 * all sides and the buttons following the bottom-right corner. OnCommand turns button commands
 * into the dialog result.
 */
#include "toolkit/win/BigMessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/Gdi.h"
#include "framework/WinApp.h"
#include "toolkit/DialogTemplateBuilder.h"
#include "toolkit/LibraryMessages.h"
#include "toolkit/MessageBoxLayout.h"
#include "toolkit/RtfText.h"
#include "toolkit/win/FlashRule.h"

namespace fw {
// The box's message to itself carries nothing.
template <>
struct MessageArgs<toolkit::kBigMessageBoxShown> : NoArgs {};
}  // namespace fw

namespace toolkit {
namespace {

// Resizable frame and clipped children on top of the builder's default style
// (which has the system menu already).
constexpr std::uint32_t kBoxStyleExtra = WS_CLIPCHILDREN | WS_THICKFRAME | WS_SYSMENU;
// Keeps the library's message ids inside the WM_APP range, below the registered-message range that
// starts at 0xC000.
static_assert(kLibraryMessageFirst == WM_APP + 0x3F00 && kLibraryMessageLast < 0xC000,
              "the library's messages lie at the top of the application range");
// Template size in dialog units; FitWindowToClient replaces it once the layout is known.
constexpr short kTemplateWidth = 400;
constexpr short kTemplateHeight = 300;
constexpr std::uint32_t kStretch = AnchorTop | AnchorLeft | AnchorRight | AnchorBottom;
constexpr std::uint32_t kFollowCorner = AnchorRight | AnchorBottom;

std::wstring OrEmpty(const wchar_t* text) {
    return text != nullptr ? std::wstring(text) : std::wstring();
}

std::wstring ApplicationName() {
    const fw::CWinApp* app = fw::CWinApp::Current();
    return app != nullptr ? app->GetAppName() : std::wstring();
}

// DT_CALCRECT only measures, and the width is for whatever font is selected into dc.
int TextWidth(HDC dc, const std::wstring& text) {
    RECT rect{0, 0, 0, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
    return rect.right - rect.left;
}

}  // namespace

CBigMessageBox::CBigMessageBox(HWND parent, const wchar_t* caption, const wchar_t* title, const wchar_t* text,
                               MessageBoxIcon icon, std::uint32_t flags)
    : CVistaDialog(parent),
      caption_(OrEmpty(caption)),
      title_(OrEmpty(title)),
      text_(OrEmpty(text)),
      icon_(icon),
      flags_(flags) {
    DialogTemplateBuilder builder;
    builder.style = DialogTemplateBuilder::kDefaultStyle | kBoxStyleExtra;
    builder.exStyle = (flags & AppWindow) != 0 ? WS_EX_APPWINDOW : 0;
    builder.cx = kTemplateWidth;
    builder.cy = kTemplateHeight;
    const std::vector<std::uint8_t> bytes = builder.Build();
    // Rounds the byte count up to whole DWORDs so the template is DWORD-aligned; for example, 45
    // bytes take 12 DWORDs. template_ is a member, so the memory behind the pointer given to
    // InitModalIndirect belongs to the box.
    template_.resize((bytes.size() + sizeof(DWORD) - 1) / sizeof(DWORD));
    std::memcpy(template_.data(), bytes.data(), bytes.size());
    InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(template_.data()));
}

CBigMessageBox::~CBigMessageBox() = default;

void CBigMessageBox::AddButton(int id, std::wstring text, bool isDefault) {
    // Buttons count only when added before OnInitDialog runs; if several are marked default, the
    // last one wins.
    buttons_.push_back({id, isDefault, std::move(text), 0});
}

BOOL CBigMessageBox::OnInitDialog() {
    CVistaDialog::OnInitDialog();
    const int dpi = fw::WindowDpiX(m_hWnd);
    metrics_ = MessageBoxMetrics::ForDpi(dpi);
    // The separator is one pixel per 96 dpi, rounded, so 144 dpi gives 2.
    const int separator = static_cast<int>(std::lround(static_cast<double>(dpi) / 96.0));

    const HFONT font = GetFont();
    const fw::CClientDC dc(m_hWnd);
    // The dialog font stays selected while TextWidth measures the captions.
    const fw::CSelectObject selected(dc.get(), font);

    SetWindowText(caption_.empty() ? ApplicationName() : caption_);
    const bool hasIcon = CreateIcon();
    // A box given no buttons gets a single OK; with none marked default, DefaultButtonIndex makes
    // the first one default.
    if (buttons_.empty()) AddButton(IDOK, L"OK", false);
    CreateTextControl(font);
    // Measuring needs the text control and its RTF, so it must come after CreateTextControl.
    const SIZE extent = MeasureText();

    MessageBoxLayoutInput input;
    input.metrics = metrics_;
    input.textWidth = extent.cx;
    input.textHeight = extent.cy;
    for (const MessageBoxButton& button : buttons_)
        input.captionWidths.push_back(TextWidth(dc.get(), button.text));
    input.hasIcon = hasIcon;
    input.growToText = (flags_ & GrowToText) != 0;
    input.scrollBarWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    input.separatorHeight = separator;
    const MessageBoxLayout layout = ComputeMessageBoxLayout(input);
    // buttonWidths has one entry per caption, so its indexes match buttons_.
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i].width = layout.buttonWidths[i];

    SetBandHeight(layout.bandHeight);
    if (hasIcon) {
        iconControl_.SetWindowPos(nullptr, layout.icon.left, layout.icon.top, layout.icon.Width(),
                                  layout.icon.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (textControl_.GetSafeHwnd() != nullptr) {
        textControl_.SetWindowPos(nullptr, layout.text.left, layout.text.top, layout.text.Width(),
                                  layout.text.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CreateButtons(font, layout.buttons);

    // Styles must be final before FitWindowToClient, whose AdjustWindowRectEx counts the frame
    // that the current style gives.
    if (!layout.scrolls) MakeFixedSize();
    FitWindowToClient(layout.clientWidth, layout.clientHeight);
    if (layout.scrolls) {
        // Only a scrolling box stays resizable, so only it needs the anchor layout.
        GetLayout().Init(m_hWnd);
        if (textControl_.GetSafeHwnd() != nullptr) GetLayout().Add(textControl_, kStretch);
        for (const auto& button : buttonWindows_) GetLayout().Add(*button, kFollowCorner);
    }

    if (const HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
        // Removing Close pairs with OnCommand ignoring IDCANCEL under NoCancel.
        if ((flags_ & NoCancel) != 0) ::DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
    }
    if ((flags_ & TopMost) != 0) {
        SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (textControl_.GetSafeHwnd() != nullptr) {
        textControl_.SetScrollPos(POINT{0, 0});
        // ENM_LINK replaces the ENM_REQUESTRESIZE mask that MeasureText set, so links reach
        // OnNotify and resize requests stop.
        textControl_.SetEventMask(ENM_LINK);
    }
    return FALSE;  // the default button has the focus
}

bool CBigMessageBox::CreateIcon() {
    if (icon_ == MessageBoxIcon::None) return false;
    const int id = SystemIconId(icon_);
    // If loading fails, the box has no icon and the layout leaves no room for one.
    if (!iconHandle_.Load(nullptr, MAKEINTRESOURCEW(id), metrics_.iconWidth, metrics_.iconHeight))
        return false;
    const RECT rect{0, 0, metrics_.iconWidth, metrics_.iconHeight};
    if (!iconControl_.CreateEx(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, rect, m_hWnd,
                               kIconControlId)) {
        return false;
    }
    iconControl_.SetIcon(iconHandle_.Get());
    return true;
}

void CBigMessageBox::CreateTextControl(HFONT font) {
    // A placeholder rectangle; OnInitDialog moves and sizes the control once the layout is known.
    const RECT rect{0, 0, metrics_.maxTextWidth, metrics_.maxTextHeight};
    const DWORD style =
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE;
    if (!textControl_.Create(style, rect, m_hWnd, kTextControlId)) return;
    textControl_.SetFont(font, false);
    textControl_.SetBackgroundColor(GetContentColor());
    textControl_.SetAutoUrlDetect((flags_ & NoAutoUrl) == 0);
    textControl_.LimitText(textLimit_);
    textControl_.SetSelectAllOnFocus(false);
    textControl_.SetMargins(EC_RIGHTMARGIN, 0, metrics_.marginX);
    textControl_.SetRtfText(ComposeMessageRtf(title_, text_));
}

SIZE CBigMessageBox::MeasureText() {
    if (textControl_.GetSafeHwnd() == nullptr) return SIZE{0, 0};
    textExtent_ = RECT{};
    textControl_.SetTargetDevice(nullptr, 1);  // no wrapping
    // RequestResize makes the control report its wanted rectangle through EN_REQUESTRESIZE, which
    // OnNotify copies into textExtent_ before it is read below; clearing it first leaves zero if
    // nothing arrives.
    textControl_.SetEventMask(ENM_REQUESTRESIZE);
    textControl_.RequestResize();
    textControl_.SetTargetDevice(nullptr, 0);  // wrap at the window's width
    // Only text wider than maxTextWidth is measured a second time, now wrapped at the control's
    // width, to get its height.
    if (MessageBoxTextNeedsWrap(textExtent_.right - textExtent_.left, metrics_)) {
        textControl_.RequestResize();
        // Wrapped inside the control: its width, maxTextWidth, shows the lines
        // as measured.
        return SIZE{metrics_.maxTextWidth, textExtent_.bottom - textExtent_.top};
    }
    // Some rich edit versions (Wine's) report the extent of the text alone,
    // and apply a new right margin only at the next resize: the control's
    // left inset and the right margin of marginX come on top then.
    const RECT client = textControl_.GetClientRect();
    const RECT format = textControl_.GetRect();
    // Example: a client width of 300, a formatting rectangle 290 wide starting at left 1, and a
    // marginX of 10 give max(10, 11), so insets is 11.
    const int insets = std::max(static_cast<int>((client.right - client.left) - (format.right - format.left)),
                                static_cast<int>(format.left - client.left) + metrics_.marginX);
    const int width = textExtent_.right - textExtent_.left;
    // Empty text stays at width 0 rather than showing only the insets.
    return SIZE{width > 0 ? width + insets : 0, textExtent_.bottom - textExtent_.top};
}

void CBigMessageBox::CreateButtons(HFONT font, const std::vector<LayoutRect>& rects) {
    // Only the button at defaultIndex gets BS_DEFPUSHBUTTON, becomes the dialog's default id and
    // takes the initial focus.
    const int defaultIndex = DefaultButtonIndex(buttons_);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool isDefault = static_cast<int>(i) == defaultIndex;
        auto button = std::make_unique<fw::CButton>();
        const RECT rect = ToRect(rects[i]);
        const DWORD style =
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        if (!button->CreateEx(0, L"BUTTON", buttons_[i].text.c_str(), style, rect, m_hWnd,
                              static_cast<UINT>(buttons_[i].id))) {
            // A button that fails to create is skipped, so buttonWindows_ may hold fewer windows
            // than buttons_.
            continue;
        }
        button->SetFont(font, false);
        buttonWindows_.push_back(std::move(button));
        if (isDefault) {
            SetDefID(static_cast<UINT>(buttons_[i].id));
            GotoDlgCtrl(*buttonWindows_.back());
        }
    }
}

void CBigMessageBox::MakeFixedSize() {
    // SWP_FRAMECHANGED makes the border change take effect at once.
    ModifyStyle(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, SWP_FRAMECHANGED);
    if (const HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
        for (const UINT command : {SC_MAXIMIZE, SC_MINIMIZE, SC_RESTORE, SC_SIZE}) {
            ::DeleteMenu(menu, command, MF_BYCOMMAND);
        }
    }
    // Label mode is what PreTranslateMessage checks before copying.
    if (textControl_.GetSafeHwnd() != nullptr) textControl_.SetLabelMode(true);
}

void CBigMessageBox::FitWindowToClient(int clientWidth, int clientHeight) {
    RECT rect{0, 0, clientWidth, clientHeight};
    ::AdjustWindowRectEx(&rect, GetStyle(), FALSE, GetExStyle());
    const SIZE size{rect.right - rect.left, rect.bottom - rect.top};
    // The first size becomes the minimum tracking size, so a resizable box can only grow.
    SetMinTrackSize(size);
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
}

BOOL CBigMessageBox::OnCommand(int id, UINT code, HWND control) {
    // Nonzero codes are control notifications and go to the base class; button clicks and menu
    // commands carry 0.
    if (code != 0) return CVistaDialog::OnCommand(id, code, control);
    if (id == IDCANCEL) {
        if ((flags_ & NoCancel) == 0) EndDialog(IDCANCEL);
        return TRUE;
    }
    // IDOK ends the dialog with the id of whichever created button has the focus, or the first
    // button's id when none does.
    if (id == IDOK) {
        const HWND focus = ::GetFocus();
        int result = buttons_.empty() ? IDOK : buttons_.front().id;
        for (const auto& button : buttonWindows_) {
            if (button->GetSafeHwnd() == focus) result = button->GetDlgCtrlID();
        }
        EndDialog(result);
        return TRUE;
    }
    // Any other command, such as a button click, ends the dialog with its own id.
    EndDialog(id);
    return TRUE;
}

BOOL CBigMessageBox::OnNotify(NMHDR& header, LRESULT* result) {
    if (header.idFrom == kTextControlId) {
        if (header.code == EN_REQUESTRESIZE) {
            // This is the rectangle that MeasureText reads back.
            textExtent_ = fw::Notification<EN_REQUESTRESIZE>(header).rc;
            *result = 0;
            return TRUE;
        }
        if (header.code == EN_LINK) {
            textControl_.OnLinkNotify(m_hWnd, fw::Notification<EN_LINK>(header), result, linkHandler_);
            return TRUE;
        }
    }
    return CVistaDialog::OnNotify(header, result);
}

BOOL CBigMessageBox::PreTranslateMessage(MSG* message) {
    // Ctrl+C, and Ctrl+Numpad 3 as the box has always taken it too, copies the
    // whole text when nothing in it is selected.
    const bool copyKey = message->message == WM_KEYDOWN &&
                         (message->wParam == 'C' || message->wParam == VK_NUMPAD3) &&
                         ::GetKeyState(VK_CONTROL) < 0;
    // Copies only when the control is in label mode or lacks the focus, and restores the old
    // selection afterwards.
    if (copyKey && textControl_.GetSafeHwnd() != nullptr &&
        (textControl_.IsLabelMode() || ::GetFocus() != textControl_.GetSafeHwnd())) {
        const CHARRANGE selection = textControl_.GetSel();
        if (selection.cpMin == selection.cpMax) {
            textControl_.SetSel(0, -1);
            textControl_.Copy();
            textControl_.SetSel(selection);
            return TRUE;
        }
    }
    return CVistaDialog::PreTranslateMessage(message);
}

LRESULT CBigMessageBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        FW_HANDLE(WM_SIZE, OnSize);
        FW_HANDLE(WM_THEMECHANGED, OnThemeChanged);
        FW_HANDLE(WM_WINDOWPOSCHANGED, OnWindowPosChanged);
        FW_HANDLE(kBigMessageBoxShown, OnShown);
        default:
            return CVistaDialog::WindowProc(message, wParam, lParam);
    }
}

inline void CBigMessageBox::OnSize(UINT type, SIZE size) {
    CVistaDialog::OnSize(type, size);
    // The right margin is set again after a restore or maximize, since some rich edit versions
    // apply it only on a resize.
    if ((type == SIZE_RESTORED || type == SIZE_MAXIMIZED) && textControl_.GetSafeHwnd() != nullptr) {
        textControl_.SetMargins(EC_RIGHTMARGIN, 0, metrics_.marginX);
    }
}

inline LRESULT CBigMessageBox::OnThemeChanged() {
    const LRESULT result = CVistaDialog::OnThemeChanged();
    if (textControl_.GetSafeHwnd() != nullptr) {
        // The background follows the content color of the new theme.
        textControl_.SetBackgroundColor(GetContentColor());
        textControl_.Invalidate();
    }
    if (iconControl_.GetSafeHwnd() != nullptr) iconControl_.Invalidate();
    return result;
}

inline LRESULT CBigMessageBox::OnWindowPosChanged(const WINDOWPOS* position) {
    const LRESULT result = Default();
    // shown_ lets only the first show post the message, and posting it makes OnShown run after the
    // show has been handled.
    if (position == nullptr || (position->flags & SWP_SHOWWINDOW) == 0 || shown_) return result;
    shown_ = true;
    PostMessage(kBigMessageBoxShown);
    return result;
}

inline void CBigMessageBox::OnShown() {
    if ((flags_ & Flash) != 0) FlashInBackground(m_hWnd);
}

}  // namespace toolkit
