// The setup worker: it starts the setup stand-in, reports the start and the
// exit code to the dialog window, and removes the extraction folder, also
// when the start fails; and the start information built for it.
#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <stdexcept>

#include "BuildSetupStartInfo.h"
#include "FreshExtractFolder.h"
#include "LogCapture.h"
#include "ProbeSupport.h"
#include "SetupThread.h"
#include "SfxMessages.h"
#include "common/setup/SetupLog.h"
#include "riviru/io/win/RemoveFolderTree.h"

namespace {

struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A message-only window on the test's thread standing in for the progress
// dialog: it records the worker's notifications.
class DialogStandIn {
public:
    DialogStandIn() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SetupThreadTestsDialog";
        ::RegisterClassW(&windowClass);  // fails harmlessly when already registered
        window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    windowClass.hInstance, nullptr);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~DialogStandIn() { ::DestroyWindow(window_); }
    DialogStandIn(const DialogStandIn&) = delete;
    DialogStandIn& operator=(const DialogStandIn&) = delete;

    HWND get() const noexcept { return window_; }

    // Delivers messages until WM_SFX_SETUP_DONE has arrived or the time is up.
    const std::vector<Note>& WaitForDone(DWORD timeoutMs = 30000) {
        const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
        while (!Done() && ::GetTickCount64() < deadline) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        }
        return notes_;
    }

private:
    bool Done() const { return !notes_.empty() && notes_.back().message == WM_SFX_SETUP_DONE; }
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<DialogStandIn*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && (message == WM_SFX_HIDE || message == WM_SFX_SETUP_DONE)) {
            self->notes_.push_back({message, wParam, lParam});
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::vector<Note> notes_;
};

TEST(SetupThreadTest, RunsTheSetupAndPassesItsExitCodeOn) {
    test::TempFolder reports(L"setup reports ");
    const std::wstring report = reports.path() + L"report.txt";
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", report);
    probe::ScopedEnvironment exitVariable(L"SFX_PROBE_EXIT", L"3010");

    test::TempFolder extracted(L"setup run ");
    const std::wstring setup = extracted.path() + L"product\\setupprobe.exe";
    ASSERT_TRUE(::CreateDirectoryW((extracted.path() + L"product").c_str(), nullptr));
    ASSERT_TRUE(::CopyFileW(probe::ProbeProgram().c_str(), setup.c_str(), FALSE));

    DialogStandIn dialog;
    SetupStartInfo info;
    info.window = dialog.get();
    info.extractDir = extracted.path();
    info.setupFile = setup;
    info.params = L"/silent \"two words\"";
    info.show = SW_HIDE;
    CSetupThread thread;
    ASSERT_TRUE(thread.Begin(info));
    const std::vector<Note> notes = dialog.WaitForDone();
    thread.Wait();

    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].message, WM_SFX_HIDE);
    EXPECT_EQ(notes[1].message, WM_SFX_SETUP_DONE);
    EXPECT_EQ(notes[1].wParam, 3010u);
    EXPECT_EQ(notes[1].lParam, 1);
    EXPECT_EQ(thread.GetErrorText(), L"");
    EXPECT_FALSE(probe::Exists(extracted.path())) << "extraction folder left behind";

    const probe::Report result = probe::ReadReport(report);
    ASSERT_TRUE(result.Complete());
    EXPECT_TRUE(probe::SamePath(result.One("workingFolder"), extracted.path() + L"product"))
        << result.One("workingFolder");
    const auto& args = result.values.at("arg");
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[1], L"/silent");
    EXPECT_EQ(args[2], L"two words");
}

