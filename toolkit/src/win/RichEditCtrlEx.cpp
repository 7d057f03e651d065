/*
 * A rich edit control that loads RTF containing hyperlinks, shows those links and opens them.
 * SetRtfText converts the link markup and streams it in. Depending on what the control supports,
 * it then relies on the control's friendly-URL handling, marks plain link ranges itself, or
 * colours the hyperlink texts. In label mode the control is read-only and unfocusable, and only
 * links take the mouse. Clicks become EN_LINK notifications built by HitTestLink, which the parent
 * passes back to OnLinkNotify to open the link through a handler or the shell. A themed border
 * helper is attached when the window is subclassed.
 */
#include "toolkit/win/RichEditCtrlEx.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>

#include "framework/WaitCursor.h"
#include "framework/WinApp.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/shell/win/DesktopShell.h"
#include "riviru/shell/win/ShellUrl.h"
#include "riviru/win/SystemLibrary.h"
#include "riviru/win/UniqueResource.h"

namespace toolkit {
namespace {

// How far a link range is grown to each side of the character under the mouse.
constexpr int kMaxLinkSteps = 2048;

// The RTF handed to EM_STREAMIN, piece by piece.
struct StreamSource {
    std::string_view text;
    std::size_t offset = 0;
};

// Copies the next piece of the RTF into the control's buffer. A negative request counts as 0, and
// giving 0 bytes ends the stream. Example: 5000 bytes requested 4096 at a time arrive as 4096,
// then 904, then 0.
DWORD CALLBACK StreamOut(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    const std::size_t count =
        std::min(source->text.size() - source->offset, static_cast<std::size_t>(std::max<LONG>(wanted, 0)));
    std::memcpy(buffer, source->text.data() + source->offset, count);
    source->offset += count;
    *given = static_cast<LONG>(count);
    return 0;
}

std::wstring ApplicationName() {
    const fw::CWinApp* app = fw::CWinApp::Current();
    return app != nullptr ? app->GetAppName() : std::wstring();
}

}  // namespace

CRichEditCtrlEx::CRichEditCtrlEx() : border_(L"EDIT", 6, 1, 4, 3, 2) {}

CRichEditCtrlEx::~CRichEditCtrlEx() = default;

bool CRichEditCtrlEx::LoadRichEditLibrary() noexcept {
    // Kept for the life of the process: windows of its class may exist until
    // the end.
    static const riviru::win::unique_module library(riviru::win::LoadSystemLibrary(L"msftedit.dll"));
    return static_cast<bool>(library);
}

bool CRichEditCtrlEx::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
    if (!LoadRichEditLibrary()) return false;
    return CreateEx(0, MSFTEDIT_CLASS, L"", style, rect, parent, id);
}

void CRichEditCtrlEx::PreSubclassWindow() {
    fw::CRichEditCtrl::PreSubclassWindow();
    border_.Attach(m_hWnd);
}

void CRichEditCtrlEx::StreamRtf(const std::string& rtf) {
    StreamSource source{rtf};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = &StreamOut;
    StreamIn(SF_RTF, stream);
}

void CRichEditCtrlEx::SetRtfText(std::string_view rtf) {
    // The control is asked to handle friendly URLs, and the bit comes back set only where it does
    // so; in that case the converted RTF needs nothing more.
    const LRESULT style = SendMessage(EM_SETEDITSTYLEEX, SES_EX_HANDLEFRIENDLYURL, SES_EX_HANDLEFRIENDLYURL);
    friendlyUrls_ = (static_cast<DWORD>(style) & SES_EX_HANDLEFRIENDLYURL) != 0;
    plainLinks_.clear();

    const std::string converted = ConvertLinkMarkup(rtf);
    StreamRtf(converted);
    if (friendlyUrls_) return;
    if (converted != rtf && GetTextRange(0, GetTextLength()).find(L"HYPERLINK") == std::wstring::npos) {
        // This control read the hyperlink fields without their texts (Wine's
        // rich edit drops field groups and shows hidden text): show each
        // link's text alone and mark it as a link here.
        std::vector<PlainLink> links;
        StreamRtf(StripLinkMarkup(rtf, links));
        MarkPlainLinks(links);
        return;
    }
    ColourLinks();
}

