/*
 * Shows a modal message box built from a Win32 message box type. The type selects the icon and the
 * buttons, whose texts come from strings, and DoModal's result is returned.
 */
#include "toolkit/win/ShowBigMessageBox.h"

#include <string>

#include "framework/WinApp.h"
#include "toolkit/MessageBoxButtonSet.h"
#include "toolkit/win/BigMessageBox.h"

namespace toolkit {

int ShowBigMessageBox(HWND parent, const riviru::IStringResources& strings, const wchar_t* caption,
                      const wchar_t* title, const wchar_t* text, unsigned type, std::uint32_t flags) {
    std::wstring appName;
    // A null caption becomes the application name, or an empty one when there is no current
    // application. appName lives to the end of the function, so the caption pointer stays valid.
    if (caption == nullptr) {
        if (const fw::CWinApp* app = fw::CWinApp::Current()) appName = app->GetAppName();
        caption = appName.c_str();
    }
    CBigMessageBox box(parent, caption, title, text, MessageBoxIconFromType(type), flags);
    for (MessageBoxButton& button : MessageBoxButtonsForType(type, strings)) {
        box.AddButton(button.id, std::move(button.text), button.isDefault);
    }
    return static_cast<int>(box.DoModal());
}

}  // namespace toolkit
