// The folder browser, driven under the test: a helper thread finds the
// dialog by its title and presses its buttons with posted commands, as a
// user would.
#include <windows.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "FindRoomiestDrive.h"
#include "PickFolder.h"
#include "TargetFolder.h"
#include "framework/WinApp.h"
#include "riviru/localization/MemStringResources.h"
#include "riviru/win/UniqueResource.h"

namespace {

// Copies each wide character into one char, which is enough for the plain-text names and paths
// these tests print.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The zeroed buffer makes the result empty if the call fails; longer class names are cut to fit
// the 256 characters.
std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    ::GetClassNameW(window, name, 256);
    return name;
}

// Same as ClassOf, with room for 511 characters of title.
std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

// Carries the wanted title into MatchTitle through the LPARAM and the match back out.
struct WindowSearch {
    std::wstring title;
    HWND found = nullptr;
};

// Accepts only visible windows of this process whose whole title equals the wanted one; returning
// FALSE stops EnumWindows at the first match, so found holds at most one window.
BOOL CALLBACK MatchTitle(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window) && TextOf(window) == search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Adds one line per child, with class, control id, text, visibility and parent class;
// EnumChildWindows also visits grandchildren, which is why the parent is recorded.
BOOL CALLBACK DescribeChild(HWND child, LPARAM context) {
    auto* text = reinterpret_cast<std::wstring*>(context);
    *text += L"  " + ClassOf(child) + L" id=" + std::to_wstring(::GetDlgCtrlID(child)) + L" text=\"" +
             TextOf(child) + L"\"" + (::IsWindowVisible(child) ? L"" : L" hidden") + L" parent=" +
             ClassOf(::GetParent(child)) + L"\n";
    return TRUE;
}

// Keeps the first visible Edit control, in enumeration order, and stops there; hidden edits are
// skipped.
BOOL CALLBACK FindEdit(HWND child, LPARAM context) {
    if (ClassOf(child) == L"Edit" && ::IsWindowVisible(child)) {
        *reinterpret_cast<HWND*>(context) = child;
        return FALSE;
    }
    return TRUE;
}

// Waits on its own thread for a visible window of this process with the
// given title and does action to it.
class DialogDriver {
public:
    // thread_ is declared after the other members, so the flags and description_ already exist
    // when the thread starts inside this initialiser.
    DialogDriver(std::wstring title, std::function<void(HWND)> action, int waitMs = 15000)
        : thread_([this, title = std::move(title), action = std::move(action), waitMs] {
              WindowSearch search{title};
              // Polls every 50 ms, so the default 15000 ms allows at most 300 searches.
              for (int waited = 0; waited < waitMs && search.found == nullptr; waited += 50) {
                  ::Sleep(50);
                  ::EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
              }
              // On a timeout found_ stays false and no action runs.
              if (search.found == nullptr) return;
              ::Sleep(300);  // let the dialog finish its initialisation
              description_ = ClassOf(search.found) + L"\n";
              ::EnumChildWindows(search.found, DescribeChild, reinterpret_cast<LPARAM>(&description_));
              // The action runs on this helper thread while the code under test blocks in its
              // dialog on the test thread.
              action(search.found);
              found_ = true;
              // A dialog that the action did not close is cancelled, so that
              // a failing test ends instead of waiting for a user.
              for (int i = 0; i < 100 && ::IsWindow(search.found); ++i) ::Sleep(50);
              // The wait above allows 100 × 50 ms = 5 s for the action to close the dialog.
              if (::IsWindow(search.found)) {
                  leftOpen_ = true;
                  ::PostMessageW(search.found, WM_COMMAND, IDCANCEL, 0);
              }
          }) {}
    // Joining here keeps the thread from outliving the object that its lambda refers to through
    // this.
    ~DialogDriver() { Join(); }

    // Call Join before reading found() or description(); the thread writes description_ without
    // synchronisation.
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    // Found, and closed by the action.
    bool found() const noexcept { return found_ && !leftOpen_; }
    const std::wstring& description() const noexcept { return description_; }

private:
    std::atomic<bool> found_{false};
    std::atomic<bool> leftOpen_{false};
    std::wstring description_;
    std::thread thread_;
};

