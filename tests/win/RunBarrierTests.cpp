// The barriers between an unexpected exception and the rest of the run: a
// window procedure, a subclass hook and a worker's entry point each hand the
// exception to the application, which logs it once, names it, ends every
// modal loop of the user-interface thread and gives the run its abort code.
#include <windows.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "App.h"
#include "LogCapture.h"
#include "framework/MfcWorkerThread.h"
#include "framework/Wnd.h"
#include "sfx/SfxTypes.h"
#include "toolkit/win/WndSubClass.h"

namespace {

constexpr UINT kThrowingMessage = WM_APP + 7;

std::string Narrow(const std::vector<std::wstring>& records) {
    std::string text;
    for (const std::wstring& record : records) {
        for (const wchar_t c : record) text += c < 0x80 ? static_cast<char>(c) : '?';
        text += '\n';
    }
    return text;
}

// Takes the quit request the barrier left in this thread's queue.
bool TakeQuitRequest() {
    MSG message;
    return ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// Waits (pumping) until a quit request arrives or the time is up.
bool WaitForQuitRequest(DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    while (::GetTickCount64() < deadline) {
        if (TakeQuitRequest()) return true;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
}

class ThrowingWindow : public fw::CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kThrowingMessage) throw std::runtime_error("Window handler failed");
        return fw::CWnd::WindowProc(message, wParam, lParam);
    }
};

class ThrowingHook : public toolkit::WndSubClass {
public:
    bool HookProc(HWND, UINT message, WPARAM, LPARAM, LRESULT&) override {
        if (message == kThrowingMessage) throw std::runtime_error("Subclass hook failed");
        return false;
    }
};

class ThrowingWorker : public riviru::CMfcWorkerThread {
protected:
    std::uint32_t Run() override { throw std::runtime_error("Worker entry failed"); }
};

class RunBarrier : public ::testing::Test {
protected:
    void SetUp() override { TakeQuitRequest(); }
    void TearDown() override { TakeQuitRequest(); }

    // The run ended as the application says: once, with the abort code, and
    // with one record that names the exception.
    void ExpectRunEnded(const std::wstring& what, std::int32_t code) {
        EXPECT_TRUE(app.IsAborted());
        EXPECT_EQ(app.ExitInstance(), code);
        EXPECT_EQ(log.CountContaining(what), 1u) << Narrow(log.Records());
    }

    test::LogCapture log;
    CApp app;
};

}  // namespace

TEST_F(RunBarrier, WindowProcedureExceptionEndsTheRunWithTheExtractionCode) {
    ThrowingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"STATIC", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    ::SendMessageW(window.m_hWnd, kThrowingMessage, 0, 0);
    EXPECT_TRUE(TakeQuitRequest()) << "the modal loops were not told to end";
    ExpectRunEnded(L"Window handler failed", sfx::exit_code::kBadPackage);
    ::DestroyWindow(window.m_hWnd);
}

TEST_F(RunBarrier, SubclassHookExceptionEndsTheRunWithTheSetupStartCodeOnceExtracted) {
    app.SetAbortExitCode(sfx::exit_code::kSetupStartFailed);
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ThrowingHook hook;
    ASSERT_TRUE(hook.Attach(window));
    ::SendMessageW(window, kThrowingMessage, 0, 0);
    EXPECT_TRUE(TakeQuitRequest());
    ExpectRunEnded(L"Subclass hook failed", sfx::exit_code::kSetupStartFailed);
    ::DestroyWindow(window);
}

TEST_F(RunBarrier, WorkerEntryExceptionEndsTheRunFromTheUserInterfaceThread) {
    ThrowingWorker worker;
    ASSERT_TRUE(worker.Start(0));
    worker.Wait();
    EXPECT_TRUE(WaitForQuitRequest(5000)) << "the user-interface thread was not told to end";
    ExpectRunEnded(L"Worker entry failed", sfx::exit_code::kBadPackage);
}

// A second exception is logged as well, but the run ends only once.
TEST_F(RunBarrier, LaterExceptionsAreLoggedWithoutASecondEnd) {
    ThrowingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"STATIC", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    ::SendMessageW(window.m_hWnd, kThrowingMessage, 0, 0);
    ::SendMessageW(window.m_hWnd, kThrowingMessage, 0, 0);
    EXPECT_TRUE(TakeQuitRequest());
    EXPECT_FALSE(TakeQuitRequest());
    EXPECT_EQ(log.CountContaining(L"Window handler failed"), 2u);
    ::DestroyWindow(window.m_hWnd);
}
