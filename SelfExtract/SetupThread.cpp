#include "SetupThread.h"

#include <boost/exception/get_error_info.hpp>

#include <cstdio>

#include "SetupValues.h"
#include "SfxMessages.h"
#include "common/setup/SetupLog.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/errors/FormatErrorText.h"
#include "riviru/io/FileException.h"
#include "riviru/io/PathText.h"
#include "riviru/io/RemoveFolderTree.h"
#include "riviru/shell/StartProcess.h"

CSetupThread::~CSetupThread() {
    Stop(true);
}

bool CSetupThread::Begin(const SetupStartInfo& startInfo) {
    if (IsRunning()) return false;
    info = startInfo;
    return Start(0, 0, nullptr);
}

std::uint32_t CSetupThread::RunSetupAndWait() {
    const std::uint32_t mode =
        riviru::HasExtension(info.setupFile, L".exe") ? 0u : std::uint32_t{riviru::UseShellExecute};
    kvmsi::LogRunRecord(kvmsi::Severity::Info,
                        L"Starting the setup: \"" + info.setupFile + L"\" " + info.params);
    riviru::ProcessInformation process;
    if (!riviru::StartProcess(info.window, info.setupFile.c_str(), info.params.c_str(), &process, nullptr,
                              info.show, mode)) {
        const DWORD error = ::GetLastError();
        kvmsi::LogRunRecord(kvmsi::Severity::Error, L"The setup could not be started: " +
                                                        riviru::FormatErrorText(static_cast<int>(error)));
        throw riviru::FileException("Could not start setup",
                                    std::error_code(static_cast<int>(error), std::system_category()))
            << riviru::tag_errinfo_path(boost::filesystem::path(info.setupFile))
            << boost::errinfo_api_function(mode == 0 ? "CreateProcess" : "ShellExecuteEx");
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
    // The setup may have started programs that still hold files in the folder
    // for a moment after it ended.
    ::Sleep(1000);
    return exitCode;
}

void CSetupThread::RemoveExtractionFolder() {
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