TEST(SetupThreadTest, MissingSetupReportsTheErrorAndStillRemovesTheFolder) {
    test::TempFolder extracted(L"setup missing ");
    const std::wstring setup = extracted.path() + L"setup.exe";
    test::WriteAll(extracted.path() + L"data.bin", "extracted");

    DialogStandIn dialog;
    SetupStartInfo info;
    info.window = dialog.get();
    info.extractDir = extracted.path();
    info.setupFile = setup;
    info.show = SW_HIDE;
    CSetupThread thread;
    ASSERT_TRUE(thread.Begin(info));
    const std::vector<Note> notes = dialog.WaitForDone();
    thread.Wait();

    ASSERT_EQ(notes.size(), 1u);  // no WM_SFX_HIDE: nothing was started
    EXPECT_EQ(notes[0].message, WM_SFX_SETUP_DONE);
    EXPECT_EQ(notes[0].wParam, static_cast<WPARAM>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(notes[0].lParam, 0);
    EXPECT_EQ(thread.GetErrorText(), setup);
    EXPECT_FALSE(probe::Exists(extracted.path())) << "extraction folder left behind";
}

TEST(SetupThreadTest, SecondBeginWhileRunningIsRefused) {
    test::TempFolder reports(L"setup busy ");
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", reports.path() + L"report.txt");
    DialogStandIn dialog;
    SetupStartInfo info;
    info.window = dialog.get();
    info.setupFile = probe::ProbeProgram();
    info.show = SW_HIDE;
    CSetupThread thread;
    ASSERT_TRUE(thread.Begin(info));
    EXPECT_FALSE(thread.Begin(info));  // the worker pauses a second after the setup
    const std::vector<Note> notes = dialog.WaitForDone();
    thread.Wait();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().lParam, 1);
}

TEST(BuildSetupStartInfoTest, FindsTheSetupInTheProductSubfolderAndForwardsValues) {
    test::TempFolder extracted(L"setup info ");
    ASSERT_TRUE(::CreateDirectoryW((extracted.path() + L"product").c_str(), nullptr));
    test::WriteAll(extracted.path() + L"product\\setup.exe", "MZ");
    ASSERT_TRUE(
        ::CreateDirectoryW((extracted.path() + L"setup.exe").c_str(), nullptr));  // a folder, not the setup

    sfx::SfxSettings settings;
    settings.extractDir = extracted.path();
    settings.setupFile = L"setup.exe";
    settings.setupParams = L"/silent";
    settings.forwardResourceData = true;
    settings.setupShow = SW_SHOWMAXIMIZED;
    const HWND window = reinterpret_cast<HWND>(0x1234);
    const SetupStartInfo info = BuildSetupStartInfo(window, settings, L"\"C:\\pkg.exe\" /q");
    EXPECT_EQ(info.window, window);
    EXPECT_EQ(info.extractDir, extracted.path());
    EXPECT_EQ(info.setupFile, extracted.path() + L"product\\setup.exe");
    EXPECT_EQ(info.valuesFile, extracted.path() + L"SetupValues.dat");
    EXPECT_EQ(info.params, L"-m \"" + extracted.path() + L"SetupValues.dat\" /silent /q");
    EXPECT_EQ(info.show, SW_SHOWMAXIMIZED);
}

TEST(SetupThreadTest, LaunchedFromTheSettingsTheSetupGetsTheValuesFileAndTheStubArguments) {
    test::TempFolder reports(L"setup launch reports ");
    const std::wstring report = reports.path() + L"report.txt";
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", report);
    test::TempFolder extracted(L"setup launch ");
    ASSERT_TRUE(::CreateDirectoryW((extracted.path() + L"product").c_str(), nullptr));
    ASSERT_TRUE(::CopyFileW(probe::ProbeProgram().c_str(), (extracted.path() + L"product\\setup.exe").c_str(),
                            FALSE));

    sfx::SfxSettings settings;
    settings.extractDir = extracted.path();
    settings.setupFile = L"setup.exe";
    settings.setupParams = L"/silent";
    settings.forwardResourceData = true;
    settings.setupShow = SW_HIDE;
    DialogStandIn dialog;
    CSetupThread thread;
    ASSERT_TRUE(thread.Begin(BuildSetupStartInfo(dialog.get(), settings, L"\"C:\\pkg.exe\" /q")));
    const std::vector<Note> notes = dialog.WaitForDone();
    thread.Wait();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().lParam, 1);

    const probe::Report result = probe::ReadReport(report);
    ASSERT_TRUE(result.Complete());
    const std::wstring valuesFile = extracted.path() + L"SetupValues.dat";
    const auto& args = result.values.at("arg");
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[1], L"-m");
    EXPECT_EQ(args[2], valuesFile);
    EXPECT_EQ(args[3], L"/silent");
    EXPECT_EQ(args[4], L"/q");
    EXPECT_EQ(result.One("valuesFile"), valuesFile);
    EXPECT_TRUE(probe::SamePath(result.One("workingFolder"), extracted.path() + L"product"))
        << result.One("workingFolder");
    EXPECT_FALSE(probe::Exists(extracted.path()));
}

