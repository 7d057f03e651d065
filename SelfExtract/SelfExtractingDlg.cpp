#include "SelfExtractingDlg.h"

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "App.h"
#include "BuildSetupStartInfo.h"
#include "EnterPasswordDlg.h"
#include "ExtractionError.h"
#include "ExtractionErrorText.h"
#include "ResourceIds.h"
#include "SfxMessageArgs.h"
#include "SfxMessages.h"
#include "TargetFolder.h"
#include "WindowIcons.h"
#include "common/setup/SetupLog.h"
#include "framework/WinApp.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/errors/FormatErrorText.h"
#include "riviru/errors/SystemMessage.h"
#include "riviru/io/PathText.h"
#include "riviru/shell/CommandLineText.h"
#include "riviru/shell/win/ShellItemString.h"
#include "riviru/shell/win/ShellUrl.h"
#include "riviru/text/Utf.h"
#include "riviru/win/WindowsVersion.h"
#include "sfx/ExtractFolder.h"
#include "sfx/ProgressTitle.h"
#include "sfx/RunEnd.h"
#include "sfx/SfxTypes.h"
#include "sfx/TopLevelEntries.h"
#include "toolkit/win/BigMessageBox.h"
#include "toolkit/win/FlashRule.h"

namespace {

constexpr int kCancelButton = IDCANCEL;
constexpr std::int32_t kCancelledExitCode = sfx::exit_code::kUserCancelled;
constexpr DWORD kUserRefusedStart = ERROR_CANCELLED;                       // 1223
constexpr auto kDiskFull = static_cast<std::uint32_t>(riviru::kDiskFull);  // as a report code

// Registered once per process: Explorer sends it when the taskbar button exists.
UINT TaskbarButtonCreatedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

// Windows Vista and later; a version that cannot be read counts as such.
bool IsVistaOrLater() {
    return riviru::win::IsWindowsVersionOrLater(6, 0, true);
}

// Lets "TaskbarButtonCreated" through the privilege filter of an elevated
// window (Windows 7 and later; looked up by name).
void AllowTaskbarMessage(HWND window) {
    using FilterFunction = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return;
    auto filter = reinterpret_cast<FilterFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
    if (filter != nullptr) filter(window, TaskbarButtonCreatedMessage(), MSGFLT_ALLOW, nullptr);
}

// An item id list of the shell, freed with the shell allocator.
struct ItemIdList {
    riviru::win::unique_task_memory owner;
    PIDLIST_ABSOLUTE Get() const noexcept { return static_cast<PIDLIST_ABSOLUTE>(owner.get()); }
};

// The shell's item id list of a path; throws with the given text on failure.
ItemIdList ParsePath(const std::wstring& path, const char* what) {
    PIDLIST_ABSOLUTE list = nullptr;
    const HRESULT hr = ::SHParseDisplayName(path.c_str(), nullptr, &list, 0, nullptr);
    ItemIdList item{riviru::win::unique_task_memory(list)};
    if (FAILED(hr)) {
        throw std::system_error(static_cast<int>(hr), std::system_category(),
                                std::string(what) + "\"" + riviru::EncodeUtf8(path) + "\"");
    }
    return item;
}

}  // namespace

CSelfExtractingDlg::CSelfExtractingDlg(HWND parent, const sfx::SfxSettings& runSettings,
                                       const riviru::IStringResources& stringTable, HeldRunFiles runFiles)
    : CVistaDialog(runSettings.progressPretty ? IDD_PROGRESS_PRETTY : IDD_PROGRESS, parent),
      parentWindow(parent),
      settings(runSettings),
      strings(stringTable),
      files(std::move(runFiles)) {}

CSelfExtractingDlg::~CSelfExtractingDlg() = default;

INT_PTR CSelfExtractingDlg::DoModal() {
    INT_PTR result = 0;
    if (settings.uiLevel > sfx::UiLevel::Qm) {
        result = CVistaDialog::DoModal();
    } else if (Create(parentWindow)) {
        // Silent and Qm: the same dialog, never shown; the run starts at once.
        started = true;
        PostMessage(WM_SFX_START);
        result = RunModalLoop(false);
        if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
    }
    // No window, no run (a session without a desktop, no window resources):
    // nothing was extracted, and a caller must not read the exit as success.
    if (!started) {
        resultCode = sfx::exit_code::kBadPackage;
        resultReason = L"the progress window could not be created";
    }
    return result;
}

