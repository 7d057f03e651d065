// A started program and what it starts in turn, held in one job: a program
// started suspended does not run before it is resumed, and the wait for the
// job lasts until the last process of the tree has ended.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ProbeSupport.h"
#include "riviru/shell/win/ProcessTreeJob.h"
#include "riviru/shell/win/StartProcess.h"

namespace {

// The setup stand-in in folder, started as a setup that relaunches itself
// (its copy writes copyReport about three seconds later), suspended.
bool StartRelaunchingProbe(const std::wstring& folder, const std::wstring& copyReport,
                           riviru::ProcessInformation& process) {
    const std::wstring program = folder + L"setup.exe";
    if (!::CopyFileW(probe::ProbeProgram().c_str(), program.c_str(), FALSE)) return false;
    const std::wstring commandLine = L"\"" + program + L"\" --relaunch \"" + copyReport + L"\"";
    return riviru::StartProgram(program.c_str(), commandLine.c_str(), folder.c_str(), SW_HIDE, process,
                                riviru::StartSuspended);
}

}  // namespace

TEST(ProcessTreeJobTest, ASuspendedProgramRunsOnlyOnceResumed) {
    test::TempFolder folder(L"job suspended ");
    const std::wstring report = folder.path() + L"report.txt";
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", report);
    riviru::ProcessInformation process;
    ASSERT_TRUE(riviru::StartProgram(probe::ProbeProgram().c_str(),
                                     (L"\"" + probe::ProbeProgram() + L"\"").c_str(), nullptr, SW_HIDE,
                                     process, riviru::StartSuspended));
    ASSERT_TRUE(process.thread);
    EXPECT_EQ(::WaitForSingleObject(process.process.get(), 500), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(probe::Exists(report)) << "the program ran before it was resumed";
    ASSERT_NE(::ResumeThread(process.thread.get()), static_cast<DWORD>(-1));
    ASSERT_EQ(::WaitForSingleObject(process.process.get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(probe::ReadReport(report).Complete());
}

// The first process ends as soon as its copy runs; the job's wait lasts
// until the copy has ended too, and the job counts both.
TEST(ProcessTreeJobTest, TheWaitLastsUntilTheLastProcessOfTheTreeHasEnded) {
    test::TempFolder folder(L"job tree ");
    test::TempFolder reports(L"job tree reports ");
    probe::ScopedEnvironment reportVariable(L"SFX_PROBE_REPORT", reports.path() + L"first.txt");
    probe::ScopedEnvironment exitVariable(L"SFX_PROBE_EXIT", L"7");
    test::WriteAll(folder.path() + L"payload.txt", "payload");
    const std::wstring copyReport = reports.path() + L"copy.txt";

    riviru::ProcessTreeJob job;
    ASSERT_TRUE(job.Create()) << ::GetLastError();
    riviru::ProcessInformation process;
    ASSERT_TRUE(StartRelaunchingProbe(folder.path(), copyReport, process)) << ::GetLastError();
    ASSERT_EQ(job.Assign(process.process.get()), 0u);
    ASSERT_NE(::ResumeThread(process.thread.get()), static_cast<DWORD>(-1));

    ASSERT_EQ(::WaitForSingleObject(process.process.get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD exitCode = 0;
    ASSERT_TRUE(::GetExitCodeProcess(process.process.get(), &exitCode));
    EXPECT_EQ(exitCode, 7u);
    // The copy sleeps three seconds after the first process has ended.
    EXPECT_FALSE(job.WaitUntilEmpty(300));
    EXPECT_FALSE(probe::Exists(copyReport));

    ASSERT_TRUE(job.WaitUntilEmpty(30000));
    const probe::Report copy = probe::ReadReport(copyReport);
    ASSERT_TRUE(copy.Complete()) << "the wait ended before the copy";
    EXPECT_EQ(copy.One("payload"), L"payload");
    std::uint32_t total = 0;
    ASSERT_TRUE(job.TotalProcesses(total));
    EXPECT_EQ(total, 2u);
    EXPECT_TRUE(job.WaitUntilEmpty(0));
}

TEST(ProcessTreeJobTest, AnEmptyObjectWaitsForNothing) {
    const riviru::ProcessTreeJob job;
    EXPECT_FALSE(job.IsCreated());
    EXPECT_TRUE(job.WaitUntilEmpty());
    std::uint32_t total = 0;
    EXPECT_FALSE(job.TotalProcesses(total));
    EXPECT_EQ(job.Assign(::GetCurrentProcess()), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