// Each link's text is searched for after the end of the previous match, so repeated texts pair
// with successive occurrences. A link whose text is empty or not found is skipped without moving
// the search on. Matched ranges get the link effect, so the control reports clicks on them, and
// they are kept in plainLinks_ for GetLinkAt.
void CRichEditCtrlEx::MarkPlainLinks(const std::vector<PlainLink>& links) {
    // Formatting works through the selection, so the user's selection is saved here and put back
    // at the end.
    const CHARRANGE saved = GetSel();
    const std::wstring text = GetTextRange(0, GetTextLength());
    std::size_t from = 0;
    for (const PlainLink& link : links) {
        const std::size_t at = link.text.empty() ? std::wstring::npos : text.find(link.text, from);
        if (at == std::wstring::npos) continue;
        const auto begin = static_cast<LONG>(at);
        const auto end = static_cast<LONG>(at + link.text.size());
        SetSel(begin, end);
        CHARFORMAT2W format{};
        format.dwMask = CFM_LINK | CFM_UNDERLINE | CFM_COLOR;
        format.dwEffects = CFE_LINK | CFE_UNDERLINE;
        format.crTextColor = ::GetSysColor(COLOR_HOTLIGHT);
        SetSelectionCharFormat(format);
        plainLinks_.push_back({begin, end, link});
        from = at + link.text.size();
    }
    SetSel(saved);
}

void CRichEditCtrlEx::ColourLinks() {
    const CHARRANGE saved = GetSel();
    const std::wstring text = GetTextRange(0, GetTextLength());
    // Only underline and colour change here; the link effect is not set.
    for (const LinkTextRange& range : FindHyperlinkTexts(text)) {
        SetSel(static_cast<LONG>(range.begin), static_cast<LONG>(range.end));
        CHARFORMAT2W format{};
        format.dwMask = CFM_UNDERLINE | CFM_COLOR;
        format.dwEffects = CFE_UNDERLINE;
        format.crTextColor = ::GetSysColor(COLOR_HOTLIGHT);
        SetSelectionCharFormat(format);
    }
    SetSel(saved);
}

void CRichEditCtrlEx::SetLabelMode(bool on) {
    if (on) {
        ::HideCaret(m_hWnd);
        HideSelection(true, true);
        selectAllOnFocus_ = false;
        ModifyStyle(WS_TABSTOP, 0);
        SendMessage(EM_SETREADONLY, TRUE);
        SetMargins(EC_LEFTMARGIN | EC_RIGHTMARGIN, 0, 0);
    } else {
        ::ShowCaret(m_hWnd);
        HideSelection(false, true);
        selectAllOnFocus_ = true;
        SendMessage(EM_SETREADONLY, FALSE);
        ModifyStyle(0, WS_TABSTOP);
    }
    labelMode_ = on;
}

LinkTarget CRichEditCtrlEx::GetLinkAt(CHARRANGE range) const {
    for (const MarkedLink& link : plainLinks_) {
        // Ranges are half open: a link at [10,15) matches a range [14,20) because 14 < 15 and 20 >
        // 10, but it does not match [15,20).
        if (range.cpMin < link.end && range.cpMax > link.begin) return {link.link.url, link.link.text};
    }
    // Other links are read from the text of the notified range itself.
    return ParseLinkRangeText(GetTextRange(range.cpMin, range.cpMax));
}

void CRichEditCtrlEx::OnLinkNotify(HWND dialog, const ENLINK& notification, LRESULT* result,
                                   const LinkHandler& handler) {
    if (result != nullptr) *result = 0;
    if (notification.msg != WM_LBUTTONDOWN) return;  // links open on button down
    LinkTarget target = GetLinkAt(notification.chrg);
    if (target.url.empty()) return;
    OpenLink(dialog, std::move(target.url), target.text, handler);
}