// Posting returns at once, so the helper thread never waits on the dialog's thread.
void PressCancel(HWND dialog) {
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The returned action first fills the first visible edit with folder, then presses OK.
std::function<void(HWND)> TypeAndPressOk(std::wstring folder) {
    return [folder = std::move(folder)](HWND dialog) {
        HWND edit = nullptr;
        ::EnumChildWindows(dialog, FindEdit, reinterpret_cast<LPARAM>(&edit));
        // SendMessage to another thread's window returns only after WM_SETTEXT is handled, so the
        // text is in place before the posted OK arrives; if no edit is found, OK is pressed
        // anyway.
        if (edit != nullptr) ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
        ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
}

// The name of some folder inside folder (ending with a backslash).
std::wstring SomeSubfolder(const std::wstring& folder) {
    // Lists folder + "*", so folder must end with a backslash, as with "C:\".
    WIN32_FIND_DATAW found{};
    riviru::win::unique_find find(::FindFirstFileW((folder + L"*").c_str(), &found));
    // An empty result means the listing failed or no subfolder exists.
    if (!find) return {};
    do {
        const std::wstring name = found.cFileName;
        // Returns only the name, not the full path; "." and ".." are skipped.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..") return name;
    } while (::FindNextFileW(find.get(), &found));
    return {};
}

class FolderPicker : public ::testing::Test {
protected:
    // The shell folder dialog is shown on this test thread, so COM is initialised here as a
    // single-threaded apartment.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        // The process id in the names keeps concurrent test processes from sharing folders.
        start_ = std::wstring(temp) + L"sfx-pick-start-" + std::to_wstring(::GetCurrentProcessId());
        other_ = std::wstring(temp) + L"sfx-pick-other-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(start_.c_str(), nullptr);
        ::CreateDirectoryW((start_ + L"\\sub").c_str(), nullptr);
        ::CreateDirectoryW(other_.c_str(), nullptr);
    }
    // RemoveDirectoryW removes only empty folders, so "sub" goes before its parent.
    void TearDown() override {
        ::RemoveDirectoryW((start_ + L"\\sub").c_str());
        ::RemoveDirectoryW(start_.c_str());
        ::RemoveDirectoryW(other_.c_str());
        ::CoUninitialize();
    }

    std::wstring start_;  // without a trailing backslash; holds the folder "sub"
    std::wstring other_;
};

// Counts the message boxes of the folder question and answers them.
class AnsweringApp : public fw::CWinApp {
public:
    explicit AnsweringApp(int answer) : fw::CWinApp(L"test"), answer_(answer) {}
    // Shows no box: it records the text and type of each call and answers with answer_.
    int DoMessageBox(const std::wstring& text, UINT type, UINT) override {
        texts.push_back(text);
        types.push_back(type);
        return answer_;
    }
    std::vector<std::wstring> texts;
    std::vector<UINT> types;

private:
    int answer_;
};

// "%%" in the format becomes one literal percent sign, as the expected "(100%)" shows; each size
// unit maps to its own name.
riviru::MemStringResources FolderStrings() {
    riviru::MemStringResources strings;
    strings.SetString(L"SelectTargetDir", L"Select the target folder");
    strings.SetString(L"ChooseTempDir", L"Needs %s of space (100%%).");
    for (const wchar_t* unit : {L"KiB", L"MiB", L"GiB", L"TiB"}) strings.SetString(unit, unit);
    return strings;
}

}  // namespace

// The driver must exist before PickFolder is called, because PickFolder blocks until the dialog
// closes.
TEST_F(FolderPicker, CancelGivesTheEmptyText) {
    DialogDriver driver(L"Pick one", PressCancel);
    EXPECT_EQ(PickFolder(nullptr, start_, L"Pick one"), L"");
    driver.Join();
    EXPECT_TRUE(driver.found());
    // Prints the dialog's controls to help when a driver action cannot find what it expects.
    std::cout << "Folder dialog:\n" << Narrow(driver.description());
}

// A relative name is taken in the folder the dialog shows, which proves that
// it opened at the start folder. (An OK with an empty name does nothing in
// Wine's dialog, where Windows would take the folder shown.)
TEST_F(FolderPicker, RelativeNameIsTakenInTheStartFolder) {
    // Typing "sub" gives start_ + "\sub\", with a trailing backslash added.
    DialogDriver driver(L"Pick the start", TypeAndPressOk(L"sub"));
    EXPECT_EQ(PickFolder(nullptr, start_, L"Pick the start"), start_ + L"\\sub\\");
    driver.Join();
    EXPECT_TRUE(driver.found());
}

TEST_F(FolderPicker, AbsolutePathIsTakenWithABackslash) {
    DialogDriver driver(L"Pick another", TypeAndPressOk(other_));
    EXPECT_EQ(PickFolder(nullptr, start_, L"Pick another"), other_ + L"\\");
    driver.Join();
    EXPECT_TRUE(driver.found());
}

