#include "framework/WinApp.h"

#include "framework/Wnd.h"

#include <utility>

namespace fw {

CWinApp* CWinApp::current_ = nullptr;

CWinApp::CWinApp(std::wstring appName) : appName_(std::move(appName)), uiThreadId_(::GetCurrentThreadId()) {
    current_ = this;
}

CWinApp::~CWinApp() {
    if (current_ == this) current_ = nullptr;
}

// Run takes the thread id again, so the thread that runs the loop is the user-interface thread
// even if another made the object.
int CWinApp::Run(HINSTANCE instance) {
    instance_ = instance;
    uiThreadId_ = ::GetCurrentThreadId();
    if (InitInstance()) {
        MSG message;
        // GetMessage gives 0 on WM_QUIT and -1 on failure; both end the loop, and ExitInstance
        // still decides the exit code.
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return ExitInstance();
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

LRESULT CWinApp::ProcessWndProcException(std::exception_ptr, const MSG&) {
    return 0;
}

void CWinApp::ProcessWorkerException(std::exception_ptr) {}

int CWinApp::DoMessageBox(const std::wstring& text, UINT type, UINT) {
    return ::MessageBoxW(GetMainWnd(), text.c_str(), appName_.c_str(), type);
}

HWND CWinApp::GetMainWnd() const noexcept {
    // Any other thread gets null, so its message boxes have no owner window.
    if (::GetCurrentThreadId() != uiThreadId_ || mainWindow_ == nullptr) return nullptr;
    return mainWindow_->m_hWnd;
}

int AfxMessageBox(const std::wstring& text, UINT type, UINT helpId) {
    CWinApp* app = CWinApp::Current();
    // Without an application object the box has an empty caption and no owner.
    if (app == nullptr) return ::MessageBoxW(nullptr, text.c_str(), L"", type);
    return app->DoMessageBox(text, type, helpId);
}

}  // namespace fw
