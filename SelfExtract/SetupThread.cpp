#include "SetupThread.h"

#include <boost/exception/get_error_info.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "ExtractionLeftovers.h"
#include "FreshExtractFolder.h"
#include "SetupValues.h"
#include "SfxMessages.h"
#include "common/setup/SetupLog.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/errors/FormatErrorText.h"
#include "riviru/io/FileException.h"
#include "riviru/io/PathText.h"
#include "riviru/io/win/RemoveFolderTree.h"
#include "riviru/shell/win/ProcessTreeJob.h"
#include "riviru/shell/win/StartProcess.h"
#include "sfx/SetupLaunch.h"

namespace {

// The system folder, where the command processor lives; empty when it cannot
// be read (a batch file then fails to start rather than run another cmd.exe).
std::wstring SystemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    return std::wstring(buffer, length < MAX_PATH ? length : 0);
}

}  // namespace

CSetupThread::~CSetupThread() {
    Stop(true);
}

bool CSetupThread::Begin(const SetupStartInfo& startInfo) {
    if (IsRunning()) return false;
    info = startInfo;
    return Start(0, 0, nullptr);
}

std::uint32_t CSetupThread::RunSetupAndWait() {
    const sfx::SetupLaunch launch = sfx::PlanSetupLaunch(info.setupFile, info.params, SystemFolder());
    kvmsi::LogRunRecord(kvmsi::Severity::Info,
                        L"Starting the setup: \"" + info.setupFile + L"\" " + info.params);
    riviru::ProcessInformation process;
    riviru::ProcessTreeJob job;
    const char* api = "CreateProcess";
    const DWORD error = StartSetup(launch, job, process, api);
    if (error != ERROR_SUCCESS) {
        kvmsi::LogRunRecord(kvmsi::Severity::Error, L"The setup could not be started: " +
                                                        riviru::FormatErrorText(static_cast<int>(error)));
        throw riviru::FileException("Could not start setup",
                                    std::error_code(static_cast<int>(error), std::system_category()))
            << riviru::tag_errinfo_path(boost::filesystem::path(info.setupFile))
            << boost::errinfo_api_function(api);
    }
    ::PostMessageW(info.window, WM_SFX_HIDE, 0, 0);

    DWORD exitCode = 0;
    if (process.process) {
        ::WaitForSingleObject(process.process.get(), INFINITE);
        if (!::GetExitCodeProcess(process.process.get(), &exitCode)) exitCode = 0;
    }
    wchar_t ended[64];
    std::swprintf(ended, 64, L"The setup ended with exit code %lu (0x%08lX).", exitCode, exitCode);
    kvmsi::LogRunRecord(kvmsi::Severity::Info, ended);
    process = riviru::ProcessInformation{};
    if (job.IsCreated()) {
        // The setup's file stays held while anything it started may still
        // start it again.
        job.WaitUntilEmpty();
        std::uint32_t total = 0;
        kvmsi::LogRunRecord(
            kvmsi::Severity::Info,
            job.TotalProcesses(total)
                ? L"Every process of the setup has ended (" + std::to_wstring(total) + L" in all)."
                : std::wstring(L"Every process of the setup has ended."));
    }
    // The setup has read what it needed: its file may go with the folder.
    info.setupHold.reset();
    if (info.extractionHolds) info.extractionHolds->handles.clear();
    // The setup may have started programs that still hold files in the folder
    // for a moment after it ended; with the job they have all ended.
    if (!job.IsCreated()) ::Sleep(1000);
    return exitCode;
}

