// Joining Windows paths as text, the trailing backslash of a folder, and a
// file name's extension.
#include <gtest/gtest.h>

#include <string>

#include "riviru/io/PathText.h"

namespace {

// A backslash is appended unless the last character is already a separator. Only that last
// character is looked at, so a doubled backslash stays, and a forward slash counts only when
// slashEnds is true. An empty path becomes a lone backslash.
TEST(PathText, TrailingBackslashIsAddedOnce) {
    struct Case {
        std::wstring path;
        bool slashEnds;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"", false, L"\\"},
        {L"", true, L"\\"},
        {L"C:\\Temp", false, L"C:\\Temp\\"},
        {L"C:\\Temp\\", false, L"C:\\Temp\\"},
        {L"C:\\Temp\\\\", false, L"C:\\Temp\\\\"},
        {L"C:/Temp/", false, L"C:/Temp/\\"},
        {L"C:/Temp/", true, L"C:/Temp/"},
        {L"C:/Temp", true, L"C:/Temp\\"},
        {L"\\\\server\\share", false, L"\\\\server\\share\\"},
    };
    for (const Case& c : cases) {
        std::wstring path = c.path;
        riviru::EnsureTrailingBackslash(path, c.slashEnds);
        EXPECT_EQ(path, c.expected);
    }
    EXPECT_FALSE(riviru::EndsWithSeparator(L""));
    EXPECT_TRUE(riviru::EndsWithSeparator(L"a\\"));
    EXPECT_FALSE(riviru::EndsWithSeparator(L"a/"));
    // slashEnds defaults to false, as the one-argument calls show.
    EXPECT_TRUE(riviru::EndsWithSeparator(L"a/", true));
}

// JoinPath places the separator by the same rule and then appends the name unchanged. An empty
// folder gives a leading backslash, and a name that starts with one gives two.
TEST(PathText, JoinPutsOneBackslashBetween) {
    struct Case {
        std::wstring folder;
        std::wstring name;
        bool slashEnds;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"", L"setup.exe", false, L"\\setup.exe"},
        {L"C:\\x", L"setup.exe", false, L"C:\\x\\setup.exe"},
        {L"C:\\x\\", L"setup.exe", false, L"C:\\x\\setup.exe"},
        {L"C:\\x", L"", false, L"C:\\x\\"},
        {L"C:/x/", L"a\\b", false, L"C:/x/\\a\\b"},
        {L"C:/x/", L"a\\b", true, L"C:/x/a\\b"},
        {L"C:\\x", L"\\a", false, L"C:\\x\\\\a"},  // the name is taken as it is
    };
    for (const Case& c : cases) EXPECT_EQ(riviru::JoinPath(c.folder, c.name, c.slashEnds), c.expected);
}

// The extension starts at the last dot of the final name, and a slash of either kind after that
// dot means there is none. A trailing dot gives ".", and a name whose only dot is its first
// character is all extension.
TEST(PathText, ExtensionIsTheFileNamesFromItsLastDot) {
    struct Case {
        std::wstring path;
        std::wstring extension;
    };
    const Case cases[] = {
        {L"setup.exe", L".exe"},
        {L"C:\\x\\Setup.Product.MSI", L".MSI"},
        {L"C:\\x.y\\setup", L""},  // a dot in a folder's name is no extension
        {L"C:/x.y/setup", L""},
        {L"C:\\x\\setup.", L"."},
        {L".profile", L".profile"},
        {L"C:\\x\\", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(riviru::FileExtension(c.path), c.extension) << c.path;

    // HasExtension compares only the final name's last extension and folds case for ASCII letters
    // only, so U+0130 does not match i.
    EXPECT_TRUE(riviru::HasExtension(L"C:\\x\\SETUP.Exe", L".exe"));
    EXPECT_TRUE(riviru::HasExtension(L"product.ms_", L".MS_"));
    EXPECT_FALSE(riviru::HasExtension(L"setup.exe.txt", L".exe"));
    EXPECT_FALSE(riviru::HasExtension(L"setup.exe2", L".exe"));
    EXPECT_FALSE(riviru::HasExtension(L"C:\\x.exe\\setup", L".exe"));
    EXPECT_FALSE(riviru::HasExtension(L"setup.ms\u0130", L".msi"));  // only ASCII letters fold
}

}  // namespace
