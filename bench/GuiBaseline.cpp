// gui_baseline: the least a silent self-extractor does with windows, for the
// memory figures of bench/run.py. It creates a hidden dialog with a progress
// bar (common controls 6, as the stub) and a worker thread that reports ten
// steps to it with a waiting send, then ends; no engine, no archive, no C++
// library beyond the language itself. Its peak working set is what the window
// system and one more thread cost any program of this kind under the same
// Wine, against which the stub's own share can be told apart.

#include <windows.h>
#include <commctrl.h>
#include <process.h>

namespace {

constexpr int kDialogId = 100;
constexpr int kProgressId = 1000;
constexpr UINT kProgressMessage = WM_APP;
constexpr UINT kDoneMessage = WM_APP + 1;

HWND dialog = nullptr;

unsigned __stdcall Worker(void*) {
    for (LPARAM perMille = 0; perMille <= 1000; perMille += 100) {
        SendMessageW(dialog, kProgressMessage, 0, perMille);
        Sleep(20);
    }
    PostMessageW(dialog, kDoneMessage, 0, 0);
    return 0;
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case kProgressMessage:
            ReplyMessage(0);
            SendDlgItemMessageW(window, kProgressId, PBM_SETPOS, static_cast<WPARAM>(lParam), 0);
            return TRUE;
        case kDoneMessage:
            DestroyWindow(window);
            PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(kDialogId), nullptr, DialogProc, 0);
    if (dialog == nullptr) return 1;
    const auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Worker, nullptr, 0, nullptr));
    if (thread == nullptr) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return 0;
}