void CSelfExtractingDlg::DoDataExchange(fw::CDataExchange* exchange) {
    CVistaDialog::DoDataExchange(exchange);
    fw::DDX_Control(exchange, IDC_PROGRESS_BAR, progressBar);
    if (settings.progressPretty) fw::DDX_Control(exchange, IDC_HEADER_ICON, iconControl);
}

BOOL CSelfExtractingDlg::OnInitDialog() {
    CVistaDialog::OnInitDialog();
    AllowTaskbarMessage(m_hWnd);
    const double scale = fw::WindowDpiX(m_hWnd) / 96.0;

    SetWindowIcons(m_hWnd, IDR_APP_ICON);

    SetDlgItemText(kCancelButton, strings.GetString(L"Cancel"));
    SetStatusText(strings.GetString(L"SfxProgressText"));
    SetWindowText(sfx::FormatProgressTitle(strings.GetString(L"SfxProgressTitle"), 0));
    titlePercent = 0;

    if (settings.progressPretty) ArrangeLargeLayout(scale);
    progressBar.SetRange32(0, 1000);
    // The templates place the window at the corner of the screen.
    CenterWindow();
    return TRUE;
}

void CSelfExtractingDlg::ArrangeLargeLayout(double scale) {
    HWND productName = GetDlgItem(IDC_PRODUCT_NAME);
    if (headerFont.CreateWithWeight(GetFont(), FW_BOLD)) {
        ::SendMessageW(productName, WM_SETFONT, reinterpret_cast<WPARAM>(headerFont.get()), FALSE);
    }
    ::SetWindowTextW(productName, settings.productName.c_str());

    const int iconSize = static_cast<int>(std::lround(48 * scale));
    if (bigIcon.Load(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_APP_ICON), iconSize, iconSize)) {
        iconControl.SetIcon(bigIcon.Get());
        iconControl.SetWindowPos(nullptr, 0, 0, iconSize, iconSize,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The texts and the bar start 9 dialog units right of the icon.
    const RECT icon = GetChildRect(iconControl.m_hWnd);
    const RECT gap = MapDialogRect(RECT{0, 0, 9, 0});
    const int left = icon.right + gap.right;
    for (int id : {IDC_STATUS_TEXT, IDC_PRODUCT_NAME, IDC_PROGRESS_BAR}) {
        HWND control = GetDlgItem(id);
        const RECT rect = GetChildRect(control);
        ::SetWindowPos(control, nullptr, left, rect.top, rect.right - left, rect.bottom - rect.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CSelfExtractingDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        FW_HANDLE(WM_SFX_START, OnStart);
        FW_HANDLE(WM_SFX_HIDE, OnHide);
        FW_HANDLE(WM_SFX_SETUP_DONE, OnSetupDone);
        FW_HANDLE(WM_SFX_EXTRACT_DONE, OnExtractDone);
        FW_HANDLE(WM_SFX_EXTRACT_CANCELLED, OnExtractCancelled);
        FW_HANDLE(WM_SFX_EXTRACT_FAILED, OnExtractFailed);
        FW_HANDLE(WM_SFX_EXTRACT_ERROR, OnExtractError);
        FW_HANDLE(WM_SFX_PROGRESS, OnProgress);
        FW_HANDLE(WM_SFX_ASK_OVERWRITE, OnAskOverwrite);
        FW_HANDLE(WM_SFX_DELETING, OnDeleting);
        FW_HANDLE(WM_SFX_ASK_PASSWORD, OnAskPassword);
        FW_HANDLE(WM_WINDOWPOSCHANGED, OnWindowPosChanged);
        default:
            if (message == TaskbarButtonCreatedMessage() && message != 0) {
                OnTaskbarButtonCreated();
                return 0;
            }
            return CVistaDialog::WindowProc(message, wParam, lParam);
    }
}

inline LRESULT CSelfExtractingDlg::OnWindowPosChanged(const WINDOWPOS* position) {
    const LRESULT result = Default();
    if ((position->flags & SWP_SHOWWINDOW) != 0 && !started) {
        started = true;
        PostMessage(WM_SFX_START);
    }
    return result;
}

inline void CSelfExtractingDlg::OnHide() {
    ShowWindow(SW_HIDE);
}

inline void CSelfExtractingDlg::OnProgress(int perMille) {
    // Release the worker first: it goes on unpacking while the window is
    // being updated.
    ::ReplyMessage(0);
    SetProgress(perMille);
}

inline void CSelfExtractingDlg::OnDeleting() {
    SetStatusText(strings.GetString(L"DeletingTempFiles"));
}

inline void CSelfExtractingDlg::OnExtractCancelled() {
    resultCode = kCancelledExitCode;
    switch (cancelCause) {
        case CancelCause::PasswordNotAsked:
            resultReason = std::wstring(L"the archive needs a password, which a run at ") +
                           sfx::UiLevelSwitch(settings.uiLevel) + L" does not ask for";
            break;
        case CancelCause::Password:
            resultReason = L"the password question was cancelled";
            break;
        case CancelCause::Overwrite:
            resultReason = L"the overwrite question was answered Cancel";
            break;
        case CancelCause::PresetOverwrite:
            resultReason = L"the preset overwrite answer is Cancel";
            break;
        case CancelCause::User:
        case CancelCause::None:
            resultReason = L"the extraction was cancelled";
            break;
    }
    EndDialog(IDCANCEL);
}

void CSelfExtractingDlg::SetStatusText(const std::wstring& text) {
    SetDlgItemText(IDC_STATUS_TEXT, text);
}

void CSelfExtractingDlg::SetProgress(int perMille) {
    if (perMille < 0) perMille = 0;
    if (perMille > 1000) perMille = 1000;
    progressBar.SetPos(perMille);
    // The title shows whole per cent: it changes at every tenth step only,
    // and each change is a round trip to the window system.
    if (perMille / 10 != titlePercent) {
        titlePercent = perMille / 10;
        SetWindowText(sfx::FormatProgressTitle(strings.GetString(L"SfxProgressTitle"), titlePercent));
    }
    if (taskbarList) taskbarList->SetProgressValue(m_hWnd, static_cast<ULONGLONG>(perMille), 1000);
}

void CSelfExtractingDlg::SetProgressState(int state) {
    if (IsVistaOrLater()) progressBar.SetState(state);
    if (taskbarList) {
        const TBPFLAG flag = state == PBST_ERROR    ? TBPF_ERROR
                             : state == PBST_PAUSED ? TBPF_PAUSED
                                                    : TBPF_NORMAL;
        taskbarList->SetProgressState(m_hWnd, flag);
    }
}

void CSelfExtractingDlg::OnStart() {
    // A run at /q or /qm takes the configured folder as it is: nobody may
    // be there to answer the folder browser.
    if (settings.extractOnlyFromConfig && sfx::AsksQuestions(settings.uiLevel)) {
        if (!SelectTargetFolder(m_hWnd, strings, settings, settings.extractDir)) {
            kvmsi::LogRunRecord(kvmsi::Severity::Info, L"Folder question: cancelled.");
            resultReason = L"the folder question was cancelled; nothing was extracted";
            EndDialog(IDCANCEL);
            return;
        }
        kvmsi::LogRunRecord(kvmsi::Severity::Info,
                            L"Folder question: answered " + settings.extractDir + L".");
    }
    extractParams.window = m_hWnd;
    extractParams.archivePath = settings.archivePath;
    extractParams.archive = files.archive;
    extractParams.archiveOffset = files.archiveOffset;
    extractParams.extractDir = settings.extractDir;
    extractParams.deleteOnFailure = !settings.extractOnly;
    extractParams.folderCreated = !settings.extractOnly;
    if (!settings.extractOnly) extractParams.folder = files.folder;
    extractParams.holds = SetupHolds();
    extractThread.Start(extractParams);
}

std::shared_ptr<ExtractedFileHolds> CSelfExtractingDlg::SetupHolds() const {
    // The setup of a normal run, under the names the launch looks for it
    // (in the folder, then in its product folder); an absolute setup path
    // is not extracted by this run.
    if (settings.extractOnly || settings.setupFile.empty() || !riviru::IsRelativePath(settings.setupFile))
        return nullptr;
    auto holds = std::make_shared<ExtractedFileHolds>();
    std::wstring name = settings.setupFile;
    std::replace(name.begin(), name.end(), L'/', L'\\');
    holds->entries = {name, L"product\\" + name};
    return holds;
}

void CSelfExtractingDlg::ShowError(const std::wstring& text) {
    toolkit::FlashInBackground(m_hWnd);
    fw::AfxMessageBox(text, MB_ICONERROR | MB_OK);
}

void CSelfExtractingDlg::OnExtractError(const ExtractionError& error) {
    lastErrorKind = error.kind;
    lastErrorText = ExtractionErrorText(error, strings);
    kvmsi::LogRunRecord(kvmsi::Severity::Error, L"The extraction failed: " + lastErrorText);
    if (settings.uiLevel == sfx::UiLevel::Silent) return;  // the failed end follows
    if (!settings.extractOnly && error.kind == ExtractionErrorKind::SystemError && error.code == kDiskFull) {
        // Another folder is a question: a run at /qm ends with the failure.
        if (!sfx::AsksQuestions(settings.uiLevel)) return;
        retryPending = AskForLargerLocation(m_hWnd, strings, settings, error.requiredSize, &files.folder);
        kvmsi::LogRunRecord(kvmsi::Severity::Info,
                            retryPending ? L"Disk-full question: answered " + settings.extractDir + L"."
                                         : std::wstring(L"Disk-full question: declined."));
        return;
    }
    SetProgressState(PBST_ERROR);
    ShowError(ExtractionErrorText(error, strings));
    SetProgressState(PBST_NORMAL);
    SetProgress(0);
}

void CSelfExtractingDlg::OnExtractFailed() {
    if (!retryPending) {
        resultCode = sfx::exit_code::kBadPackage;
        resultReason = lastErrorKind == ExtractionErrorKind::WrongPassword
                           ? L"the password was not correct at any of the " +
                                 std::to_wstring(passwordQuestions) + L" tries"
                           : L"the extraction failed: " + lastErrorText;
        EndDialog(IDCANCEL);
        return;
    }
    // A new folder was chosen after a full disk: start again there. The
    // worker already removed the folder of the failed run.
    retryPending = false;
    SetProgressState(PBST_NORMAL);
    SetProgress(0);
    SetStatusText(strings.GetString(L"SfxProgressText"));
    extractThread.Wait();
    extractParams.extractDir = settings.extractDir;
    extractParams.folder = files.folder;
    extractParams.holds = SetupHolds();
    extractThread.Start(extractParams);
}

void CSelfExtractingDlg::OnCancel() {
    // Cancel, Esc and the close box all end here. A box of the run owns
    // this window and disables it while it is open, but a command can still
    // be posted to it or a key arrive: one question at a time, and none while
    // another box waits for its answer. Once the button is disabled
    // (cancelled already, or the setup is starting) nothing is left to cancel.
    if (cancelQuestionOpen || !::IsWindowEnabled(m_hWnd) || !::IsWindowEnabled(GetDlgItem(kCancelButton))) {
        return;
    }
    struct QuestionOpen {
        bool& flag;
        explicit QuestionOpen(bool& open) : flag(open) { flag = true; }
        ~QuestionOpen() { flag = false; }
        QuestionOpen(const QuestionOpen&) = delete;
        QuestionOpen& operator=(const QuestionOpen&) = delete;
    };
    int answer = 0;
    {
        const QuestionOpen open(cancelQuestionOpen);
        answer = fw::AfxMessageBox(strings.GetString(L"VerifyCancel"), MB_YESNO | MB_ICONQUESTION);
    }
    if (answer != IDYES) return;
    if (cancelCause == CancelCause::None) cancelCause = CancelCause::User;
    extractThread.Stop(false);
    ::EnableWindow(GetDlgItem(kCancelButton), FALSE);
}

void CSelfExtractingDlg::OnExtractDone() {
    extractThread.Wait();
    SetProgress(1000);
    if (settings.extractOnly) {
        kvmsi::LogRunRecord(kvmsi::Severity::Info, L"Extracted into " + settings.extractDir);
        resultReason = L"the files were extracted into " + settings.extractDir;
        // A run at /q or /qm must end without waiting for anyone: callers
        // script "/x folder /q", so the note is for the runs that show windows.
        if (sfx::AsksQuestions(settings.uiLevel)) {
            ShowExtractSuccess();
        } else {
            kvmsi::LogRunRecord(kvmsi::Severity::Info,
                                std::wstring(L"The extract-only note is not shown at ") +
                                    sfx::UiLevelSwitch(settings.uiLevel) + L".");
        }
        EndDialog(IDOK);
        return;
    }
    // From here on, a run that ends unexpectedly ends as a failed start.
    if (auto* app = dynamic_cast<CApp*>(fw::CWinApp::Current())) {
        app->SetAbortExitCode(sfx::exit_code::kSetupStartFailed);
    }
    LaunchSetup();
}

void CSelfExtractingDlg::LaunchSetup() {
    SetStatusText(strings.GetString(L"StartSetup"));
    ::EnableWindow(GetDlgItem(kCancelButton), FALSE);
    SetupStartInfo info = BuildSetupStartInfo(m_hWnd, settings, nullptr, files.folder);
    info.package = files.package;
    info.extractionHolds = extractParams.holds;
    setupThread.Begin(info);
}

inline void CSelfExtractingDlg::OnSetupDone(std::uint32_t code, bool setupRan) {
    if (setupRan) {
        resultCode = static_cast<std::int32_t>(code);
        resultReason = L"the setup ended, and its exit code is the run's";
        resultIsSetupsOwn = true;
    } else if (code == kUserRefusedStart) {
        resultCode = kCancelledExitCode;
        resultReason = L"the elevation prompt for the setup was refused";
    } else if (code != 0) {
        const std::wstring text =
            riviru::FormatErrorText(static_cast<int>(code)) + L"\n\n" + setupThread.GetErrorText();
        resultCode = sfx::exit_code::kSetupStartFailed;
        resultReason = L"the setup could not be started: " + text;
        ShowError(text);
    } else {
        resultReason = L"the setup was not started";
    }
    EndDialog(IDOK);
}

sfx::OverwriteAnswer CSelfExtractingDlg::OnAskOverwrite(const wchar_t* existingPath) {
    const std::wstring path = existingPath != nullptr ? existingPath : L"";
    const auto logAnswer = [&path](const std::wstring& answer) {
        kvmsi::LogRunRecord(kvmsi::Severity::Info,
                            L"Overwrite question for \"" + path + L"\": " + answer + L".");
    };
    // A normal run extracts into a fresh folder: what is there stays.
    if (!settings.extractOnly) {
        logAnswer(L"kept, not asked");
        return sfx::OverwriteAnswer::No;
    }
    // At /q and /qm nobody may be there: the preset answer (/overwriteanswer,
    // else YesToAll) decides.
    if (!sfx::AsksQuestions(settings.uiLevel)) {
        logAnswer(std::wstring(L"not asked at ") + sfx::UiLevelSwitch(settings.uiLevel) +
                  L"; preset answer " + sfx::OverwriteAnswerName(settings.overwriteAnswer));
        if (settings.overwriteAnswer == sfx::OverwriteAnswer::Cancel)
            cancelCause = CancelCause::PresetOverwrite;
        return settings.overwriteAnswer;
    }

    SetProgressState(PBST_PAUSED);
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::wstring text = L"\"" + name + L"\"\n\n" + strings.GetString(L"OverwriteAllQuestion");
    const std::wstring title = riviru::SystemMessage(ERROR_FILE_EXISTS);
    const std::wstring caption =
        fw::CWinApp::Current() != nullptr ? fw::CWinApp::Current()->GetAppName() : L"";
    toolkit::CBigMessageBox box(m_hWnd, caption.c_str(), title.c_str(), text.c_str(),
                                toolkit::MessageBoxIcon::Warning, toolkit::BigMessageBoxFlags::Flash);
    box.AddButton(IDOK, strings.GetString(L"OverwriteAllButton"), false);
    box.AddButton(IDCANCEL, strings.GetString(L"Cancel"), true);
    const INT_PTR answer = box.DoModal();
    SetProgressState(PBST_NORMAL);
    logAnswer(answer == IDOK ? L"answered Overwrite all" : L"answered Cancel");
    if (answer != IDOK) cancelCause = CancelCause::Overwrite;
    return answer == IDOK ? sfx::OverwriteAnswer::YesToAll : sfx::OverwriteAnswer::Cancel;
}

LRESULT CSelfExtractingDlg::OnAskPassword(wchar_t* buffer, size_t capacity) {
    // At /q and /qm nobody may be there to type it: the question is answered
    // as a cancelled one, and the run ends as cancelled.
    if (!sfx::AsksQuestions(settings.uiLevel)) {
        kvmsi::LogRunRecord(kvmsi::Severity::Error,
                            std::wstring(L"Password question: the archive needs a password; "
                                         L"not asked at ") +
                                sfx::UiLevelSwitch(settings.uiLevel) + L", answered as cancelled.");
        cancelCause = CancelCause::PasswordNotAsked;
        return IDCANCEL;
    }
    ++passwordQuestions;
    CEnterPasswordDlg dialog(m_hWnd);
    const INT_PTR result = dialog.DoModal();
    const std::wstring tries = L" (try " + std::to_wstring(passwordQuestions) + L" of " +
                               std::to_wstring(CExtractThread::kPasswordAttempts) + L")";
    kvmsi::LogRunRecord(kvmsi::Severity::Info, L"Password question" + tries + L": " +
                                                   (result == IDOK ? L"answered." : L"cancelled."));
    if (result != IDOK) {
        cancelCause = CancelCause::Password;
        return result;
    }
    const std::wstring& password = dialog.GetPassword();
    if (buffer == nullptr || capacity == 0 || password.size() >= capacity) return IDCANCEL;
    password.copy(buffer, password.size());
    buffer[password.size()] = L'\0';
    return 1;
}

void CSelfExtractingDlg::OnTaskbarButtonCreated() {
    taskbarList.reset();
    riviru::win::com_ptr<ITaskbarList3> list;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                  list.put_void())))
        return;
    if (SUCCEEDED(list->HrInit())) taskbarList = std::move(list);
}

