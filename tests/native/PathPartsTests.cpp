// Paths taken apart for a walk by handles: the root and the parts below it,
// and the parts of a path below a folder; anything a walk should not resolve
// itself is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riviru/io/PathParts.h"

namespace {

using Parts = std::vector<std::wstring>;

TEST(SplitAbsolutePathTest, TakesRootedPathsApart) {
    const struct {
        std::wstring path;
        std::wstring root;
        Parts parts;
    } cases[] = {
        {L"C:\\Logs\\setup.log", L"C:\\", {L"Logs", L"setup.log"}},
        {L"z:/tmp/a b/x.log", L"z:\\", {L"tmp", L"a b", L"x.log"}},
        {L"C:\\setup.log", L"C:\\", {L"setup.log"}},
        {L"\\\\server\\share\\logs\\s.log", L"\\\\server\\share\\", {L"logs", L"s.log"}},
        {L"\\\\?\\D:\\deep\\s.log", L"D:\\", {L"deep", L"s.log"}},
        {L"\\\\?\\UNC\\srv\\sh\\s.log", L"\\\\srv\\sh\\", {L"s.log"}},
        {L"C:\\a..b\\.hidden", L"C:\\", {L"a..b", L".hidden"}},
    };
    for (const auto& c : cases) {
        riviru::RootedPath split;
        ASSERT_TRUE(riviru::SplitAbsolutePath(c.path, split)) << c.path.size();
        EXPECT_EQ(split.root, c.root);
        EXPECT_EQ(split.parts, c.parts);
    }
}

TEST(SplitAbsolutePathTest, RefusesWhatAWalkWouldHaveToResolve) {
    const std::wstring refused[] = {
        L"",                                  // a path that expanded to nothing
        L"setup.log",                         // relative: the current folder
        L"Acme-Setup.log",                    // a placeholder that expanded to nothing
        L"[TempFolder]Acme-Setup.log",        // one left in place
        L"\\Logs\\setup.log",                 // the current drive's root
        L"C:setup.log",                       // the drive's current folder
        L"C:\\",                              // the root itself
        L"C:\\Logs\\",                        // a trailing separator: no file name
        L"C:\\Logs\\\\setup.log",             // an empty part
        L"C:\\Logs\\..\\Windows\\win.ini",    // ..
        L"C:\\.\\setup.log",                  // .
        L"\\\\.\\C:\\setup.log",              // a device path
        L"\\\\?\\GLOBALROOT\\Device\\x.log",  // no drive after the prefix
        L"\\\\server",                        // no share
        L"\\\\server\\share",                 // no part below the share
        L"\\\\server\\share\\",
    };
    for (const std::wstring& path : refused) {
        riviru::RootedPath split;
        EXPECT_FALSE(riviru::SplitAbsolutePath(path, split)) << std::string(path.begin(), path.end());
        EXPECT_TRUE(split.root.empty());
        EXPECT_TRUE(split.parts.empty());
    }
}

TEST(PartsBelowTest, GivesThePartsBelowTheFolderOnly) {
    const std::wstring folder = L"C:\\Temp\\kvrabc12345\\";
    const struct {
        std::wstring folder;
        std::wstring path;
        bool below;
        Parts parts;
    } cases[] = {
        {folder, folder + L"setup.exe", true, {L"setup.exe"}},
        {folder, folder + L"product\\setup.exe", true, {L"product", L"setup.exe"}},
        {L"C:\\Temp\\kvrabc12345", L"c:\\TEMP\\KVRABC12345\\Setup.exe", true, {L"Setup.exe"}},
        {folder, L"C:\\Temp\\kvrabc123456\\setup.exe", false, {}},  // a sibling with a longer name
        {folder, folder, false, {}},
        {folder, folder + L"..\\other\\setup.exe", false, {}},
        {folder, folder + L"product\\\\setup.exe", false, {}},
        {folder, L"D:\\setup.exe", false, {}},
        {L"", L"C:\\setup.exe", false, {}},
    };
    for (const auto& c : cases) {
        Parts parts;
        EXPECT_EQ(riviru::PartsBelow(c.folder, c.path, parts), c.below) << c.path.size();
        EXPECT_EQ(parts, c.below ? c.parts : Parts{});
    }
}

}  // namespace
