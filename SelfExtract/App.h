// The stub's application object. InitInstance performs the whole run on the
// user-interface thread and always returns FALSE; ExitInstance hands the exit
// code to the process. DoMessageBox is the one door of every message box of
// the process: it logs the request and decides from the user-interface level
// whether the box is shown.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "HeldFolder.h"
#include "PackageFile.h"
#include "common/setup/InstallStringResources.h"
#include "framework/WinApp.h"
#include "sfx/SfxConfig.h"
#include "sfx/SfxSettings.h"
#include "sfx/SfxTypes.h"
#include "toolkit/win/CFontOccManager.h"

class CApp : public fw::CWinApp {
public:
    CApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    int DoMessageBox(const std::wstring& text, UINT type, UINT helpId) override;
    // Exceptions that escaped a window procedure, a hook or a worker: logged
    // with their details, and the run ends with the abort code.
    LRESULT ProcessWndProcException(std::exception_ptr error, const MSG& message) override;
    void ProcessWorkerException(std::exception_ptr error) override;
    // Logs the exception being handled (call inside a catch handler), where
    // it was caught, and ends the run: every modal loop of the user-interface
    // thread ends, and the run's exit code becomes the abort code.
    void AbortRun(const wchar_t* where) noexcept;
    // The exit code of a run that ends by an unexpected exception: the failed
    // extraction's code, or the setup-start code once the extraction is done.
    std::int32_t GetAbortExitCode() const noexcept { return abortExitCode_; }
    void SetAbortExitCode(std::int32_t code) noexcept { abortExitCode_ = code; }
    bool IsAborted() const noexcept { return aborted_; }

    // Loads the string tables of a culture and applies its language section.
    bool SetCulture(const std::wstring& newCulture);
    // Picks the culture from the language sections, the command line and the
    // user's settings; false when the user cancelled the language choice.
    bool SelectCulture();

    sfx::UiLevel GetUiLevel() const noexcept { return uiLevel; }
    void SetUiLevel(sfx::UiLevel level) noexcept { uiLevel = level; }
    int GetExitCode() const noexcept { return exitCode; }
    const sfx::SfxConfig& GetConfig() const noexcept { return config; }
    const kvmsi::InstallStringResources& GetStrings() const noexcept { return strings; }
    const std::wstring& GetCulture() const noexcept { return culture; }
    bool IsMultilingual() const noexcept { return multilingual; }
    bool IsExtractOnly() const noexcept { return extractOnly; }
    bool IsExtractOnlyFromConfig() const noexcept { return extractOnlyFromConfig; }
    bool ShowsLanguageDialog() const noexcept { return showLanguageDialog; }
    const std::wstring& GetExtractDir() const noexcept { return extractDir; }

    // The steps of InitInstance that read input, open for the Windows tests.
    // Each returns false when the run ends there, with exitCode set.
    bool ApplyCommandLine(const std::vector<std::wstring>& arguments);
    bool ReadConfiguration(const std::wstring& executablePath);
    // Opens the program's own file and holds it; the first thing a run does.
    void OpenPackage();

    // Package check (skipped with /e) and the extraction folder.
    bool CheckPackage();
    bool FixExtractFolder();
    // The record handed to the second half of the run.
    sfx::SfxSettings MakeSettings() const;

private:
    void ShowHelp();
    // The damaged-package message and exit code; returns false.
    bool RefuseDamagedPackage();
    // Checks the held package against the image's stamped digest; false
    // when the run ends (the file differs). readError receives a failed read.
    bool CheckDigest(riviru::HResult& readError);
    void ApplyStartupValues();
    // Starts the configured log file (LogFile), with the run's header line.
    void OpenLogFile();
    // Runs the progress dialog, which extracts and starts the setup, and
    // ends the run with the dialog's exit code and reason.
    void RunProgressDialog(const sfx::SfxSettings& settings);
    // Sets the run's exit code and the reason its last log record gives;
    // setupsOwnCode: the code is the setup's, whatever its value.
    void EndRun(std::int32_t code, std::wstring reason, bool setupsOwnCode = false);
    // The last record of the run: its exit code and why it ended.
    void LogRunEnd(std::int32_t code) const;

    int exitCode = 0;
    std::wstring exitReason;
    bool exitIsSetupsOwn = false;
    sfx::UiLevel uiLevel = sfx::UiLevel::Normal;
    sfx::SfxConfig config;
    std::wstring requestedCulture;
    std::wstring culture;
    std::wstring productName;
    std::wstring extractDir;
    std::wstring archivePath;
    bool extractOnly = false;
    bool callerGivesValuesFile = false;
    bool multilingual = false;
    bool showLanguageDialog = false;
    bool extractOnlyFromConfig = false;
    sfx::OverwriteAnswer overwriteAnswer = sfx::OverwriteAnswer::YesToAll;
    kvmsi::InstallStringResources strings;

    // Held from the first read to the end of the run: the package (and the
    // archive /e names), and a normal run's extraction folder.
    PackageFile package_;
    riviru::HResult packageOpen_ = riviru::kOk;
    bool packageOpened_ = false;
    bool digestProven_ = false;
    bool digestUnfit_ = false;  // refused at the package check
    PackageFile namedArchive_;
    riviru::HResult namedArchiveOpen_ = riviru::kOk;  // how the open of the archive /e names ended
    std::uint64_t archiveOffset_ = 0;
    std::shared_ptr<HeldFolder> extractFolder_;

    std::atomic<std::int32_t> abortExitCode_{sfx::exit_code::kBadPackage};
    std::atomic<bool> aborted_{false};
    std::wstring abortWhere_;  // written once, by the call that ended the run

    bool comInitialized_ = false;
    toolkit::CFontOccManager fontManager_;
};
