#include "App.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>

#include "FreshExtractFolder.h"
#include "HeldRunFiles.h"
#include "PackageDigestCheck.h"
#include "ReadConfigBlock.h"
#include "SelfExtractingDlg.h"
#include "UnzipLanguageDlg.h"
#include "VerifyPackage.h"
#include "common/setup/CommonSetupLogger.h"
#include "common/setup/MessageBoxLog.h"
#include "common/setup/SetupLog.h"
#include "framework/OccManager.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/errors/FormatErrorText.h"
#include "riviru/io/PathText.h"
#include "riviru/localization/ExpandPlaceholders.h"
#include "riviru/localization/win/FolderProperties.h"
#include "riviru/localization/win/XmlAppStringResourceLoader.h"
#include "riviru/win/Wow64.h"
#include "sfx/CommandLine.h"
#include "sfx/ConfigKeys.h"
#include "sfx/ExtractFolder.h"
#include "sfx/LanguageChoice.h"
#include "sfx/MessageBoxRouting.h"
#include "sfx/RunEnd.h"
#include "toolkit/BigMessageBoxFlags.h"
#include "toolkit/win/BigMessageBox.h"
#include "toolkit/win/ShowBigMessageBox.h"

namespace {

namespace keys = sfx::config_key;
using sfx::kMainSection;

// The full path of the running executable, or empty when it does not fit.
std::wstring ExecutablePath() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(buffer, length);
}

// The current directory, read into 260 characters and once more with the
// reported length when it is longer; empty when it cannot be read.
std::wstring CurrentDirectory() {
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = ::GetCurrentDirectoryW(MAX_PATH, buffer.data());
    if (length >= MAX_PATH) {
        buffer.assign(length, L'\0');
        length = ::GetCurrentDirectoryW(length, buffer.data());
        if (length >= buffer.size()) return {};
    }
    buffer.resize(length);
    return buffer;
}

void ReplaceAll(std::wstring& text, std::wstring_view what, std::wstring_view with) {
    for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

std::vector<std::wstring> ProgramArguments() {
    std::vector<std::wstring> arguments;
    for (int i = 1; i < __argc; ++i) arguments.emplace_back(__wargv[i]);
    return arguments;
}

}  // namespace

CApp::CApp() : fw::CWinApp(L"Setup Self-Extractor") {}

BOOL CApp::InitInstance() {
    std::setlocale(LC_ALL, "");
    kvmsi::InstallSetupLog();
    kvmsi::KeepRecordsForLogFile();
    std::srand(static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(::GetCurrentProcessId()));

    INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF};
    ::InitCommonControlsEx(&controls);

    fw::CWinApp::InitInstance();
    comInitialized_ = SUCCEEDED(::CoInitialize(nullptr));
    // Every dialog of the process gets the system's message font.
    fw::AfxEnableControlContainer(&fontManager_);

    if (!SetCulture(L"")) {
        EndRun(sfx::exit_code::kStringTablesFailed, L"the string tables could not be loaded");
        return FALSE;
    }
    if (!ApplyCommandLine(ProgramArguments())) return FALSE;
    if (!packageOpened_) OpenPackage();
    if (!ReadConfiguration(ExecutablePath())) return FALSE;
    if (!SelectCulture()) {
        // The log file still tells how the run ended.
        OpenLogFile();
        EndRun(sfx::exit_code::kUserCancelled, L"the language dialog was cancelled");
        return FALSE;
    }
    if (aborted_) return FALSE;
    OpenLogFile();
    if (!CheckPackage() || aborted_) return FALSE;
    if (!FixExtractFolder() || aborted_) return FALSE;
    RunProgressDialog(MakeSettings());
    return FALSE;
}

void CApp::EndRun(std::int32_t code, std::wstring reason, bool setupsOwnCode) {
    exitCode = code;
    exitReason = std::move(reason);
    exitIsSetupsOwn = setupsOwnCode;
}

void CApp::LogRunEnd(std::int32_t code) const {
    try {
        const std::wstring reason =
            aborted_ ? L"an unexpected exception in " + abortWhere_ + L" ended the run" : exitReason;
        kvmsi::Severity severity = kvmsi::Severity::Error;
        if (!aborted_ && (code == sfx::exit_code::kSuccess || exitIsSetupsOwn)) {
            severity = kvmsi::Severity::Info;
        } else if (!aborted_ && code == sfx::exit_code::kUserCancelled) {
            severity = kvmsi::Severity::Warning;
        }
        kvmsi::LogRunRecord(severity,
                            sfx::FormatRunEndRecord(code, reason.empty() ? L"the run is over" : reason));
    } catch (...) {
    }
}

