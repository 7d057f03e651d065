// The worker thread base: start, stop request, waiting without deadlock
// against a worker that sends messages, and the life cycle of the thread.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "framework/MfcWorkerThread.h"
#include "riviru/win/UniqueResource.h"

namespace {

// Ids from WM_APP upward are free for private use, so they cannot clash with system messages.
constexpr UINT kQuestion = WM_APP + 1;  // sent by the worker, answered with 42
constexpr UINT kNote = WM_APP + 2;      // posted by the worker
// A broken Wait would block a plain SendMessage for ever; the worker gives up
// after this long instead, so the test fails instead of hanging.
constexpr UINT kSendTimeoutMs = 10000;

// Runs a function given by the test; stops and waits in its destructor, as a
// derived class with members of its own must.
class FunctionWorker : public riviru::CMfcWorkerThread {
public:
    // The work function receives the worker itself, so it can poll IsStopRequested and read runs.
    explicit FunctionWorker(std::function<std::uint32_t(FunctionWorker&)> work) : work_(std::move(work)) {}
    // Stopping here ends the thread before work_ and runs are destroyed. A base-class destructor
    // alone would run only after they are gone, while Run might still be using them.
    ~FunctionWorker() override { Stop(true); }

    // Atomic because Run increments it on the worker thread while the tests read it on their own
    // thread.
    std::atomic<int> runs{0};

private:
    std::uint32_t Run() override {
        ++runs;
        return work_(*this);
    }

    std::function<std::uint32_t(FunctionWorker&)> work_;
};

// A message-only window on the test's thread that records what reached it.
class ReceiverWindow {
public:
    ReceiverWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"MfcWorkerThreadTestsReceiver";
        ::RegisterClassW(&windowClass);  // fails harmlessly when already registered
        // HWND_MESSAGE makes a message-only window. Passing this as the creation parameter lets
        // Procedure find the object through WM_NCCREATE.
        window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    windowClass.hInstance, this);
    }
    ~ReceiverWindow() { ::DestroyWindow(window_); }
    ReceiverWindow(const ReceiverWindow&) = delete;
    ReceiverWindow& operator=(const ReceiverWindow&) = delete;

    HWND get() const noexcept { return window_; }

    // Sends the question from the calling (worker) thread; 0 when it was not
    // answered in time.
    LRESULT Ask() const {
        DWORD_PTR answer = 0;
        if (!::SendMessageTimeoutW(window_, kQuestion, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &answer)) return 0;
        return static_cast<LRESULT>(answer);
    }

    std::atomic<int> questions{0};
    std::atomic<int> notes{0};
    // Written by whichever thread runs Procedure. The tests compare it with their own thread id to
    // prove that Wait delivered the sent message on the waiting thread.
    DWORD answeringThread = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // Messages that arrive before WM_NCCREATE find GWLP_USERDATA still empty, so self is null
        // and they go to DefWindowProcW.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<ReceiverWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == kQuestion) {
            ++self->questions;
            self->answeringThread = ::GetCurrentThreadId();
            return 42;
        }
        if (self != nullptr && message == kNote) {
            ++self->notes;
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

// GetExitCodeThread reports STILL_ACTIVE while the thread runs, so callers wait for the end first.
DWORD ExitCode(const riviru::CMfcWorkerThread& worker) {
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeThread(worker.GetThreadHandle(), &code));
    return code;
}

// Blocks until the test opens it; closed again when the test ends.
struct Gate {
    // A manual-reset event: once opened it stays signalled, so every later wait succeeds.
    riviru::win::unique_handle event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    void Open() const { ::SetEvent(event.get()); }
    // The 10-second default makes a missing Open fail the test instead of hanging it.
    bool WaitOpen(DWORD ms = 10000) const { return ::WaitForSingleObject(event.get(), ms) == WAIT_OBJECT_0; }
};

}  // namespace

// Without a Start there is no thread handle. Wait and Stop(true) must both return at once, and the
// work never runs.
TEST(MfcWorkerThread, WaitWithoutThreadReturnsAtOnce) {
    FunctionWorker worker([](FunctionWorker&) { return 0u; });
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    EXPECT_FALSE(worker.IsStopRequested());
    worker.Wait();
    worker.Stop(true);
    EXPECT_EQ(worker.runs, 0);
}