// Cases: extract-only with OK takes the chosen folder as is; a normal run with OK appends a fresh
// folder; Cancel returns false and leaves extractDir unchanged.
TEST_F(FolderPicker, SelectTargetFolderAddsAFreshFolderInANormalRun) {
    riviru::MemStringResources strings = FolderStrings();
    const struct {
        bool extractOnly;
        bool ok;
    } cases[] = {{true, true}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        sfx::SfxSettings settings;
        settings.productName = L"Foo";
        settings.extractOnly = c.extractOnly;
        settings.extractDir = L"C:\\before\\";
        // The expected title joins productName and the SelectTargetDir string with " - ".
        DialogDriver driver(L"Foo - Select the target folder", c.ok ? TypeAndPressOk(L"sub") : PressCancel);
        EXPECT_EQ(SelectTargetFolder(nullptr, strings, settings, start_), c.ok);
        driver.Join();
        EXPECT_TRUE(driver.found());
        if (!c.ok) {
            EXPECT_EQ(settings.extractDir, L"C:\\before\\");
        } else if (c.extractOnly) {
            EXPECT_EQ(settings.extractDir, start_ + L"\\sub\\");
        } else {
            const std::wstring prefix = start_ + L"\\sub\\kvr";
            // The test expects exactly nine characters after the prefix, the last one a backslash,
            // as the next two checks show.
            ASSERT_EQ(settings.extractDir.size(), prefix.size() + 9) << Narrow(settings.extractDir);
            EXPECT_EQ(settings.extractDir.substr(0, prefix.size()), prefix);
            EXPECT_EQ(settings.extractDir.back(), L'\\');
        }
    }
}

TEST_F(FolderPicker, LargerLocationAsksFirstAndStartsAtTheRoomiestDrive) {
    riviru::MemStringResources strings = FolderStrings();
    // drive.root has the form "X:\", as the last test checks, so SomeSubfolder can list it
    // directly.
    const sfx::RoomiestDrive drive = FindRoomiestDrive();
    ASSERT_TRUE(drive.found);
    const std::wstring sub = SomeSubfolder(drive.root);
    ASSERT_FALSE(sub.empty()) << Narrow(drive.root);
    // Cancel must stop before any folder dialog and keep extractDir; OK must open the dialog at
    // the roomiest drive.
    for (const int answer : {IDCANCEL, IDOK}) {
        AnsweringApp app(answer);
        sfx::SfxSettings settings;
        settings.productName = L"Foo";
        settings.extractDir = L"C:\\before\\";
        // After a cancel no dialog comes; the driver need not wait long for it.
        DialogDriver driver(L"Foo - Select the target folder", TypeAndPressOk(sub),
                            answer == IDOK ? 15000 : 2000);
        // 123456789 bytes / 1048576 ≈ 117.74, so the message expects "117.7 MiB".
        const bool chosen = AskForLargerLocation(nullptr, strings, settings, 123456789);
        driver.Join();
        ASSERT_EQ(app.texts.size(), 1u);
        EXPECT_EQ(app.texts[0], L"Needs 117.7 MiB of space (100%).");
        EXPECT_EQ(app.types[0], static_cast<UINT>(MB_OK));
        EXPECT_EQ(chosen, answer == IDOK);
        EXPECT_EQ(driver.found(), answer == IDOK);  // no folder question after a cancel
        if (answer == IDOK) {
            // The relative name typed into the dialog resolves under drive.root, which shows that
            // the dialog started there.
            const std::wstring prefix = drive.root + sub + L"\\kvr";
            EXPECT_EQ(settings.extractDir.substr(0, prefix.size()), prefix) << Narrow(settings.extractDir);
        } else {
            EXPECT_EQ(settings.extractDir, L"C:\\before\\");
        }
    }
}

// root must be a drive letter followed by ":\" and must not be removable, remote or CD-ROM.
TEST(RoomiestDriveWin, FindsAFixedDriveWithFreeSpace) {
    const sfx::RoomiestDrive drive = FindRoomiestDrive();
    ASSERT_TRUE(drive.found);
    EXPECT_GT(drive.freeBytes, 0u);
    const UINT type = ::GetDriveTypeW(drive.root.c_str());
    EXPECT_NE(type, static_cast<UINT>(DRIVE_REMOVABLE));
    EXPECT_NE(type, static_cast<UINT>(DRIVE_REMOTE));
    EXPECT_NE(type, static_cast<UINT>(DRIVE_CDROM));
    EXPECT_EQ(drive.root.size(), 3u);
    EXPECT_EQ(drive.root.substr(1), L":\\");
}
