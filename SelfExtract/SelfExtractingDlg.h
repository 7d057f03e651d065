// CSelfExtractingDlg: the stub's window for the second half of a run. Inside
// its modal loop it starts the extraction worker, shows its progress, answers
// its questions and errors, offers another folder when the disk is full, and
// at the end either shows the extract-only note or starts the setup worker and
// waits for the setup. At the levels Silent and Qm it exists hidden; the
// sequence is the same. resultCode is the run's exit code afterwards.
#pragma once
#include <windows.h>

#include <shobjidl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ExtractThread.h"
#include "ExtractionError.h"
#include "HeldRunFiles.h"
#include "SetupThread.h"
#include "framework/Controls.h"
#include "framework/Gdi.h"
#include "riviru/localization/IStringResources.h"
#include "riviru/shell/win/ScaledIcon.h"
#include "riviru/win/UniqueResource.h"
#include "sfx/SfxSettings.h"
#include "toolkit/win/CVistaDialog.h"

class CSelfExtractingDlg : public toolkit::CVistaDialog {
public:
    // files: what the run holds; the workers read and extract through it.
    CSelfExtractingDlg(HWND parent, const sfx::SfxSettings& settings, const riviru::IStringResources& strings,
                       HeldRunFiles files);
    ~CSelfExtractingDlg() override;

    // Visible levels run the ordinary modal dialog, which starts the run
    // when it is first shown; Silent and Qm create it hidden and start at
    // once. Returns the dialog's end value (0 when it could not be created).
    INT_PTR DoModal() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::int32_t GetResultCode() const noexcept { return resultCode; }
    // Why the run ended, for the log's last record; whether resultCode is
    // the setup's own exit code.
    const std::wstring& GetResultReason() const noexcept { return resultReason; }
    bool ResultIsSetupsOwn() const noexcept { return resultIsSetupsOwn; }
    const sfx::SfxSettings& GetSettings() const noexcept { return settings; }

    // Progress in per mille: the bar, the per-cent title and the taskbar.
    void SetProgress(int perMille);
    // PBST_NORMAL, PBST_ERROR or PBST_PAUSED: the bar (version 6 and later) and the taskbar.
    void SetProgressState(int state);

protected:
    void DoDataExchange(fw::CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

private:
    void SetStatusText(const std::wstring& text);
    void ArrangeLargeLayout(double scale);

    // The handlers of WindowProc: the workers' messages (SfxMessages.h),
    // the first showing, which starts the run, and the taskbar button.
    void OnStart();
    inline void OnHide();
    inline void OnProgress(int perMille);
    inline void OnDeleting();
    void OnExtractError(const ExtractionError& error);
    void OnExtractFailed();
    inline void OnExtractCancelled();
    void OnExtractDone();
    inline void OnSetupDone(std::uint32_t code, bool setupRan);
    sfx::OverwriteAnswer OnAskOverwrite(const wchar_t* existingPath);
    LRESULT OnAskPassword(wchar_t* buffer, size_t capacity);
    inline LRESULT OnWindowPosChanged(const WINDOWPOS* position);
    void OnTaskbarButtonCreated();

    void LaunchSetup();
    // What the extraction holds of the setup once written; null for an
    // extract-only run or a setup outside the folder.
    std::shared_ptr<ExtractedFileHolds> SetupHolds() const;
    void ShowExtractSuccess();
    void OpenExtractFolder();
    void ShowError(const std::wstring& text);

    HWND parentWindow;
    sfx::SfxSettings settings;
    const riviru::IStringResources& strings;
    HeldRunFiles files;
    std::int32_t resultCode = 0;
    std::wstring resultReason;
    bool resultIsSetupsOwn = false;
    // Which question (or the Cancel button) cancelled the extraction.
    enum class CancelCause { None, User, Overwrite, PresetOverwrite, Password, PasswordNotAsked };
    CancelCause cancelCause = CancelCause::None;
    int passwordQuestions = 0;  // asked so far
    ExtractionErrorKind lastErrorKind = ExtractionErrorKind::BadArchive;
    std::wstring lastErrorText;  // the last failure the worker reported
    ExtractThreadParams extractParams;
    CExtractThread extractThread;
    CSetupThread setupThread;
    riviru::ScaledIcon bigIcon;
    riviru::win::com_ptr<ITaskbarList3> taskbarList;
    fw::CProgressCtrl progressBar;
    fw::CStatic iconControl;
    fw::CFont headerFont;
    bool started = false;
    bool retryPending = false;
    bool cancelQuestionOpen = false;  // OnCancel's question is on screen
    int titlePercent = -1;            // the per cent the window title shows
};