TEST(BuildSetupStartInfoTest, PackageStartsMsiexecFromTheSystemFolder) {
    sfx::SfxSettings settings;
    settings.extractDir = L"C:\\x\\";
    settings.setupFile = L"D:\\Product.MSI";
    settings.forwardResourceData = true;
    const SetupStartInfo info = BuildSetupStartInfo(nullptr, settings, L"pkg.exe");
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(info.setupFile, std::wstring(system, length) + L"\\msiexec.exe");
    EXPECT_EQ(info.params, L"/i D:\\Product.MSI");
    EXPECT_EQ(info.valuesFile, L"");
}

}  // namespace

namespace {

// Seams for the barrier tests: the start, or the removal after the setup,
// throws what no caller expects.
class FailingStart : public CSetupThread {
public:
    std::uint32_t RunSetupAndWait() override { throw std::logic_error("Start seam failed"); }
};

class FailingRemoval : public CSetupThread {
public:
    std::uint32_t RunSetupAndWait() override { return 3010; }

protected:
    void RemoveExtractionFolder() override { throw std::logic_error("Removal seam failed"); }
};

// Runs the worker against a stand-in dialog and returns the last message it
// sent there (WM_NULL when none came within seconds).
Note LastNote(CSetupThread& thread) {
    DialogStandIn dialog;
    SetupStartInfo info;
    info.window = dialog.get();
    if (!thread.Begin(info)) return {WM_NULL, 0, 0};
    const std::vector<Note> notes = dialog.WaitForDone(5000);
    thread.Wait();
    return notes.empty() ? Note{WM_NULL, 0, 0} : notes.back();
}

}  // namespace

// Whatever the worker meets, the dialog hears the end of the run: a start
// that failed unexpectedly as a failed start, a failed removal with the
// setup's own result; each failure is logged once.
TEST(SetupThreadTest, UnexpectedExceptionsStillEndTheRunWithItsLastMessage) {
    test::LogCapture log;
    FailingStart failingStart;
    const Note start = LastNote(failingStart);
    EXPECT_EQ(start.message, static_cast<UINT>(WM_SFX_SETUP_DONE));
    EXPECT_EQ(start.wParam, static_cast<WPARAM>(E_UNEXPECTED));
    EXPECT_EQ(start.lParam, 0);
    EXPECT_EQ(log.CountContaining(L"Start seam failed"), 1u);

    FailingRemoval failingRemoval;
    const Note removal = LastNote(failingRemoval);
    EXPECT_EQ(removal.message, static_cast<UINT>(WM_SFX_SETUP_DONE));
    EXPECT_EQ(removal.wParam, 3010u);
    EXPECT_EQ(removal.lParam, 1);
    EXPECT_EQ(log.CountContaining(L"Removal seam failed"), 1u);
}

// --- starting without the shell ----------------------------------------------

namespace {

// The start seams: CreateProcessW answers with a given error, and the stub
// is elevated or not; the shell's start is the real one.
class RefusedStart : public CSetupThread {
public:
    RefusedStart(DWORD error, bool elevated) : error_(error), elevated_(elevated) {}
    bool askedShell = false;

protected:
    DWORD CreateSetupProcess(const sfx::SetupLaunch&, bool, riviru::ProcessInformation&) override {
        return error_;
    }
    DWORD ElevateSetupProcess(const sfx::SetupLaunch& launch, riviru::ProcessInformation& process) override {
        askedShell = true;
        return CSetupThread::ElevateSetupProcess(launch, process);
    }
    bool IsElevated() const override { return elevated_; }

private:
    DWORD error_;
    bool elevated_;
};

}  // namespace