LRESULT CApp::ProcessWndProcException(std::exception_ptr error, const MSG& message) {
    try {
        std::rethrow_exception(error);
    } catch (...) {
        wchar_t where[64];
        std::swprintf(where, 64, L"a window procedure (message 0x%04X)", message.message);
        AbortRun(where);
    }
    return 0;
}

void CApp::ProcessWorkerException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (...) {
        AbortRun(L"a worker thread");
    }
}

void CApp::AbortRun(const wchar_t* where) noexcept {
    try {
        KVMSI_LOG(kvmsi::Severity::Error) << L"The run ends after an unexpected exception in " << where
                                          << L": " << riviru::ExceptionDetails(0);
    } catch (...) {
    }
    if (aborted_.exchange(true)) return;
    try {
        abortWhere_ = where;
    } catch (...) {
    }
    // Every modal loop of the user-interface thread ends on the quit
    // message and passes it on to the loop around it.
    const DWORD uiThread = GetUiThreadId();
    if (uiThread == 0 || uiThread == ::GetCurrentThreadId()) {
        ::PostQuitMessage(0);
    } else {
        ::PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    }
}

void CApp::OpenLogFile() {
    const std::wstring configured = sfx::ReadText(config, kMainSection, keys::LogFile);
    if (configured.empty()) return;
    try {
        const std::wstring path = riviru::ExpandPlaceholders(configured, riviru::GetFolderProperties(),
                                                             riviru::SharedPlaceholderPattern());
        const std::wstring header = L"sfxstub " SFX_STUB_VERSION L" | command line: " +
                                    std::wstring(::GetCommandLineW()) + L" | package: " + package_.Path() +
                                    L" | culture: " + (culture.empty() ? L"(default)" : culture) +
                                    L" | user interface: " + sfx::UiLevelSwitch(uiLevel) + L" | elevated: " +
                                    (IsProcessElevated() ? L"yes" : L"no");
        // A file that cannot be written changes nothing else.
        kvmsi::AddSetupLogFile(path, header);
    } catch (...) {
    }
}

int CApp::ExitInstance() {
    if (comInitialized_) {
        ::CoUninitialize();
        comInitialized_ = false;
    }
    fw::CWinApp::ExitInstance();
    const std::int32_t code = aborted_ ? abortExitCode_.load() : exitCode;
    LogRunEnd(code);
    return code;
}

int CApp::DoMessageBox(const std::wstring& text, UINT type, UINT helpId) {
    kvmsi::LogMessageBoxRequest(text, type);
    switch (sfx::RouteMessageBox(uiLevel, type)) {
        case sfx::MessageBoxRoute::SkipSilent:
            kvmsi::LogMessageBoxSkippedSilent(type);
            return 0;
        case sfx::MessageBoxRoute::SkipNotNormal:
            kvmsi::LogMessageBoxSkippedNotNormal(type);
            return 0;
        case sfx::MessageBoxRoute::Show:
            break;
    }
    // While the main window is on screen the box is owned by it: the modal box
    // disables its owner until it closes and then hands the activation back,
    // so the window under the box takes no input meanwhile (a second Cancel,
    // a second question). When a window of the main window stands in front
    // of it (a box that asked for this one), that window owns the box and is
    // the one disabled. Without a visible main window the box stands on its
    // own, with its own taskbar button.
    std::uint32_t flags = toolkit::Flash | toolkit::GrowToText;
    HWND owner = GetMainWnd();
    if (owner != nullptr && !::IsWindowVisible(owner)) owner = nullptr;
    if (owner != nullptr) {
        const HWND front = ::GetLastActivePopup(owner);
        if (front != nullptr && front != owner && ::IsWindowVisible(front) &&
            ::GetWindowThreadProcessId(front, nullptr) == ::GetCurrentThreadId()) {
            owner = front;
        }
    } else {
        flags |= toolkit::AppWindow;
    }
    const int result =
        toolkit::ShowBigMessageBox(owner, strings, GetAppName().c_str(), nullptr, text.c_str(), type, flags);
    (void)helpId;
    kvmsi::LogMessageBoxResult(type, result);
    return result;
}

