/*
 * Runs the dialog in which the user picks a culture from the list it is given. OnInitDialog fills
 * the combo box with the display names in the list's order and preselects the current culture's
 * name. OnOK turns the chosen text back into a culture name that GetSelectedCulture reports. The
 * combo box is bound in DoDataExchange.
 */
#include "UnzipLanguageDlg.h"

#include <utility>

#include "ResourceIds.h"
#include "WindowIcons.h"

// strings is kept as a reference, so the string table must outlive the dialog; the culture list
// and the current culture are moved in.
CUnzipLanguageDlg::CUnzipLanguageDlg(HWND parent, sfx::CultureDisplayNames offered,
                                     std::wstring currentCulture, const riviru::IStringResources& stringTable)
    : CVistaDialog(IDD_LANGUAGE, parent),
      strings(stringTable),
      cultures(std::move(offered)),
      selectedCulture(std::move(currentCulture)) {}

CUnzipLanguageDlg::~CUnzipLanguageDlg() = default;

void CUnzipLanguageDlg::DoDataExchange(fw::CDataExchange* exchange) {
    CVistaDialog::DoDataExchange(exchange);
    fw::DDX_Control(exchange, IDC_LANGUAGE_LIST, languageList);
}

BOOL CUnzipLanguageDlg::OnInitDialog() {
    CVistaDialog::OnInitDialog();

    SetWindowIcons(m_hWnd, IDR_APP_ICON);

    SetWindowText(strings.GetString(L"LanguageSelectionTitle"));
    SetDlgItemText(IDC_LANGUAGE_TEXT, strings.GetString(L"LanguageSelection"));
    SetDlgItemText(IDOK, strings.GetString(L"OK"));
    SetDlgItemText(IDCANCEL, strings.GetString(L"Cancel"));

    for (const auto& [culture, displayName] : cultures) languageList.AddString(displayName);

    // The platform's prefix search from item 0 starts with the second item
    // and wraps around to the first.
    const std::wstring& current = cultures[selectedCulture];
    const auto found = languageList.SendMessage(CB_FINDSTRING, 0, reinterpret_cast<LPARAM>(current.c_str()));
    // When no display name starts with the current culture's name, the first item is selected.
    languageList.SetCurSel(found == CB_ERR ? 0 : static_cast<int>(found));

    GotoDlgCtrl(languageList.m_hWnd);
    // The template places the window at the corner of the screen.
    CenterWindow();
    // FALSE because focus was already put on the list by GotoDlgCtrl, so the system must not move
    // it to the first control.
    return FALSE;
}

void CUnzipLanguageDlg::OnOK() {
    // Cleared first, so that a text matching no display name leaves the result empty.
    selectedCulture.clear();
    const std::wstring chosen = languageList.GetWindowText();
    // The loop stops at the first match, so when two cultures share a display name, the one
    // earlier in the list wins.
    for (const auto& [culture, displayName] : cultures) {
        if (displayName == chosen) {
            selectedCulture = culture;
            break;
        }
    }
    CVistaDialog::OnOK();
}
