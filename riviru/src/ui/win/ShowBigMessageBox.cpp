/*
 * Shows a modal big message box whose icon and buttons come from a classic message box type value,
 * and returns the id DoModal gives back. With no caption, the running application's name is used,
 * or an empty caption when there is no application object.
 */
#include "riviru/ui/win/ShowBigMessageBox.h"

#include <string>

#include "framework/WinApp.h"
#include "riviru/ui/MessageBoxButtonSet.h"
#include "riviru/ui/win/BigMessageBox.h"

namespace riviru {

int ShowBigMessageBox(HWND parent, const IStringResources& strings, const wchar_t* caption,
                      const wchar_t* title, const wchar_t* text, unsigned type, std::uint32_t flags) {
    // Declared at function scope so the pointer stored into caption stays valid until DoModal
    // returns.
    std::wstring appName;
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

}  // namespace riviru