TEST(MfcWorkerThread, RunResultBecomesTheExitCode) {
    FunctionWorker worker([](FunctionWorker&) { return 0xC0FFEEu; });
    ASSERT_TRUE(worker.Start());
    worker.Wait();
    // A zero-timeout wait that reports signalled proves the thread had ended when Wait returned.
    EXPECT_EQ(::WaitForSingleObject(worker.GetThreadHandle(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(worker), 0xC0FFEEu);
    EXPECT_EQ(worker.runs, 1);
}

TEST(MfcWorkerThread, SendMessageFromWorkerIsAnsweredWhileTheStarterWaits) {
    ReceiverWindow receiver;
    ASSERT_NE(receiver.get(), nullptr);
    LRESULT answer = 0;
    // The worker posts a note and then sends a question while the test thread sits inside Wait.
    // The answer 42 arrives only if Wait delivers sent messages, and the still-queued note shows
    // it leaves posted ones alone.
    FunctionWorker worker([&](FunctionWorker&) {
        ::PostMessageW(receiver.get(), kNote, 0, 0);
        answer = receiver.Ask();
        return 0u;
    });
    ASSERT_TRUE(worker.Start());
    worker.Wait();

    EXPECT_EQ(answer, 42) << "the sent message was not delivered during Wait";
    EXPECT_EQ(receiver.answeringThread, ::GetCurrentThreadId());
    // The posted note is not taken from the queue by Wait.
    EXPECT_EQ(receiver.notes, 0);
    MSG message;
    // PM_REMOVE takes the note from the queue, and only DispatchMessageW hands it to Procedure to
    // be counted.
    ASSERT_TRUE(::PeekMessageW(&message, receiver.get(), kNote, kNote, PM_REMOVE));
    ::DispatchMessageW(&message);
    EXPECT_EQ(receiver.notes, 1);
}

TEST(MfcWorkerThread, StopWithoutWaitOnlySetsTheRequest) {
    Gate polled;
    FunctionWorker worker([&](FunctionWorker& self) {
        while (!self.IsStopRequested()) ::Sleep(1);
        polled.Open();
        return 3u;
    });
    ASSERT_TRUE(worker.Start());
    ::Sleep(50);
    EXPECT_EQ(::WaitForSingleObject(worker.GetThreadHandle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // Stop(false) only sets the flag. The loop sees it, opens polled and returns 3, which becomes
    // the exit code.
    worker.Stop(false);
    EXPECT_TRUE(worker.IsStopRequested());
    EXPECT_TRUE(polled.WaitOpen());
    worker.Wait();
    EXPECT_EQ(ExitCode(worker), 3u);
}

TEST(MfcWorkerThread, SecondStartWhileRunningIsRefused) {
    Gate release;
    FunctionWorker worker([&](FunctionWorker&) { return release.WaitOpen() ? 1u : 2u; });
    ASSERT_TRUE(worker.Start());
    const HANDLE first = worker.GetThreadHandle();
    worker.Stop(false);
    // The thread is still running, blocked on release, so this second Start is refused.
    EXPECT_FALSE(worker.Start());
    // Refused means untouched: same thread, stop request still set.
    EXPECT_EQ(worker.GetThreadHandle(), first);
    EXPECT_TRUE(worker.IsStopRequested());
    release.Open();
    worker.Wait();
    EXPECT_EQ(worker.runs, 1);
    EXPECT_EQ(ExitCode(worker), 1u);
}

TEST(MfcWorkerThread, StartAfterTheEndRunsAgainWithTheRequestCleared) {
    std::atomic<bool> stopSeenBySecondRun{true};
    FunctionWorker worker([&](FunctionWorker& self) {
        stopSeenBySecondRun = self.IsStopRequested();
        // Returning the run count lets the exit code tell the first run (1) from the second (2).
        return static_cast<std::uint32_t>(self.runs.load());
    });
    ASSERT_TRUE(worker.Start());
    worker.Stop(true);
    EXPECT_EQ(ExitCode(worker), 1u);
    ASSERT_TRUE(worker.IsStopRequested());

    // A new Start clears the stop request that Stop(true) left behind, so the second run sees
    // false.
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.IsStopRequested());
    worker.Wait();
    EXPECT_EQ(worker.runs, 2);
    EXPECT_FALSE(stopSeenBySecondRun);
    EXPECT_EQ(ExitCode(worker), 2u);
}

TEST(MfcWorkerThread, SuspendedStartWaitsForTheCaller) {
    FunctionWorker worker([](FunctionWorker&) { return 5u; });
    ASSERT_TRUE(worker.Start(CREATE_SUSPENDED));
    ::Sleep(50);
    EXPECT_EQ(worker.runs, 0);
    // ResumeThread returns the previous suspend count, which is 1 for a thread created suspended.
    EXPECT_EQ(::ResumeThread(worker.GetThreadHandle()), 1u);
    worker.Wait();
    EXPECT_EQ(worker.runs, 1);
    EXPECT_EQ(ExitCode(worker), 5u);
}

TEST(MfcWorkerThread, WaitFromAnotherThreadBlocksUntilTheEnd) {
    Gate release;
    std::atomic<bool> finished{false};
    FunctionWorker worker([&](FunctionWorker&) {
        release.WaitOpen();
        finished = true;
        return 0u;
    });
    ASSERT_TRUE(worker.Start());
    std::atomic<bool> waitReturned{false};
    std::atomic<bool> finishedWhenReturned{false};
    // Waits from a thread other than the starter. It must still be blocked after 50 ms, and
    // finishedWhenReturned proves the work had completed before Wait returned.
    std::thread other([&] {
        worker.Wait();
        finishedWhenReturned = finished.load();
        waitReturned = true;
    });
    ::Sleep(50);
    EXPECT_FALSE(waitReturned);
    release.Open();
    other.join();
    EXPECT_TRUE(finishedWhenReturned);
}

TEST(MfcWorkerThread, DestroyingARunningWorkerStopsItAndStillAnswersItsMessages) {
    ReceiverWindow receiver;
    ASSERT_NE(receiver.get(), nullptr);
    std::atomic<bool> ended{false};
    LRESULT answer = 0;
    {
        Gate started;
        FunctionWorker worker([&](FunctionWorker& self) {
            started.Open();
            while (!self.IsStopRequested()) ::Sleep(1);
            answer = receiver.Ask();  // reported while the owner is being destroyed
            ended = true;
            return 0u;
        });
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(started.WaitOpen());
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(receiver.questions, 1);
}

TEST(MfcWorkerThread, AnExceptionFromRunEndsOnlyTheThread) {
    // The exception escapes Run, yet the thread ends with kUnhandledExceptionExitCode and the test
    // process keeps running.
    FunctionWorker worker([](FunctionWorker&) -> std::uint32_t { throw std::runtime_error("work failed"); });
    ASSERT_TRUE(worker.Start());
    worker.Wait();
    EXPECT_EQ(ExitCode(worker), riviru::CMfcWorkerThread::kUnhandledExceptionExitCode);
}