// A batch setup runs in the system's command processor, by its full path,
// with its parameters as they are and in its own folder (which has blanks).
// Wine's cmd.exe, like Windows', takes the command line apart as /s /c says.
TEST(SetupThreadTest, BatchSetupRunsInTheCommandProcessorWithItsParametersAndFolder) {
    test::TempFolder reports(L"setup batch reports ");
    const std::wstring report = reports.path() + L"report.txt";
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", report);
    probe::ScopedEnvironment exitVariable(L"SFX_PROBE_EXIT", L"3010");
    test::TempFolder extracted(L"setup batch & run ");
    ASSERT_TRUE(::CopyFileW(probe::ProbeProgram().c_str(), (extracted.path() + L"probe.exe").c_str(), FALSE));
    test::WriteAll(extracted.path() + L"run setup.cmd",
                   "@\"%~dp0probe.exe\" %*\r\n@exit /b %errorlevel%\r\n");

    DialogStandIn dialog;
    SetupStartInfo info;
    info.window = dialog.get();
    info.extractDir = extracted.path();
    info.setupFile = extracted.path() + L"run setup.cmd";
    info.params = L"/silent \"two words\"";
    info.show = SW_HIDE;
    CSetupThread thread;
    ASSERT_TRUE(thread.Begin(info));
    const std::vector<Note> notes = dialog.WaitForDone();
    thread.Wait();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().wParam, 3010u);
    EXPECT_EQ(notes.back().lParam, 1);

    const probe::Report result = probe::ReadReport(report);
    ASSERT_TRUE(result.Complete());
    EXPECT_TRUE(probe::SamePath(result.One("workingFolder"), extracted.bare()))
        << result.One("workingFolder");
    const auto& args = result.values.at("arg");
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[1], L"/silent");
    EXPECT_EQ(args[2], L"two words");
    EXPECT_FALSE(probe::Exists(extracted.path()));
}

// Only a setup that asks for elevation (CreateProcessW: 740) of an
// unelevated stub goes to the shell's "runas"; an elevated stub, or any other
// refusal, ends as a failed start with that error. Wine does not refuse a
// start with 740 and starts an .exe given to the shell directly, so the
// refusal is the seam's and an association hijack cannot be shown here.
TEST(SetupThreadTest, OnlyAnUnelevatedStubAsksTheShellAndOnlyForElevation) {
    test::TempFolder reports(L"setup elevation reports ");
    const std::wstring report = reports.path() + L"report.txt";
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", report);
    probe::ScopedEnvironment exitVariable(L"SFX_PROBE_EXIT", L"3010");
    const struct {
        DWORD error;
        bool elevated;
        bool asksShell;
    } cases[] = {{740, false, true}, {740, true, false}, {ERROR_ACCESS_DENIED, false, false}};
    for (const auto& c : cases) {
        ::DeleteFileW(report.c_str());
        test::TempFolder extracted(L"setup elevation ");
        ASSERT_TRUE(
            ::CopyFileW(probe::ProbeProgram().c_str(), (extracted.path() + L"setup.exe").c_str(), FALSE));
        DialogStandIn dialog;
        SetupStartInfo info;
        info.window = dialog.get();
        info.setupFile = extracted.path() + L"setup.exe";
        info.params = L"/silent";
        info.show = SW_HIDE;
        RefusedStart thread(c.error, c.elevated);
        ASSERT_TRUE(thread.Begin(info));
        const std::vector<Note> notes = dialog.WaitForDone();
        thread.Wait();
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(thread.askedShell, c.asksShell) << c.error << " " << c.elevated;
        if (c.asksShell) {
            EXPECT_EQ(notes.back().wParam, 3010u);
            EXPECT_EQ(notes.back().lParam, 1);
            const probe::Report result = probe::ReadReport(report);
            ASSERT_TRUE(result.Complete());
            EXPECT_TRUE(probe::SamePath(result.One("workingFolder"), extracted.bare()))
                << result.One("workingFolder");
            EXPECT_EQ(result.values.at("arg").back(), L"/silent");
        } else {
            EXPECT_EQ(notes.back().wParam, c.error);
            EXPECT_EQ(notes.back().lParam, 0);
            EXPECT_FALSE(probe::Exists(report)) << "the setup ran";
        }
    }
}

