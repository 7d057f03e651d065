// The application object's start-up steps on real files, and the message-box
// routing where it decides not to show a box (a shown box would wait for a
// user; the end-to-end tests answer those through the UI driver).
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App.h"
#include "ConfigCipher.h"
#include "TestFileSystem.h"
#include "sfx/ConfigBlock.h"

namespace {

// A package made of a stand-in stub, the enciphered configuration and a tiny archive.
std::filesystem::path WritePackage(const test::TempFolder& folder, const std::string& configUtf8) {
    // Every call writes to the same file name in the folder, so a loop that calls this replaces
    // the previous package each time.
    const auto path = std::filesystem::path(folder.path()) / L"package.exe";
    // Binary mode keeps the marker and block bytes exactly as built, with no newline translation
    // on Windows.
    std::ofstream out(path, std::ios::binary);
    out << "MZ stand-in stub bytes";
    // The layout is leading bytes, start marker, configuration block, end marker, then trailing
    // bytes; the damaged-package test shows that a start marker with no end marker is refused.
    const auto start = sfx::BuildStartMarker();
    const auto end = sfx::BuildEndMarker();
    // The UTF-8 text goes in as raw bytes, with no terminator added.
    const auto block =
        sfxpack::MakeConfigBlock(std::vector<std::uint8_t>(configUtf8.begin(), configUtf8.end()));
    out.write(reinterpret_cast<const char*>(start.data()), start.size());
    // ostream::write takes a signed std::streamsize, so the vector's size is cast.
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    out.write(reinterpret_cast<const char*>(end.data()), end.size());
    out << "7z\xBC\xAF\x27\x1C archive bytes";
    return path;
}

// Each test gets its own CApp and its own temporary folder.
class AppStartup : public ::testing::Test {
protected:
    // Each test starts from the culture set by an empty name; tests that build another CApp repeat
    // this call before using it.
    void SetUp() override { ASSERT_TRUE(app.SetCulture(L"")); }
    CApp app;
    test::TempFolder folder{L"sfxapp"};
};

}  // namespace

// Each pair sets a level and a box type that the level skips; DoMessageBox must then return 0
// without showing anything, even for error boxes under Silent.
TEST_F(AppStartup, MessageBoxesBelowTheirLevelAreAnsweredWithZero) {
    const struct {
        sfx::UiLevel level;
        UINT type;
    } skipped[] = {
        {sfx::UiLevel::Silent, MB_ICONERROR},
        {sfx::UiLevel::Silent, MB_ICONWARNING | MB_YESNO},
        {sfx::UiLevel::Qb, MB_ICONINFORMATION},
        {sfx::UiLevel::Qx, MB_ICONQUESTION | MB_YESNO},
        {sfx::UiLevel::Qm, MB_OK},
    };
    for (const auto& c : skipped) {
        // The level is changed on the same object for each case, so only the latest SetUiLevel
        // counts.
        app.SetUiLevel(c.level);
        EXPECT_EQ(app.DoMessageBox(L"not shown", c.type, 0), 0) << "type " << c.type;
    }
}

TEST_F(AppStartup, CommandLineSetsTheRunMembers) {
    // /l and /overwriteanswer each consume the next token as their value.
    EXPECT_TRUE(app.ApplyCommandLine({L"/qb", L"/l", L"de-DE", L"/overwriteanswer", L"NoToAll"}));
    EXPECT_EQ(app.GetUiLevel(), sfx::UiLevel::Qb);
    // /x consumes the next token as the extract directory, so "/q" becomes a path rather than a
    // quiet switch, and the earlier /qb does not survive into this second call.
    EXPECT_TRUE(app.ApplyCommandLine({L"/x", L"/q"}));
    EXPECT_TRUE(app.IsExtractOnly());
    EXPECT_EQ(app.GetExtractDir(), L"/q");
    EXPECT_EQ(app.GetUiLevel(), sfx::UiLevel::Normal);
}

// Silent keeps the failure from waiting on a box; both a missing file and a file without an end
// marker must set kBadPackage.
TEST_F(AppStartup, DamagedOrMissingPackagesEndWithTheBadPackageCode) {
    app.SetUiLevel(sfx::UiLevel::Silent);
    EXPECT_FALSE(app.ReadConfiguration((std::filesystem::path(folder.path()) / L"missing.exe").wstring()));
    EXPECT_EQ(app.GetExitCode(), sfx::exit_code::kBadPackage);

    const auto noEnd = std::filesystem::path(folder.path()) / L"noend.exe";
    {
        std::ofstream out(noEnd, std::ios::binary);
        const auto start = sfx::BuildStartMarker();
        out << "MZ";
        out.write(reinterpret_cast<const char*>(start.data()), start.size());
        out << std::string(64, 'x');
    }
    // A fresh CApp, so the exit code checked next can only come from this read.
    CApp second;
    ASSERT_TRUE(second.SetCulture(L""));
    second.SetUiLevel(sfx::UiLevel::Silent);
    EXPECT_FALSE(second.ReadConfiguration(noEnd.wstring()));
    EXPECT_EQ(second.GetExitCode(), sfx::exit_code::kBadPackage);
}

