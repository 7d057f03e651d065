#include <gtest/gtest.h>

#include "package/EntryPath.h"

TEST(EntryPath, PlainRelativeNamesAreSafe) {
    const wchar_t* const safe[] = {L"setup.exe",
                                   L"data\\readme.txt",
                                   L"data/sub/file.bin",
                                   L"a..b",
                                   L".hidden",
                                   L"..a",
                                   L"COM0",
                                   L"LPT10.txt",
                                   L"console",
                                   L"a b\\c d.txt",
                                   L"cond\\x",
                                   L"a.b\\c",
                                   L" lead",
                                   L"x\\ y.txt",
                                   L"COM4x",
                                   L"#[]{}+=,;'!@$%^&()~`"};
    for (const wchar_t* path : safe)
        EXPECT_TRUE(package::IsSafeEntryPath(path)) << testing::PrintToString(path);
}

TEST(EntryPath, NamesThatLeaveTheFolderOrReachDevicesAreRefused) {
    const wchar_t* const unsafe[] = {
        L"",                       // nothing
        L"..\\evil.txt",           // up
        L"sub\\..\\..\\evil.txt",  // up from a subfolder
        L"../evil.txt",            // up with slashes
        L"sub\\..",                // up at the end
        L"\\evil.txt",             // the drive's root
        L"/abs/evil.txt",          // root with a slash
        L"C:\\evil.txt",           // drive letter
        L"C:evil.txt",             // drive-relative
        L"\\\\server\\share\\x",   // UNC
        L"\\\\?\\C:\\evil.txt",    // long-path prefix
        L"\\\\.\\PhysicalDrive0",  // device namespace
        L"a.txt:ads",              // alternate data stream
        L"a.txt::$DATA",           // the main stream by its stream name
        L"CON",                    // device
        L"sub\\nul.txt",           // device with an extension, in a subfolder
        L"Aux .log",               // device with a space before the dot
        L"con.d\\x",               // a device whatever follows the dot
        L"com1",                   // numbered device, lower case
        L"LPT9.dat",               // numbered device
        L"CONOUT$",                // console device
        L"COM\u00B9",              // numbered device with a superscript digit
        L"lpt\u00B3.txt",          // the same, lower case, with an extension
        L"CONIN$.txt",             // console device with an extension
        L"a\\\\b",                 // empty part
        L"...",                    // only dots: Windows makes it an empty name
        L"sub\\. .",               // dots and spaces
        L"a\x01"
        L"b",  // control character
    };
    for (const wchar_t* path : unsafe)
        EXPECT_FALSE(package::IsSafeEntryPath(path)) << testing::PrintToString(path);
}

TEST(EntryPath, NamesWindowsCannotCreateAsStoredAreRefused) {
    const wchar_t* const unsafe[] = {
        L"a.",           // a trailing dot, which Win32 drops when it opens the name
        L"sub.\\x.txt",  // a folder with a trailing dot
        L"a \\b",        // a folder with a trailing space
        L"b.txt ",       // a trailing space
        L".",            // this folder
        L"sub\\.\\x",    // this folder on the way
        L"a<b",          // characters Windows refuses in names
        L"a>b",         L"a\"b", L"a|b", L"sub\\a?b", L"*.txt",
    };
    for (const wchar_t* path : unsafe)
        EXPECT_FALSE(package::IsSafeEntryPath(path)) << testing::PrintToString(path);
}

TEST(EntryPath, TheFirstProblemIsNamed) {
    using package::EntryPathProblem;
    const struct {
        const wchar_t* path;
        EntryPathProblem problem;
    } cases[] = {
        {L"setup.exe", EntryPathProblem::None},
        {L"", EntryPathProblem::Empty},
        {L"/x", EntryPathProblem::Rooted},
        {L"a.:b", EntryPathProblem::Colon},
        {L"a?\\CON", EntryPathProblem::ForbiddenCharacter},
        {L"a//b", EntryPathProblem::EmptyPart},
        {L"..\\x", EntryPathProblem::DotStep},
        {L"sub \\x", EntryPathProblem::TrailingDotOrSpace},
        {L"a\\CONIN$\\b.", EntryPathProblem::DeviceName},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(package::FindEntryPathProblem(c.path), c.problem) << testing::PrintToString(c.path);
        EXPECT_EQ(package::IsSafeEntryPath(c.path), c.problem == EntryPathProblem::None);
        EXPECT_EQ(*package::DescribeEntryPathProblem(c.problem) == '\0', c.problem == EntryPathProblem::None);
    }
}