void CRichEditCtrlEx::OpenLink(HWND dialog, std::wstring url, const std::wstring& text,
                               const LinkHandler& handler) {
    try {
        // A file URL is turned into a plain path before the handler or the shell sees it.
        if (::UrlIsW(url.c_str(), URLIS_FILEURL)) url = riviru::PathFromUrl(url);
        // A handler that returns true has dealt with the link, and the shell is not used.
        if (handler && handler(url, text)) return;
        const fw::CWaitCursor wait;
        riviru::ShellExecuteAsDesktopUser(url.c_str(), nullptr, nullptr, nullptr, SW_SHOWNORMAL, 0);
    } catch (...) {
        const std::wstring message = url + L"\n\n" + riviru::ExceptionDetails();
        ::MessageBoxW(dialog, message.c_str(), ApplicationName().c_str(), MB_OK | MB_ICONERROR);
    }
}

BOOL CRichEditCtrlEx::OnChildNotify(NMHDR& header, LRESULT* result) {
    if (header.code == EN_LINK) {
        *result = 0;
    } else if (header.code == EN_REQUESTRESIZE) {
        requestedRect_ = fw::Notification<EN_REQUESTRESIZE>(header).rc;
        *result = 0;
    }
    // The parent sees every notification as well.
    return FALSE;
}

LRESULT CRichEditCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        FW_HANDLE(WM_PRINTCLIENT, OnPrintClient);
        FW_HANDLE(WM_GETDLGCODE, OnGetDlgCode);
        default:
            break;
    }
    // Label mode also swallows button clicks and mouse moves, so no caret, selection or drag
    // starts; HitTestLink turns those over a link into notifications.
    if (labelMode_) {
        switch (message) {
            FW_HANDLE(WM_SETCURSOR, OnSetCursor);
            FW_HANDLE(WM_NCHITTEST, OnNcHitTest);
            FW_HANDLE(WM_SETFOCUS, OnSetFocus);
            // Clicks reach the text of a label only as link notifications.
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_MOUSEMOVE:
                HitTestLink(fw::Message{message, wParam, lParam});
                return 0;
            default:
                break;
        }
    }
    return fw::CRichEditCtrl::WindowProc(message, wParam, lParam);
}

inline LRESULT CRichEditCtrlEx::OnSetCursor(HWND, int, UINT) {
    POINT point{};
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    ::SetCursor(::LoadCursorW(nullptr, IsOverLink(point) ? IDC_HAND : IDC_ARROW));
    return TRUE;
}

inline LRESULT CRichEditCtrlEx::OnNcHitTest(POINT screen) {
    POINT client = screen;
    ::ScreenToClient(m_hWnd, &client);
    // Outside links the control reports itself transparent, so the mouse goes to the window
    // beneath it.
    if (!IsOverLink(client)) return HTTRANSPARENT;
    return Default();
}

inline LRESULT CRichEditCtrlEx::OnGetDlgCode(UINT, MSG*) {
    LRESULT code = Default();
    // Without DLGC_HASSETSEL the dialog manager does not select all the text when tabbing in.
    // Label mode also hands arrow keys, characters and all other keys back to the dialog.
    if (!selectAllOnFocus_) code &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
    if (labelMode_) code &= ~static_cast<LRESULT>(DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS);
    return code;
}

inline LRESULT CRichEditCtrlEx::OnSetFocus(HWND) {
    ::HideCaret(m_hWnd);
    return 0;
}