// In the held extraction folder the setup is held from the launch's choice
// to its end: it cannot be written, renamed or deleted, nor can the folder
// on its way be renamed, and the system starts it all the same. A setup that
// is missing is reported as the start's failure.
TEST(BuildSetupStartInfoTest, HoldsTheSetupInTheHeldFolderUntilTheSetupHasEnded) {
    test::TempFolder reports(L"setup held reports ");
    const std::wstring report = reports.path() + L"report.txt";
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", report);
    probe::ScopedEnvironment exitVariable(L"SFX_PROBE_EXIT", L"3010");
    test::TempFolder parent(L"setup held ");
    HeldFolder fresh;
    ASSERT_EQ(CreateFreshExtractFolder(parent.path(), fresh), S_OK);
    auto folder = std::make_shared<HeldFolder>(std::move(fresh));
    const std::wstring dir = folder->Path();
    ASSERT_TRUE(::CreateDirectoryW((dir + L"product").c_str(), nullptr));
    const std::wstring setup = dir + L"product\\setup.exe";
    ASSERT_TRUE(::CopyFileW(probe::ProbeProgram().c_str(), setup.c_str(), FALSE));

    sfx::SfxSettings settings;
    settings.extractDir = dir;
    settings.setupFile = L"setup.exe";
    settings.setupShow = SW_HIDE;
    DialogStandIn dialog;
    SetupStartInfo info = BuildSetupStartInfo(dialog.get(), settings, L"\"C:\\pkg.exe\" /q", folder);
    EXPECT_EQ(info.setupFile, setup);
    EXPECT_EQ(info.setupHoldError, 0u);
    ASSERT_TRUE(info.setupHold && info.setupHold->IsHeld());
    EXPECT_EQ(info.folder, folder);

    const riviru::win::unique_file writer(
        ::CreateFileW(setup.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(::MoveFileExW(setup.c_str(), (dir + L"moved.exe").c_str(), 0));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(::MoveFileExW((dir + L"product").c_str(), (dir + L"moved").c_str(), 0));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    CSetupThread thread;
    ASSERT_TRUE(thread.Begin(info));
    info = SetupStartInfo();  // the worker's copy is the only holder now
    const std::vector<Note> notes = dialog.WaitForDone();
    thread.Wait();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().wParam, 3010u);
    EXPECT_EQ(notes.back().lParam, 1);
    ASSERT_TRUE(probe::ReadReport(report).Complete());
    EXPECT_FALSE(probe::Exists(dir)) << "the held folder was not removed";

    // Nothing to hold: the start fails with the hold's error, nothing runs.
    HeldFolder empty;
    ASSERT_EQ(CreateFreshExtractFolder(parent.path(), empty), S_OK);
    auto emptyFolder = std::make_shared<HeldFolder>(std::move(empty));
    settings.extractDir = emptyFolder->Path();
    const SetupStartInfo missing = BuildSetupStartInfo(dialog.get(), settings, L"pkg.exe", emptyFolder);
    EXPECT_FALSE(missing.setupHold);
    EXPECT_EQ(missing.setupHoldError, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(missing.setupFile, emptyFolder->Path() + L"product\\setup.exe");
}

// --- setups that start other programs ---------------------------------------

namespace {

// The seam of what stays after the setup: the stub's elevation.
class LeftoverSeams : public CSetupThread {
public:
    explicit LeftoverSeams(bool elevated) : elevated_(elevated) {}

protected:
    bool IsElevated() const override { return elevated_; }

private:
    bool elevated_;
};

// A fresh extraction folder in parent holding a setup that starts a copy of
// itself and ends (with SFX_PROBE_EXIT) as soon as the copy holds
// relaunch.lock in the folder; the copy reports three seconds later, in
// copyReport, whether the folder's payload.txt is there.
SetupStartInfo RelaunchingSetup(const std::wstring& parent, const std::wstring& copyReport, HWND window) {
    HeldFolder fresh;
    EXPECT_EQ(CreateFreshExtractFolder(parent, fresh), S_OK);
    auto folder = std::make_shared<HeldFolder>(std::move(fresh));
    const std::wstring dir = folder->Path();
    EXPECT_TRUE(::CopyFileW(probe::ProbeProgram().c_str(), (dir + L"setup.exe").c_str(), FALSE));
    test::WriteAll(dir + L"payload.txt", "payload");
    SetupStartInfo info;
    info.window = window;
    info.extractDir = dir;
    info.setupFile = dir + L"setup.exe";
    info.params = L"--relaunch \"" + copyReport + L"\"";
    info.show = SW_HIDE;
    info.folder = std::move(folder);
    return info;
}

probe::Report WaitForReport(const std::wstring& path, DWORD timeoutMs = 30000) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    probe::Report report = probe::ReadReport(path);
    while (!report.Complete() && ::GetTickCount64() < deadline) {
        ::Sleep(100);
        report = probe::ReadReport(path);
    }
    return report;
}

// The run's log file for the object's life: LogRunRecord writes there alone.
class RunLog {
public:
    RunLog() : folder_(L"setup run log ") {
        kvmsi::CloseSetupLogFile();
        EXPECT_TRUE(kvmsi::AddSetupLogFile(folder_.path() + L"setup.log", L"header"));
    }
    ~RunLog() { kvmsi::CloseSetupLogFile(); }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // How many of its lines hold text.
    std::size_t CountContaining(const std::wstring& text) const {
        // The log keeps the file open for writing.
        const riviru::win::unique_file file(::CreateFileW(
            (folder_.path() + L"setup.log").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        std::string bytes;
        char buffer[4096];
        DWORD got = 0;
        while (file && ::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got != 0)
            bytes.append(buffer, got);
        const std::wstring all = probe::FromUtf8(bytes);
        std::size_t count = 0;
        for (std::size_t start = 0; start < all.size();) {
            std::size_t end = all.find(L'\n', start);
            if (end == std::wstring::npos) end = all.size();
            count += all.substr(start, end - start).find(text) != std::wstring::npos ? 1 : 0;
            start = end + 1;
        }
        return count;
    }

private:
    test::TempFolder folder_;
};

}  // namespace

// With the key the worker waits until the copy has ended too: its report is
// there when the run ends, it found its payload, the folder is gone and the
// result is the first process's exit code.
TEST(SetupThreadTest, WaitingForAllProcessesTheRunEndsAfterTheSetupsCopy) {
    const RunLog log;
    test::TempFolder reports(L"setup all reports ");
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", reports.path() + L"first.txt");
    probe::ScopedEnvironment exitVariable(L"SFX_PROBE_EXIT", L"7");
    test::TempFolder parent(L"setup all ");
    const std::wstring copyReport = reports.path() + L"copy.txt";
    DialogStandIn dialog;
    SetupStartInfo info = RelaunchingSetup(parent.path(), copyReport, dialog.get());
    info.waitForAllProcesses = true;
    const std::wstring dir = info.extractDir;

    CSetupThread thread;
    ASSERT_TRUE(thread.Begin(info));
    info = SetupStartInfo();  // the worker's copy is the only holder now
    const std::vector<Note> notes = dialog.WaitForDone(60000);
    const probe::Report copy = probe::ReadReport(copyReport);
    thread.Wait();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().wParam, 7u);
    EXPECT_EQ(notes.back().lParam, 1);
    ASSERT_TRUE(copy.Complete()) << "the run ended before the setup's copy";
    EXPECT_EQ(copy.One("payload"), L"payload");
    EXPECT_FALSE(probe::Exists(dir)) << "extraction folder left behind";
    EXPECT_EQ(log.CountContaining(L"Every process of the setup has ended (2 in all)."), 1u);
    EXPECT_EQ(log.CountContaining(L"Could not remove"), 0u);
}

// Started through the shell's elevation prompt the setup runs at once: no
// job can hold it, and the log says that the wait covers the setup alone.
TEST(SetupThreadTest, StartedThroughTheElevationPromptTheWaitCoversTheSetupAlone) {
    const RunLog log;
    test::TempFolder reports(L"setup prompt reports ");
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", reports.path() + L"report.txt");
    probe::ScopedEnvironment exitVariable(L"SFX_PROBE_EXIT", L"3010");
    test::TempFolder extracted(L"setup prompt ");
    ASSERT_TRUE(::CopyFileW(probe::ProbeProgram().c_str(), (extracted.path() + L"setup.exe").c_str(), FALSE));
    DialogStandIn dialog;
    SetupStartInfo info;
    info.window = dialog.get();
    info.setupFile = extracted.path() + L"setup.exe";
    info.show = SW_HIDE;
    info.waitForAllProcesses = true;
    RefusedStart thread(740, false);
    ASSERT_TRUE(thread.Begin(info));
    const std::vector<Note> notes = dialog.WaitForDone();
    thread.Wait();
    ASSERT_FALSE(notes.empty());
    EXPECT_TRUE(thread.askedShell);
    EXPECT_EQ(notes.back().wParam, 3010u);
    EXPECT_EQ(log.CountContaining(L"The setup is started through the elevation prompt: the wait covers the "
                                  L"setup alone, not what it starts."),
              1u);
    EXPECT_EQ(log.CountContaining(L"Every process of the setup has ended"), 0u);
}

// Without the key the folder goes a second after the first process, while
// the copy still holds its lock file: the copy misses its payload, and the
// unelevated run logs the lock file, the folder and where it stays, and
// hands nothing to the system.
TEST(SetupThreadTest, WhatTheSetupsCopyHoldsIsLoggedAndAnUnelevatedRunLeavesIt) {
    const RunLog log;
    test::TempFolder reports(L"setup copy reports ");
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", reports.path() + L"first.txt");
    probe::ScopedEnvironment exitVariable(L"SFX_PROBE_EXIT", L"7");
    test::TempFolder parent(L"setup copy ");
    const std::wstring copyReport = reports.path() + L"copy.txt";
    DialogStandIn dialog;
    SetupStartInfo info = RelaunchingSetup(parent.path(), copyReport, dialog.get());
    const std::wstring dir = info.extractDir;
    const std::wstring bare = dir.substr(0, dir.size() - 1);
    LeftoverSeams thread(false);
    ASSERT_TRUE(thread.Begin(info));
    info = SetupStartInfo();
    const std::vector<Note> notes = dialog.WaitForDone(60000);
    thread.Wait();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().wParam, 7u);
    EXPECT_EQ(notes.back().lParam, 1);

    const probe::Report copy = WaitForReport(copyReport);
    ASSERT_TRUE(copy.Complete());
    EXPECT_NE(copy.One("payloadError"), L"") << "the payload was still there";
    EXPECT_EQ(log.CountContaining(L"Could not remove the file \"" + dir + L"relaunch.lock\": "), 1u);
    EXPECT_EQ(log.CountContaining(L"Could not remove the folder \"" + bare + L"\": "), 1u);
    EXPECT_EQ(log.CountContaining(L"The extraction folder \"" + bare + L"\" stays with "), 1u);
    EXPECT_EQ(log.CountContaining(L"at the next restart"), 0u);
}

// An elevated run leaves what stays where it is, as an unelevated one does:
// handed to the system, it would be removed by path at the next restart,
// where a program of the user may have put a link by then.
TEST(SetupThreadTest, AnElevatedRunLogsWhatStaysAndHandsNothingToTheSystem) {
    const RunLog log;
    test::TempFolder reports(L"setup restart reports ");
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", reports.path() + L"report.txt");
    test::TempFolder parent(L"setup restart ");
    HeldFolder fresh;
    ASSERT_EQ(CreateFreshExtractFolder(parent.path(), fresh), S_OK);
    auto folder = std::make_shared<HeldFolder>(std::move(fresh));
    const std::wstring dir = folder->Path();
    const std::wstring bare = dir.substr(0, dir.size() - 1);
    ASSERT_TRUE(::CreateDirectoryW((dir + L"sub").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((dir + L"sub\\deeper").c_str(), nullptr));
    test::WriteAll(dir + L"sub\\deeper\\held.dll", "in use");
    test::WriteAll(dir + L"top.dat", "in use too");
    test::WriteAll(dir + L"free.txt", "goes");
    ASSERT_TRUE(::CopyFileW(probe::ProbeProgram().c_str(), (dir + L"setup.exe").c_str(), FALSE));
    const auto holdOpen = [](const std::wstring& path) {
        return riviru::win::unique_file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    riviru::win::unique_file deep = holdOpen(dir + L"sub\\deeper\\held.dll");
    riviru::win::unique_file top = holdOpen(dir + L"top.dat");
    ASSERT_TRUE(deep && top);

    DialogStandIn dialog;
    sfx::SfxSettings settings;
    settings.extractDir = dir;
    settings.setupFile = L"setup.exe";
    settings.setupShow = SW_HIDE;
    LeftoverSeams thread(true);
    ASSERT_TRUE(thread.Begin(BuildSetupStartInfo(dialog.get(), settings, L"pkg.exe", folder)));
    folder.reset();
    const std::vector<Note> notes = dialog.WaitForDone();
    thread.Wait();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().lParam, 1);

    EXPECT_EQ(log.CountContaining(L"Could not remove the file \"" + dir + L"top.dat\": "), 1u);
    EXPECT_EQ(log.CountContaining(L"Could not remove the file \"" + dir + L"sub\\deeper\\held.dll\": "), 1u);
    EXPECT_EQ(log.CountContaining(L"The extraction folder \"" + bare + L"\" stays with 5 files and folders"),
              1u);
    EXPECT_EQ(log.CountContaining(L"at the next restart"), 0u);
    EXPECT_FALSE(probe::Exists(dir + L"free.txt"));
    EXPECT_FALSE(probe::Exists(dir + L"setup.exe"));
    deep.reset();
    top.reset();
    riviru::RemoveFolderTree(dir, riviru::FolderRemoveFlags::RemoveRoot | riviru::FolderRemoveFlags::Recurse);
}