void CSelfExtractingDlg::ShowExtractSuccess() {
    std::wstring folder = settings.extractDir;
    riviru::EnsureTrailingBackslash(folder);
    std::wstring text;
    try {
        std::wstring name = riviru::GetShellItemString(settings.extractDir, riviru::kItemNameDisplay);
        // A shell without a display name for the folder would leave a link
        // with nothing to click: its path stands in.
        if (name.empty()) name = settings.extractDir;
        text = L"<LINK " + name + L"|" + riviru::UrlFromPath(folder) + L">";
    } catch (const std::system_error&) {
        text = settings.extractDir;
    }
    const std::wstring caption =
        fw::CWinApp::Current() != nullptr ? fw::CWinApp::Current()->GetAppName() : L"";
    const std::wstring title = strings.GetString(L"ExtractSuccess");
    toolkit::CBigMessageBox box(m_hWnd, caption.c_str(), title.c_str(), text.c_str(),
                                toolkit::MessageBoxIcon::Info, toolkit::BigMessageBoxFlags::Flash);
    box.AddButton(IDOK, strings.GetString(L"OK"), false);
    box.SetLinkHandler([this](const std::wstring&, const std::wstring&) {
        OpenExtractFolder();
        return true;
    });
    box.DoModal();
}

void CSelfExtractingDlg::OpenExtractFolder() {
    try {
        const ItemIdList folder =
            ParsePath(settings.extractDir, "Could not convert extract folder to PIDL:\n");
        std::vector<ItemIdList> items;
        for (const std::wstring& entry : sfx::TopLevelEntries(extractThread.GetExtractedEntries())) {
            items.push_back(
                ParsePath(riviru::JoinPath(settings.extractDir, entry), "Could not convert path to PIDL:\n"));
        }
        std::vector<PCUITEMID_CHILD> selection;
        for (const ItemIdList& item : items) selection.push_back(::ILFindLastID(item.Get()));
        const HRESULT hr = ::SHOpenFolderAndSelectItems(folder.Get(), static_cast<UINT>(selection.size()),
                                                        selection.empty() ? nullptr : selection.data(), 0);
        if (FAILED(hr)) {
            throw std::system_error(
                static_cast<int>(hr), std::system_category(),
                "Could not open folder:\n\"" + riviru::EncodeUtf8(settings.extractDir) + "\"");
        }
    } catch (...) {
        fw::AfxMessageBox(riviru::ExceptionDetails(0), MB_ICONERROR | MB_OK);
    }
}
