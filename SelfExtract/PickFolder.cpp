/*
 * Asks the user for a folder: on Vista or later through the common item dialog in folder mode,
 * otherwise through SHBrowseForFolder, each with an optional title and start folder. Every failure
 * and a cancel give an empty string, and PickFolder adds a trailing backslash to a non-empty
 * result.
 */
#include "PickFolder.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "riviru/io/PathText.h"
#include "riviru/win/SystemLibrary.h"
#include "riviru/win/UniqueResource.h"
#include "riviru/win/WindowsVersion.h"

namespace {

constexpr UINT kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
constexpr FILEOPENDIALOGOPTIONS kFolderOptions =
    FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_DEFAULTNOMINIMODE;
static_assert(kFolderOptions == 0x20000060, "folder options of the common item dialog");

using CreateItemFromParsingName = HRESULT(WINAPI*)(PCWSTR, IBindCtx*, REFIID, void**);

// A system whose version cannot be read counts as Vista or later.
bool IsVistaOrLater() {
    return riviru::win::IsWindowsVersionOrLater(6, 0, true);
}

int CALLBACK SelectStartFolder(HWND browser, UINT message, LPARAM, LPARAM startFolder) noexcept {
    // The browse dialog passes back the lParam set in BROWSEINFOW; with TRUE, BFFM_SETSELECTIONW
    // takes it as a path string rather than an item list.
    if (message == BFFM_INITIALIZED && startFolder != 0) {
        ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, startFolder);
    }
    return 0;
}

std::wstring BrowseForFolder(HWND owner, const std::wstring& startFolder, const std::wstring& title) {
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = title.empty() ? nullptr : title.c_str();
    info.ulFlags = kBrowseFlags;
    info.lpfn = SelectStartFolder;
    // The pointer into startFolder stays valid because the string outlives the modal
    // SHBrowseForFolderW call.
    info.lParam = startFolder.empty() ? 0 : reinterpret_cast<LPARAM>(startFolder.c_str());
    const PIDLIST_ABSOLUTE list = ::SHBrowseForFolderW(&info);
    // Ownership is taken before the null check, so every return below frees the item list.
    const riviru::win::unique_task_memory owned(list);
    if (list == nullptr) return {};
    wchar_t path[MAX_PATH] = {};
    // SHGetPathFromIDListW fails for an item with no file-system path, which then gives an empty
    // result.
    if (!::SHGetPathFromIDListW(list, path)) return {};
    return path;
}

// The shell item of startFolder, through the function looked up at run time
// (shell32 has it from Windows Vista on).
riviru::win::com_ptr<IShellItem> StartItem(const std::wstring& startFolder) {
    riviru::win::com_ptr<IShellItem> item;
    if (startFolder.empty()) return item;
    // The export is looked up at run time, so the program still loads where shell32 lacks it.
    const riviru::win::unique_module shell(riviru::win::LoadSystemLibrary(L"shell32.dll"));
    if (!shell) return item;
    const auto create = reinterpret_cast<CreateItemFromParsingName>(
        reinterpret_cast<void*>(::GetProcAddress(shell.get(), "SHCreateItemFromParsingName")));
    // A failed lookup or parse leaves no start item, and the dialog then opens at its default
    // folder.
    if (create == nullptr || FAILED(create(startFolder.c_str(), nullptr, IID_IShellItem, item.put_void()))) {
        item.reset();
    }
    return item;
}

std::wstring AskWithItemDialog(HWND owner, const std::wstring& startFolder, const std::wstring& title) {
    riviru::win::com_ptr<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                  IID_IFileOpenDialog, dialog.put_void()))) {
        return {};
    }
    FILEOPENDIALOGOPTIONS options = 0;
    // The dialog's current options are kept and the folder options added to them.
    if (FAILED(dialog->GetOptions(&options)) || FAILED(dialog->SetOptions(options | kFolderOptions)))
        return {};
    if (!title.empty() && FAILED(dialog->SetTitle(title.c_str()))) return {};
    if (const auto start = StartItem(startFolder)) {
        if (FAILED(dialog->SetFolder(start.get()))) return {};
    }
    // Show fails for a cancel as well as for an error; both give an empty result.
    if (FAILED(dialog->Show(owner))) return {};
    riviru::win::com_ptr<IShellItem> result;
    if (FAILED(dialog->GetResult(result.put())) || !result) return {};
    PWSTR name = nullptr;
    // SIGDN_FILESYSPATH fails for a chosen item that is not in the file system.
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &name))) return {};
    const riviru::win::unique_task_memory owned(name);
    return name != nullptr ? std::wstring(name) : std::wstring();
}

}  // namespace

std::wstring PickFolder(HWND owner, const std::wstring& startFolder, const std::wstring& title) {
    std::wstring folder = IsVistaOrLater() ? AskWithItemDialog(owner, startFolder, title)
                                           : BrowseForFolder(owner, startFolder, title);
    if (!folder.empty()) riviru::EnsureTrailingBackslash(folder);
    return folder;
}
