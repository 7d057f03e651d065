// Who owns a box that the application routes: the visible main window, which
// the box disables until it closes; a window standing in front of the main
// window (a box over a box) instead; nobody when the main window is hidden,
// and then the box has a taskbar button of its own. The application runs for
// real (Run sets the user-interface thread); a timer of that thread finds the
// box from inside its modal loop, notes what it sees and answers.
#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "App.h"
#include "framework/Wnd.h"

namespace {

struct Seen {
    HWND box = nullptr;
    HWND owner = nullptr;
    DWORD exStyle = 0;
    bool mainEnabled = true;
};

struct FindBox {
    HWND skip = nullptr;
    HWND found = nullptr;
};

BOOL CALLBACK FindBoxWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<FindBox*>(param);
    wchar_t name[32] = {};
    ::GetClassNameW(window, name, 32);
    if (window == search->skip || !::IsWindowVisible(window) || std::wstring(name) != L"#32770") return TRUE;
    search->found = window;
    return FALSE;
}

// A visible box (dialog-class window) of this thread other than skip.
HWND FindThreadBox(HWND skip) {
    FindBox search{skip, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindBoxWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Watches for a box of the thread, newer than `ignore`, while the loop runs.
struct Watch {
    HWND main = nullptr;
    HWND ignore = nullptr;
    int answer = IDNO;
    Seen seen;
    UINT_PTR timer = 0;
};

Watch* watching = nullptr;

void CALLBACK OnWatchTimer(HWND, UINT, UINT_PTR, DWORD) {
    Watch* watch = watching;
    if (watch == nullptr) return;
    const HWND box = FindThreadBox(watch->ignore);
    if (box == nullptr || box == watch->main) return;
    ::KillTimer(nullptr, watch->timer);
    watch->seen.box = box;
    watch->seen.owner = ::GetWindow(box, GW_OWNER);
    watch->seen.exStyle = static_cast<DWORD>(::GetWindowLongPtrW(box, GWL_EXSTYLE));
    watch->seen.mainEnabled = watch->main == nullptr || ::IsWindowEnabled(watch->main) != FALSE;
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(watch->answer, 0), 0);
}

// Shows a routed box with the timer watching; returns what it saw.
Seen ShowWatched(CApp& app, HWND main, HWND ignore, int answer, int* result) {
    Watch watch;
    watch.main = main;
    watch.ignore = ignore;
    watch.answer = answer;
    watch.timer = ::SetTimer(nullptr, 0, 50, OnWatchTimer);
    watching = &watch;
    *result = app.DoMessageBox(L"Owned box test", MB_YESNO | MB_ICONQUESTION, 0);
    watching = nullptr;
    ::KillTimer(nullptr, watch.timer);
    return watch.seen;
}

// The application with the test's body as its start-up.
class TestApp : public CApp {
public:
    explicit TestApp(std::function<void(TestApp&)> body) : body_(std::move(body)) {}
    BOOL InitInstance() override {
        SetCulture(L"");
        SetUiLevel(sfx::UiLevel::Normal);
        body_(*this);
        return FALSE;
    }

private:
    std::function<void(TestApp&)> body_;
};

class MainWindow : public fw::CWnd {
public:
    explicit MainWindow(bool visible) {
        const RECT rect{100, 100, 500, 300};
        CreateEx(0, L"STATIC", L"Owned box main window", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0),
                 rect, nullptr, 0);
    }
    ~MainWindow() override {
        const HWND window = m_hWnd;
        UnsubclassWindow();
        if (window != nullptr) ::DestroyWindow(window);
    }
};

}  // namespace

TEST(OwnedMessageBox, TheVisibleMainWindowOwnsTheBoxAndIsDisabledUntilItCloses) {
    Seen seen;
    int result = 0;
    bool enabledAfter = false;
    HWND mainWindow = nullptr;
    TestApp app([&](TestApp& self) {
        MainWindow main(true);
        mainWindow = main.m_hWnd;
        self.SetMainWnd(&main);
        seen = ShowWatched(self, main.m_hWnd, nullptr, IDNO, &result);
        enabledAfter = ::IsWindowEnabled(main.m_hWnd) != FALSE;
        self.SetMainWnd(nullptr);
    });
    app.Run(::GetModuleHandleW(nullptr));
    ASSERT_NE(seen.box, nullptr) << "no box appeared";
    EXPECT_EQ(seen.owner, mainWindow);
    EXPECT_FALSE(seen.mainEnabled) << "the main window takes input under the box";
    EXPECT_EQ(seen.exStyle & WS_EX_APPWINDOW, 0u) << "an owned box has no taskbar button of its own";
    EXPECT_EQ(result, IDNO);
    EXPECT_TRUE(enabledAfter) << "the main window stays disabled after the box";
}