bool CApp::SetCulture(const std::wstring& newCulture) {
    if (!strings.GetLoaders().empty() && newCulture == culture) return true;
    culture = newCulture;
    try {
        strings.ClearLoaders();
        strings.AddLoader(std::make_shared<riviru::XmlAppStringResourceLoader>());
        strings.Load(newCulture);
        if (!newCulture.empty()) {
            const std::wstring section = sfx::LanguageSection(newCulture);
            const std::wstring languageProductName = sfx::ReadText(config, section, keys::ProductName);
            if (!languageProductName.empty()) {
                productName = languageProductName;
                SetAppName(productName);
            }
            strings.SetProperty(L"ProductName", productName);
            const struct {
                const sfx::ConfigKeyInfo& key;
                const wchar_t* stringId;
            } overrides[] = {{keys::ProgressTitle, L"SfxProgressTitle"},
                             {keys::ProgressText, L"SfxProgressText"},
                             {keys::StartSetup, L"StartSetup"}};
            for (const auto& item : overrides) {
                const std::wstring text = sfx::ReadText(config, section, item.key);
                if (!text.empty()) strings.SetString(item.stringId, text);
            }
        }
        return true;
    } catch (...) {
        DoMessageBox(L"Could not load string resources.\n" + riviru::ExceptionDetails(0), MB_ICONERROR, 0);
        return false;
    }
}

bool CApp::SelectCulture() {
    const std::optional<sfx::LanguageChoice> choice = sfx::GetAvailableLanguages(config, requestedCulture);
    if (!choice) {
        // Without language sections the configuration names the culture;
        // the command-line culture plays no part then.
        SetCulture(sfx::ReadText(config, kMainSection, keys::Culture));
        return true;
    }
    multilingual = true;
    SetCulture(choice->defaultCulture);
    if (uiLevel == sfx::UiLevel::Normal && showLanguageDialog && requestedCulture.empty()) {
        CUnzipLanguageDlg dialog(nullptr, choice->cultures, choice->defaultCulture, strings);
        if (dialog.DoModal() != IDOK) {
            kvmsi::LogRunRecord(kvmsi::Severity::Info, L"Language question: cancelled.");
            return false;
        }
        SetCulture(dialog.GetSelectedCulture());
        kvmsi::LogRunRecord(kvmsi::Severity::Info, L"Language question: answered " + culture + L".");
    }
    return true;
}

bool CApp::ApplyCommandLine(const std::vector<std::wstring>& arguments) {
    sfx::CommandLineOptions line = sfx::ParseCommandLine(arguments);
    if (line.showHelp) {
        ShowHelp();
        EndRun(sfx::exit_code::kSuccess, L"the help was shown");
        return false;
    }
    extractOnly = line.extractOnly;
    extractDir = std::move(line.extractDir);
    uiLevel = line.uiLevel;
    requestedCulture = std::move(line.requestedCulture);
    archivePath = std::move(line.archivePath);
    overwriteAnswer = line.overwriteAnswer;
    callerGivesValuesFile = line.callerGivesValuesFile;
    return true;
}

void CApp::ShowHelp() {
    // The help is shown at every user-interface level: it is what /? asks for.
    const std::wstring caption = strings.GetString(L"SfxAppTitle");
    const std::wstring help = strings.GetString(L"SfxCommandLineHelp");
    toolkit::CBigMessageBox box(nullptr, caption.c_str(), nullptr, help.c_str(),
                                toolkit::MessageBoxIcon::Info, 0);
    box.DoModal();
}

void CApp::OpenPackage() {
    // First of all, before the program loads anything: from here to the end
    // of the run the name cannot be given to another file. Tried once: a
    // sharing violation means that someone else holds our own package for
    // writing or deleting, which a wait would only give time.
    packageOpen_ = package_.Open(ExecutablePath(), 1);
    packageOpened_ = true;
}

bool CApp::RefuseDamagedPackage() {
    DoMessageBox(strings.GetString(L"SfxErrorBadArchive"), MB_ICONERROR, 0);
    EndRun(sfx::exit_code::kBadPackage, L"the package is damaged");
    return false;
}

bool CApp::ReadConfiguration(const std::wstring& executablePath) {
    std::wstring text;
    // Opened once: every later read of the package goes through this handle,
    // and nobody can change, rename or replace the file while it is held.
    riviru::HResult hr = packageOpened_ ? packageOpen_ : package_.Open(executablePath, 1);
    if (hr == riviru::kSharingViolation) return RefuseDamagedPackage();
    std::uint64_t startMarkerOffset = 0;
    if (hr == riviru::kOk && !CheckDigest(hr)) return false;
    if (hr == riviru::kOk) hr = ReadConfigBlock(package_, text, archiveOffset_, startMarkerOffset);
    // A proven package's block lies in the proven bytes; a start marker in
    // the file's stub part (which the digest does not cover) is not ours.
    if (hr == riviru::kOk && digestProven_ && startMarkerOffset < package_.ProvenStart())
        return RefuseDamagedPackage();
    if (hr != riviru::kOk) {
        const std::wstring message = hr == riviru::kInvalidData
                                         ? strings.GetString(L"SfxErrorBadArchive")
                                         : riviru::FormatErrorText(hr) + L"\n\n" + executablePath;
        DoMessageBox(message, MB_ICONERROR, 0);
        EndRun(sfx::exit_code::kBadPackage, L"the configuration block is missing or cannot be read");
        return false;
    }
    config.Parse(text);
    ApplyStartupValues();
    // The archive /e names is held as well, from here to the end of the run.
    // One that cannot be opened ends the run at the package check: it is
    // never opened again by its path, where another file may stand by then.
    if (!archivePath.empty()) namedArchiveOpen_ = namedArchive_.Open(archivePath);
    return true;
}