DWORD CSetupThread::StartSetup(const sfx::SetupLaunch& launch, riviru::ProcessTreeJob& job,
                               riviru::ProcessInformation& process, const char*& api) {
    static constexpr wchar_t kSetupOnly[] = L": the wait covers the setup alone, not what it starts.";
    if (info.waitForAllProcesses && !job.Create()) {
        kvmsi::LogRunRecord(kvmsi::Severity::Warning,
                            L"No job for the setup's processes (" +
                                riviru::FormatErrorText(static_cast<int>(::GetLastError())) + L")" +
                                kSetupOnly);
    }
    DWORD error = info.setupHoldError;
    if (error == ERROR_SUCCESS) error = CreateSetupProcess(launch, job.IsCreated(), process);
    if (error != ERROR_SUCCESS && sfx::ShouldAskShellToElevate(error, IsElevated(), info.mayAskUser)) {
        // Only an unelevated stub gets here, whose shell reads nothing that
        // the user could not run anyway: the setup asks for elevation, and
        // the shell's prompt is the way to it. What the shell starts runs at
        // once, before it could join a job.
        api = "ShellExecuteEx";
        if (job.IsCreated()) {
            job = riviru::ProcessTreeJob();
            kvmsi::LogRunRecord(
                kvmsi::Severity::Warning,
                std::wstring(L"The setup is started through the elevation prompt") + kSetupOnly);
        }
        return ElevateSetupProcess(launch, process);
    }
    if (error != ERROR_SUCCESS || !job.IsCreated()) return error;

    // The setup's first thread has not run yet: whatever it starts belongs
    // to the job once the setup does.
    if (const DWORD refused = job.Assign(process.process.get()); refused != ERROR_SUCCESS) {
        job = riviru::ProcessTreeJob();
        kvmsi::LogRunRecord(kvmsi::Severity::Warning, L"The setup could not join a job (" +
                                                          riviru::FormatErrorText(static_cast<int>(refused)) +
                                                          L")" + kSetupOnly);
    }
    if (::ResumeThread(process.thread.get()) == static_cast<DWORD>(-1)) {
        const DWORD failed = ::GetLastError();
        ::TerminateProcess(process.process.get(), ERROR_PROCESS_ABORTED);
        process = riviru::ProcessInformation{};
        job = riviru::ProcessTreeJob();
        api = "ResumeThread";
        return failed != ERROR_SUCCESS ? failed : ERROR_GEN_FAILURE;
    }
    return ERROR_SUCCESS;
}

DWORD CSetupThread::CreateSetupProcess(const sfx::SetupLaunch& launch, bool suspended,
                                       riviru::ProcessInformation& process) {
    const wchar_t* folder = launch.workingFolder.empty() ? nullptr : launch.workingFolder.c_str();
    if (riviru::StartProgram(launch.applicationName.c_str(), launch.commandLine.c_str(), folder, info.show,
                             process, suspended ? std::uint32_t{riviru::StartSuspended} : 0u))
        return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

DWORD CSetupThread::ElevateSetupProcess(const sfx::SetupLaunch& launch, riviru::ProcessInformation& process) {
    const wchar_t* folder = launch.workingFolder.empty() ? nullptr : launch.workingFolder.c_str();
    if (riviru::StartProcess(info.window, launch.applicationName.c_str(), launch.arguments.c_str(), &process,
                             folder, info.show, riviru::UseShellExecute | riviru::RunElevated))
        return ERROR_SUCCESS;
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

bool CSetupThread::IsElevated() const {
    return IsProcessElevated();
}

void CSetupThread::RemoveExtractionFolder() {
    // What the run held of the setup goes first, or the folder could not.
    info.setupHold.reset();
    if (info.extractionHolds) info.extractionHolds->handles.clear();
    std::vector<riviru::FolderLeftover> left;
    std::wstring folder;
    if (info.folder) {
        folder = info.folder->Path();
        info.folder->Remove(left);
    } else if (!info.extractDir.empty()) {
        folder = info.extractDir;
        riviru::RemoveFolderTree(info.extractDir,
                                 riviru::FolderRemoveFlags::RemoveRoot | riviru::FolderRemoveFlags::Recurse |
                                     riviru::FolderRemoveFlags::ClearReadOnly,
                                 left);
    }
    if (left.empty()) return;
    ReportLeftovers(folder, left);
}

std::uint32_t CSetupThread::Run() {
    errorText.clear();
    if (!info.valuesFile.empty()) {
        try {
            if (info.package != nullptr) {
                WriteSetupValuesFor(*info.package, info.valuesFile);
            } else {
                WriteSetupValues(info.valuesFile);
            }
        } catch (...) {
            // The setup starts anyway; it finds fewer values or none.
        }
    }

    bool started = false;
    std::uint32_t result = 0;
    try {
        result = RunSetupAndWait();
        started = true;
    } catch (const riviru::FileException& e) {
        result = static_cast<std::uint32_t>(e.code().value());
        if (const boost::filesystem::path* path = boost::get_error_info<riviru::tag_errinfo_path>(e))
            errorText = path->wstring();
    } catch (...) {
        // Anything else ends the run as a failed start does; the dialog hears
        // of it below, as always.
        try {
            KVMSI_LOG(kvmsi::Severity::Error) << L"The setup worker failed: " << riviru::ExceptionDetails(0);
        } catch (...) {
        }
        if (!started) result = static_cast<std::uint32_t>(E_UNEXPECTED);
    }

    try {
        // Whatever cannot be removed stays; the setup's result is what counts.
        RemoveExtractionFolder();
    } catch (...) {
        try {
            KVMSI_LOG(kvmsi::Severity::Error)
                << L"Removing the extraction folder failed: " << riviru::ExceptionDetails(0);
        } catch (...) {
        }
    }
    ::PostMessageW(info.window, WM_SFX_SETUP_DONE, static_cast<WPARAM>(result), started ? 1 : 0);
    return 0;
}
