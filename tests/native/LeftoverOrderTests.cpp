/*
 * Checks OrderForRemovalAtRestart, which takes the leftovers a removal walk reports, each a path
 * with a folder flag, and returns the order for deleting them at restart. Files come first, in the
 * walked order whatever their depth, then folders with the deepest first. Paths keeps only the
 * paths, so a whole order compares in one assertion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sfx/LeftoverOrder.h"

namespace {

std::vector<std::wstring> Paths(const std::vector<sfx::Leftover>& left) {
    std::vector<std::wstring> paths;
    for (const sfx::Leftover& entry : left) paths.push_back(entry.path);
    return paths;
}

// The removal lists what stays as it walks: each folder after what stays
// inside it, the extraction folder last.
TEST(LeftoverOrder, FilesFirstThenFoldersDeepestFirstTheExtractionFolderLast) {
    const std::vector<sfx::Leftover> walked = {
        {L"C:\\T\\kvr1\\a\\b\\held.dll", false},
        {L"C:\\T\\kvr1\\a\\b", true},
        {L"C:\\T\\kvr1\\a\\c.txt", false},
        {L"C:\\T\\kvr1\\a", true},
        {L"C:\\T\\kvr1\\x\\y\\z", true},
        {L"C:\\T\\kvr1\\x\\y", true},
        {L"C:\\T\\kvr1\\x", true},
        {L"C:\\T\\kvr1\\lock", false},
        {L"C:\\T\\kvr1", true},
    };
    // Folders "a\b" and "x\y" share a depth and keep their walked order, and "kvr1" comes last as
    // the shallowest folder.
    EXPECT_EQ(Paths(sfx::OrderForRemovalAtRestart(walked)),
              (std::vector<std::wstring>{L"C:\\T\\kvr1\\a\\b\\held.dll", L"C:\\T\\kvr1\\a\\c.txt",
                                         L"C:\\T\\kvr1\\lock", L"C:\\T\\kvr1\\x\\y\\z", L"C:\\T\\kvr1\\a\\b",
                                         L"C:\\T\\kvr1\\x\\y", L"C:\\T\\kvr1\\a", L"C:\\T\\kvr1\\x",
                                         L"C:\\T\\kvr1"}));
}

TEST(LeftoverOrder, KeepsTheGivenOrderWhereDepthAndKindAgree) {
    const std::vector<sfx::Leftover> walked = {
        {L"C:\\F\\b", true}, {L"C:\\F\\z.txt", false}, {L"C:\\F\\a", true}, {L"C:\\F\\sub\\m.txt", false}};
    EXPECT_EQ(Paths(sfx::OrderForRemovalAtRestart(walked)),
              (std::vector<std::wstring>{L"C:\\F\\z.txt", L"C:\\F\\sub\\m.txt", L"C:\\F\\b", L"C:\\F\\a"}));
    EXPECT_TRUE(sfx::OrderForRemovalAtRestart({}).empty());
}

}  // namespace