bool CApp::CheckDigest(riviru::HResult& readError) {
    const HMODULE image = ::GetModuleHandleW(nullptr);
    const PackageDigestCheck check = CheckPackageDigest(image, package_);
    switch (check.verdict) {
        case PackageDigestCheck::Verdict::NotStamped:
            return true;
        case PackageDigestCheck::Verdict::Matches:
            digestProven_ = true;
            package_.SetProven(image, check.coverage.offset, check.coverage.End());
            return true;
        case PackageDigestCheck::Verdict::Unfit:
            // A cut or grown file: the size check names the sizes, and the
            // run ends there at the latest.
            digestUnfit_ = true;
            return true;
        case PackageDigestCheck::Verdict::ReadFailed:
            readError = check.readError;
            return true;
        case PackageDigestCheck::Verdict::Differs:
            break;
    }
    return RefuseDamagedPackage();
}

bool CApp::CheckPackage() {
    // With /e a cut package may still extract another archive: it goes on
    // as a package without a digest would.
    if (digestUnfit_ && archivePath.empty()) {
        // The size check's message comes first where it has one.
        if (package_.IsOpen()) {
            const std::wstring message = VerifyPackageFile(package_, strings);
            if (!message.empty()) {
                DoMessageBox(message, MB_ICONERROR, 0);
                EndRun(sfx::exit_code::kBadPackage, L"the package check failed: the package is cut or grown");
                return false;
            }
        }
        return RefuseDamagedPackage();
    }
    if (!archivePath.empty()) {
        // /e names another archive: there is nothing to check in it, but it
        // must be held, as the package is, or the run does not go on.
        if (namedArchiveOpen_ == riviru::kOk) return true;
        DoMessageBox(riviru::FormatErrorText(namedArchiveOpen_) + L"\n\n" + archivePath, MB_ICONERROR, 0);
        EndRun(sfx::exit_code::kBadPackage, L"the archive that /e names cannot be opened");
        return false;
    }
    const std::wstring message =
        package_.IsOpen() ? VerifyPackageFile(package_, strings) : VerifyPackage(strings);
    if (message.empty()) return true;
    DoMessageBox(message, MB_ICONERROR, 0);
    EndRun(sfx::exit_code::kBadPackage, L"the package check failed");
    return false;
}

bool CApp::FixExtractFolder() {
    if (extractOnly) {
        extractDir = sfx::ExtractOnlyFolder(extractDir, CurrentDirectory(), ExecutablePath());
        return true;
    }
    wchar_t temp[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length > MAX_PATH) {
        const DWORD error = length == 0 ? ::GetLastError() : ERROR_INSUFFICIENT_BUFFER;
        DoMessageBox(
            L"Could not get temp directory path.\n\n" + riviru::FormatErrorText(static_cast<int>(error)),
            MB_ICONERROR, 0);
        EndRun(sfx::exit_code::kBadPackage, L"the temporary folder cannot be determined");
        return false;
    }
    // Created here, by this run alone, before anything is extracted into it,
    // and held until it is removed.
    HeldFolder fresh;
    std::wstring parent(temp, length);
    HRESULT created = CreateFreshExtractFolder(parent, fresh);
    if (created == kVolumeKeepsNoAccessLists) {
        // An elevated run whose temporary folder lies on a volume without
        // access lists goes to the system's temporary folder, whose volume
        // keeps them (or the run ends below).
        const std::wstring system = SystemTemporaryFolder();
        kvmsi::LogRunRecord(kvmsi::Severity::Info, L"The temporary folder \"" + parent +
                                                       L"\" keeps no access lists; extracting into \"" +
                                                       system + L"\".");
        if (!system.empty()) {
            parent = system;
            created = CreateFreshExtractFolder(parent, fresh);
        }
    }
    if (FAILED(created)) {
        DoMessageBox(L"Could not create the extraction folder in \"" + parent + L"\".\n\n" +
                         riviru::FormatErrorText(static_cast<int>(created)),
                     MB_ICONERROR, 0);
        EndRun(sfx::exit_code::kBadPackage, L"the extraction folder cannot be created");
        return false;
    }
    extractDir = fresh.Path();
    extractFolder_ = std::make_shared<HeldFolder>(std::move(fresh));
    return true;
}