inline LRESULT CRichEditCtrlEx::OnPrintClient(HDC dc, UINT) {
    if (dc == nullptr) return 0;
    // Pixels become twips at 1440 per inch, so at 96 dpi a 100-pixel edge is 1500 twips. A zero or
    // negative DPI returns before any division.
    const int dpiX = ::GetDeviceCaps(dc, LOGPIXELSX);
    const int dpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
    if (dpiX <= 0 || dpiY <= 0) return 0;
    const auto twips = [dpiX, dpiY](RECT r) {
        return RECT{::MulDiv(r.left, 1440, dpiX), ::MulDiv(r.top, 1440, dpiY), ::MulDiv(r.right, 1440, dpiX),
                    ::MulDiv(r.bottom, 1440, dpiY)};
    };
    FORMATRANGE range{};
    range.hdc = dc;
    range.hdcTarget = dc;
    range.rc = twips(GetRect());
    range.rcPage = twips(GetClientRect());
    // The whole text is drawn into the formatting rectangle, on a page the size of the client
    // area.
    range.chrg = CHARRANGE{0, -1};
    SendMessage(EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    SendMessage(EM_FORMATRANGE, FALSE, 0);  // releases the formatting cache
    return 0;
}

// Moves the selection, so callers save and restore it. The mask keeps CFM_LINK only when the link
// effect is the same across the whole range, so the result is true only if every character in it
// is a link.
bool CRichEditCtrlEx::IsLinkText(CHARRANGE range) {
    SetSel(range);
    const CHARFORMAT2W format = GetSelectionCharFormat(CFM_LINK);
    return (format.dwMask & CFM_LINK) != 0 && (format.dwEffects & CFE_LINK) != 0;
}

// Grows one character at a time, first left and then right, while the widened range is still all
// link. It takes at most kMaxLinkSteps steps each way, so the result spans at most 4097
// characters.
bool CRichEditCtrlEx::LinkRangeAt(LONG character, CHARRANGE& range) {
    if (character < 0 || !IsLinkText(CHARRANGE{character, character + 1})) return false;
    const LONG length = GetTextLength();
    range = CHARRANGE{character, character + 1};
    for (int step = 0; step < kMaxLinkSteps && range.cpMin > 0; ++step) {
        if (!IsLinkText(CHARRANGE{range.cpMin - 1, range.cpMax})) break;
        --range.cpMin;
    }
    for (int step = 0; step < kMaxLinkSteps && range.cpMax < length; ++step) {
        if (!IsLinkText(CHARRANGE{range.cpMin, range.cpMax + 1})) break;
        ++range.cpMax;
    }
    return true;
}

bool CRichEditCtrlEx::IsOverLink(POINT clientPoint) {
    const CHARRANGE saved = GetSel();
    const LONG character = CharFromPos(clientPoint);
    const bool link = character >= 0 && IsLinkText(CHARRANGE{character, character + 1});
    SetSel(saved);
    return link;
}

void CRichEditCtrlEx::HitTestLink(const fw::Message& mouse) {
    // Nothing is reported unless link notifications are enabled in the event mask.
    if ((GetEventMask() & ENM_LINK) == 0) return;
    const CHARRANGE saved = GetSel();
    // The button messages carry what WM_MOUSEMOVE carries.
    const auto [keys, point] = fw::Decode<WM_MOUSEMOVE>(mouse);
    CHARRANGE range{};
    const bool found = LinkRangeAt(CharFromPos(point), range);
    SetSel(saved);
    if (!found) return;
    ENLINK link{};
    link.nmhdr.hwndFrom = m_hWnd;
    link.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    link.nmhdr.code = EN_LINK;
    // The notification carries the mouse message as it came.
    link.msg = mouse.id;
    link.wParam = mouse.wParam;
    link.lParam = mouse.lParam;
    link.chrg = range;
    // The notification goes to the owner, or to the parent when there is none. SendMessageW
    // returns only after it is handled, so the ENLINK on the stack stays valid.
    HWND target = GetOwner();
    if (target == nullptr) target = GetParent();
    ::SendMessageW(target, WM_NOTIFY, link.nmhdr.idFrom, reinterpret_cast<LPARAM>(&link));
}

}  // namespace toolkit
