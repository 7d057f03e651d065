#include "SetupThread.h"

#include <boost/exception/get_error_info.hpp>

#include <cstdio>

#include "FreshExtractFolder.h"
#include "SetupValues.h"
#include "SfxMessages.h"
#include "common/setup/SetupLog.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/errors/FormatErrorText.h"
#include "riviru/io/FileException.h"
#include "riviru/io/PathText.h"
#include "riviru/io/RemoveFolderTree.h"
#include "riviru/shell/StartProcess.h"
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
    const char* api = "CreateProcess";
    DWORD error = info.setupHoldError;
    if (error == ERROR_SUCCESS) error = CreateSetupProcess(launch, process);
    if (error != ERROR_SUCCESS && sfx::ShouldAskShellToElevate(error, IsElevated())) {
        // Only an unelevated stub gets here, whose shell reads nothing that
        // the user could not run anyway: the setup asks for elevation, and
        // the shell's prompt is the way to it.
        api = "ShellExecuteEx";
        error = ElevateSetupProcess(launch, process);
    }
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
    // The setup has read what it needed: its file may go with the folder.
    info.setupHold.reset();
    if (info.extractionHolds) info.extractionHolds->handles.clear();
    // The setup may have started programs that still hold files in the folder
    // for a moment after it ended.
    ::Sleep(1000);
    return exitCode;
}

DWORD CSetupThread::CreateSetupProcess(const sfx::SetupLaunch& launch, riviru::ProcessInformation& process) {
    const wchar_t* folder = launch.workingFolder.empty() ? nullptr : launch.workingFolder.c_str();
    if (riviru::StartProgram(launch.applicationName.c_str(), launch.commandLine.c_str(), folder, info.show,
                             process))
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
    if (info.folder) {
        info.folder->Remove();
    } else if (!info.extractDir.empty()) {
        riviru::RemoveFolderTree(info.extractDir, riviru::FolderRemoveFlags::RemoveRoot |
                                                      riviru::FolderRemoveFlags::Recurse |
                                                      riviru::FolderRemoveFlags::ClearReadOnly);
    }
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