sfx::SfxSettings CApp::MakeSettings() const {
    sfx::SfxSettings settings;
    settings.uiLevel = uiLevel;
    settings.productName = productName;
    settings.culture = culture;
    settings.overwriteAnswer = overwriteAnswer;
    settings.extractOnly = extractOnly;
    settings.multilingual = multilingual;
    settings.extractOnlyFromConfig = extractOnlyFromConfig;
    settings.showLanguageDialog = showLanguageDialog;
    settings.callerGivesValuesFile = callerGivesValuesFile;
    settings.archivePath = archivePath.empty() ? ExecutablePath() : archivePath;
    settings.extractDir = extractDir;
    riviru::EnsureTrailingBackslash(settings.extractDir);

    settings.progressPretty = sfx::ReadOnOff(config, kMainSection, keys::SfxProgressPretty);
    settings.forwardResourceData = sfx::ReadOnOff(config, kMainSection, keys::ForwardResourceDataFromSFX);
    settings.waitForAllProcesses = sfx::ReadOnOff(config, kMainSection, keys::WaitForAllProcesses);

    settings.setupShow = sfx::ReadLanguageNumber(config, culture, keys::SetupShow);
    settings.setupFile = sfx::ReadLanguageText(config, culture, keys::SetupFileName);
    if (riviru::win::RunsUnderWow64()) {
        const std::wstring setup64 = sfx::ReadLanguageText(config, culture, keys::SetupFileName64);
        if (!setup64.empty()) settings.setupFile = setup64;
    }
    settings.setupParams = sfx::ReadLanguageText(config, culture, keys::SetupParams);

    // The folder properties ask the shell for some thirty folders: only a
    // text with a placeholder needs them.
    const bool hasPlaceholder = settings.setupFile.find(L'[') != std::wstring::npos ||
                                settings.setupParams.find(L'[') != std::wstring::npos;
    if (hasPlaceholder) {
        const riviru::PropertyMap folders = riviru::GetFolderProperties();
        const auto& pattern = riviru::SharedPlaceholderPattern();
        for (std::wstring* text : {&settings.setupFile, &settings.setupParams}) {
            *text = riviru::ExpandPlaceholders(*text, folders, pattern);
            ReplaceAll(*text, L"[ExtractDir]", settings.extractDir);
        }
    }
    return settings;
}

void CApp::ApplyStartupValues() {
    productName = sfx::ReadText(config, kMainSection, keys::ProductName);
    SetAppName(productName);
    showLanguageDialog = sfx::ReadOnOff(config, kMainSection, keys::ShowUnzipLanguageDlg);
    if (!extractOnly && sfx::ReadOnOff(config, kMainSection, keys::ExtractOnly)) {
        extractOnly = true;
        extractOnlyFromConfig = true;
        // The configured default folder is offered only when it exists.
        if (extractDir.empty()) {
            const std::wstring folder =
                riviru::ExpandPlaceholders(sfx::ReadText(config, kMainSection, keys::DefaultExtractDir),
                                           riviru::GetFolderProperties(), riviru::SharedPlaceholderPattern());
            const DWORD attributes = ::GetFileAttributesW(folder.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                extractDir = folder;
            }
        }
    }
    if (!extractOnly && uiLevel == sfx::UiLevel::Normal &&
        !sfx::ReadOnOff(config, kMainSection, keys::SfxProgressVisible)) {
        uiLevel = sfx::UiLevel::Qm;
    }
}

void CApp::RunProgressDialog(const sfx::SfxSettings& settings) {
    HeldRunFiles files;
    files.package = package_.IsOpen() ? &package_ : nullptr;
    if (archivePath.empty()) {
        files.archive = files.package;
        files.archiveOffset = archiveOffset_;
    } else if (namedArchive_.IsOpen()) {
        files.archive = &namedArchive_;
    }
    files.folder = extractFolder_;
    CSelfExtractingDlg dialog(nullptr, settings, strings, std::move(files));
    // The dialog is the main window while it runs: message boxes of the run
    // are owned by it, and the routing asks whether it is visible.
    SetMainWnd(&dialog);
    dialog.DoModal();
    SetMainWnd(nullptr);
    EndRun(dialog.GetResultCode(), dialog.GetResultReason(), dialog.ResultIsSetupsOwn());
}