TEST(OwnedMessageBox, AHiddenMainWindowLeavesTheBoxOnItsOwn) {
    Seen seen;
    int result = 0;
    bool enabledAfter = false;
    TestApp app([&](TestApp& self) {
        MainWindow main(false);
        self.SetMainWnd(&main);
        seen = ShowWatched(self, main.m_hWnd, nullptr, IDYES, &result);
        enabledAfter = ::IsWindowEnabled(main.m_hWnd) != FALSE;
        self.SetMainWnd(nullptr);
    });
    app.Run(::GetModuleHandleW(nullptr));
    ASSERT_NE(seen.box, nullptr) << "no box appeared";
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_NE(seen.exStyle & WS_EX_APPWINDOW, 0u) << "a box on its own has its taskbar button";
    EXPECT_TRUE(seen.mainEnabled);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(result, IDYES);
}

TEST(OwnedMessageBox, WithoutAMainWindowTheBoxStandsOnItsOwn) {
    Seen seen;
    int result = 0;
    TestApp app([&](TestApp& self) { seen = ShowWatched(self, nullptr, nullptr, IDNO, &result); });
    app.Run(::GetModuleHandleW(nullptr));
    ASSERT_NE(seen.box, nullptr) << "no box appeared";
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_NE(seen.exStyle & WS_EX_APPWINDOW, 0u);
    EXPECT_EQ(result, IDNO);
}

namespace {

// The nested test's steps, driven by a timer of the thread: find the outer
// box, open the inner box from inside the outer box's loop (as a report of
// the run arrives while a question is open), then answer the outer box.
struct Nesting {
    TestApp* app = nullptr;
    HWND main = nullptr;
    Seen outer;
    Seen inner;
    int innerResult = 0;
    UINT_PTR timer = 0;
};

Nesting* nesting = nullptr;

void CALLBACK OnNestingTimer(HWND, UINT, UINT_PTR, DWORD) {
    Nesting* n = nesting;
    if (n == nullptr) return;
    const HWND box = FindThreadBox(nullptr);
    if (box == nullptr) return;
    ::KillTimer(nullptr, n->timer);
    nesting = nullptr;
    n->outer.box = box;
    n->outer.owner = ::GetWindow(box, GW_OWNER);
    n->outer.mainEnabled = ::IsWindowEnabled(n->main) != FALSE;
    // The watcher of the inner box reports whether the outer box is enabled.
    n->inner = ShowWatched(*n->app, box, box, IDYES, &n->innerResult);
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, 0), 0);
}

}  // namespace

TEST(OwnedMessageBox, ABoxOverABoxIsOwnedByTheOneBelowWhichIsDisabledMeanwhile) {
    Nesting state;
    int outerResult = 0;
    TestApp app([&](TestApp& self) {
        MainWindow main(true);
        self.SetMainWnd(&main);
        state.app = &self;
        state.main = main.m_hWnd;
        state.timer = ::SetTimer(nullptr, 0, 50, OnNestingTimer);
        nesting = &state;
        outerResult = self.DoMessageBox(L"Outer box", MB_YESNO | MB_ICONQUESTION, 0);
        nesting = nullptr;
        ::KillTimer(nullptr, state.timer);
        self.SetMainWnd(nullptr);
    });
    app.Run(::GetModuleHandleW(nullptr));
    ASSERT_NE(state.outer.box, nullptr) << "no outer box";
    EXPECT_EQ(state.outer.owner, state.main);
    EXPECT_FALSE(state.outer.mainEnabled);
    ASSERT_NE(state.inner.box, nullptr) << "no inner box";
    EXPECT_NE(state.inner.box, state.outer.box);
    EXPECT_EQ(state.inner.owner, state.outer.box)
        << "the inner box is owned by the box in front of the main window";
    EXPECT_FALSE(state.inner.mainEnabled) << "the outer box takes input under the inner one";
    EXPECT_EQ(state.innerResult, IDYES);
    EXPECT_EQ(outerResult, IDNO);
}