TEST_F(AppStartup, StartupValuesComeFromTheMainSection) {
    // "[Main]" and "productname" differ in case from the other tests' keys; the quotes around the
    // value are removed, and SfxProgressVisible=0 leads to the Qm level.
    const auto package = WritePackage(folder,
                                      "[Main]\r\nproductname = \"Studio \xC3\x9C\"\r\n"
                                      "ShowUnzipLanguageDlg=2\r\nSfxProgressVisible=0\r\n");
    ASSERT_TRUE(app.ReadConfiguration(package.wstring()));
    EXPECT_EQ(app.GetAppName(), L"Studio \u00DC");
    EXPECT_FALSE(app.ShowsLanguageDialog());
    EXPECT_EQ(app.GetUiLevel(), sfx::UiLevel::Qm);
    EXPECT_FALSE(app.IsExtractOnly());
}

// "yes" is not a number and counts as off; "2" turns extract-only on; "0" leaves it off.
TEST_F(AppStartup, ExtractOnlyFromTheConfigurationNeedsANonZeroNumber) {
    struct Case {
        const char* value;
        bool extractOnly;
    };
    for (const Case& c : {Case{"yes", false}, Case{"2", true}, Case{"0", false}}) {
        // A new CApp on each pass keeps one value's result from leaking into the next.
        CApp run;
        ASSERT_TRUE(run.SetCulture(L""));
        // Bare "\n" line endings are read as well as "\r\n".
        const auto package = WritePackage(folder, std::string("[main]\nExtractOnly=") + c.value + "\n");
        ASSERT_TRUE(run.ReadConfiguration(package.wstring()));
        EXPECT_EQ(run.IsExtractOnly(), c.extractOnly) << c.value;
        EXPECT_EQ(run.IsExtractOnlyFromConfig(), c.extractOnly) << c.value;
        // A progress window is kept in an extract-only run.
        EXPECT_EQ(run.GetUiLevel(), sfx::UiLevel::Normal);
    }
}

TEST_F(AppStartup, ANameFreeConfigurationLeavesTheApplicationNameEmpty) {
    // An empty configuration still reads; the name is empty and the language dialog defaults to
    // shown.
    const auto package = WritePackage(folder, "");
    ASSERT_TRUE(app.ReadConfiguration(package.wstring()));
    EXPECT_EQ(app.GetAppName(), L"");
    EXPECT_TRUE(app.ShowsLanguageDialog());
}

TEST_F(AppStartup, TheChosenLanguageSectionOverridesTextsAndProductName) {
    const auto package = WritePackage(folder,
                                      "[main]\nProductName=Product\n"
                                      "[LANG_de-DE]\nProductName=Produkt\nProgressTitle=%d %% entpackt\n"
                                      "ProgressText=Bitte warten\nStartSetup=Los geht's\n"
                                      "[LANG_en-US]\nProgressTitle=\n");
    // The order matters: the command line names the culture, the configuration supplies the LANG_
    // sections, and SelectCulture then applies the matching one.
    ASSERT_TRUE(app.ApplyCommandLine({L"/q", L"/l", L"de-DE"}));
    ASSERT_TRUE(app.ReadConfiguration(package.wstring()));
    ASSERT_TRUE(app.SelectCulture());
    EXPECT_TRUE(app.IsMultilingual());
    EXPECT_EQ(app.GetCulture(), L"de-DE");
    EXPECT_EQ(app.GetAppName(), L"Produkt");
    // Percent signs are stored as written, "%%" included.
    EXPECT_EQ(app.GetStrings().GetString(L"SfxProgressTitle"), L"%d %% entpackt");
    EXPECT_EQ(app.GetStrings().GetString(L"SfxProgressText"), L"Bitte warten");
    EXPECT_EQ(app.GetStrings().GetString(L"StartSetup"), L"Los geht's");

    // An empty value keeps the table's text; the product name stays.
    ASSERT_TRUE(app.SetCulture(L"en-US"));
    EXPECT_NE(app.GetStrings().GetString(L"SfxProgressTitle"), L"%d %% entpackt");
    EXPECT_EQ(app.GetAppName(), L"Produkt");
}

// With no LANG_ sections the Culture key in [main] wins over the /l value, and the package is not
// multilingual.
TEST_F(AppStartup, WithoutLanguageSectionsTheCultureKeyDecides) {
    const auto package = WritePackage(folder, "[main]\nCulture=de-DE\n");
    ASSERT_TRUE(app.ApplyCommandLine({L"/q", L"/l", L"en-US"}));
    ASSERT_TRUE(app.ReadConfiguration(package.wstring()));
    ASSERT_TRUE(app.SelectCulture());
    EXPECT_FALSE(app.IsMultilingual());
    EXPECT_EQ(app.GetCulture(), L"de-DE");
}
