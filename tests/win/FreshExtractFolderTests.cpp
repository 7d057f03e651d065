// The fresh extraction folder of a normal run, with a random source the
// tests control.
#include <windows.h>
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FreshExtractFolder.h"
#include "TestFileSystem.h"
#include "riviru/io/win/RemoveFolderTree.h"

namespace {

// Call k (from 0) fills the buffer with the byte k, so its name is "kvr"
// followed by 8 times the k-th character of the alphabet; calls counts the calls.
struct ScriptedRandom {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    int fixed = -1;  // >= 0: every call gives this byte

    sfx::RandomBytes Source() const {
        return [calls = calls, fixed = fixed](std::uint8_t* buffer, std::size_t size) {
            const int value = fixed >= 0 ? fixed : *calls;
            ++*calls;
            std::memset(buffer, value, size);
            return true;
        };
    }
};

bool RunsOnWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The held folder's path is the one the system gives for its handle, which
// may spell the parent's letters differently.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

class FreshExtractFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
        wchar_t name[MAX_PATH];
        ASSERT_NE(::GetTempFileNameW(temp, L"fef", 0, name), 0u);
        ::DeleteFileW(name);
        parent_ = std::wstring(name) + L"\\";
        ASSERT_TRUE(::CreateDirectoryW(parent_.c_str(), nullptr));
    }
    void TearDown() override { test::RemoveTree(parent_); }

    std::wstring parent_;
};

}  // namespace

// Names that exist in any form are passed over; what was there is untouched.
TEST_F(FreshExtractFolderTest, TakenNamesAreSkippedAndLeftAlone) {
    ASSERT_TRUE(::CreateDirectoryW((parent_ + L"kvraaaaaaaa").c_str(), nullptr));
    test::WriteAll(parent_ + L"kvraaaaaaaa\\planted.dll", "planted");
    test::WriteAll(parent_ + L"kvrbbbbbbbb", "a file");
    // A dangling link where the system lets us make one.
    // (Wine 8.0 reports success and makes nothing: a folder stands in then.)
    ::CreateSymbolicLinkW((parent_ + L"kvrcccccccc").c_str(), (parent_ + L"nowhere").c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY);
    WIN32_FIND_DATAW found{};
    const riviru::win::unique_find link(::FindFirstFileW((parent_ + L"kvrcccccccc").c_str(), &found));
    if (!link) {
        ASSERT_TRUE(::CreateDirectoryW((parent_ + L"kvrcccccccc").c_str(), nullptr));
    }

    ScriptedRandom random;
    HeldFolder held;
    ASSERT_EQ(CreateFreshExtractFolder(parent_, held, random.Source()), S_OK);
    const std::wstring folder = held.Path();
    EXPECT_TRUE(SamePath(folder, parent_ + L"kvrdddddddd\\")) << Narrow(folder);
    EXPECT_EQ(*random.calls, 4);
    test::Tree created;
    test::ReadTree(folder, L"", created);
    EXPECT_TRUE(created.files.empty() && created.folders.empty());
    EXPECT_EQ(test::ReadAll(parent_ + L"kvraaaaaaaa\\planted.dll"), "planted");
    EXPECT_EQ(test::ReadAll(parent_ + L"kvrbbbbbbbb"), "a file");
    EXPECT_FALSE(Exists(parent_ + L"nowhere"));
}

TEST_F(FreshExtractFolderTest, GivesUpAfterTheLastTry) {
    ASSERT_TRUE(::CreateDirectoryW((parent_ + L"kvraaaaaaaa").c_str(), nullptr));
    ScriptedRandom random;
    random.fixed = 0;
    HeldFolder folder;
    EXPECT_EQ(CreateFreshExtractFolder(parent_, folder, random.Source()),
              HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(*random.calls, kFreshFolderTries);
    EXPECT_FALSE(folder.IsHeld());
}

// A temporary folder that does not exist yet is made with its missing
// parents; the fresh folder inside it is still new.
TEST_F(FreshExtractFolderTest, MissingParentsAreCreated) {
    ScriptedRandom random;
    HeldFolder folder;
    ASSERT_EQ(CreateFreshExtractFolder(parent_ + L"missing\\temp\\", folder, random.Source()), S_OK);
    EXPECT_TRUE(SamePath(folder.Path(), parent_ + L"missing\\temp\\kvraaaaaaaa\\")) << Narrow(folder.Path());
    EXPECT_TRUE(folder.Remove());
    EXPECT_TRUE(Exists(parent_ + L"missing\\temp"));
}

TEST_F(FreshExtractFolderTest, OtherFailuresEndAtOnce) {
    HeldFolder folder;
    test::WriteAll(parent_ + L"a file", "not a folder");
    EXPECT_TRUE(FAILED(CreateFreshExtractFolder(parent_ + L"a file\\", folder, ScriptedRandom().Source())));
    EXPECT_FALSE(folder.IsHeld());
    ::DeleteFileW((parent_ + L"a file").c_str());

    const sfx::RandomBytes broken = [](std::uint8_t*, std::size_t) { return false; };
    EXPECT_EQ(CreateFreshExtractFolder(parent_, folder, broken), NTE_FAIL);
    test::Tree left;
    test::ReadTree(parent_, L"", left);
    EXPECT_TRUE(left.files.empty() && left.folders.empty());
}

TEST_F(FreshExtractFolderTest, SystemRandomNamesDiffer) {
    HeldFolder first, second;
    ASSERT_EQ(CreateFreshExtractFolder(parent_, first), S_OK);
    ASSERT_EQ(CreateFreshExtractFolder(parent_, second), S_OK);
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_EQ(first.Path().size(), parent_.size() + 12);
}

// While the folder is held, nobody (not even this process) can rename,
// replace or delete it; what lies inside can still be made, and removal
// takes everything, read-only files and nested folders included.
TEST_F(FreshExtractFolderTest, HeldFolderCannotBeRenamedOrDeleted) {
    HeldFolder held;
    ASSERT_EQ(CreateFreshExtractFolder(parent_, held), S_OK);
    std::wstring path = held.Path();
    path.pop_back();
    EXPECT_FALSE(::MoveFileExW(path.c_str(), (parent_ + L"away").c_str(), 0));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(::RemoveDirectoryW(path.c_str()));
    EXPECT_FALSE(Exists(parent_ + L"away"));
    // The working folder of a started program opens it with read and write
    // sharing only: the held handle must leave that possible.
    {
        const riviru::win::unique_file asWorkingFolder(
            ::CreateFileW(path.c_str(), FILE_TRAVERSE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        EXPECT_TRUE(asWorkingFolder) << ::GetLastError();
    }

    ASSERT_TRUE(::CreateDirectoryW((path + L"\\sub").c_str(), nullptr));
    test::WriteAll(path + L"\\sub\\locked.txt", "locked");
    ::SetFileAttributesW((path + L"\\sub\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    test::WriteAll(path + L"\\setup.exe", "setup");
    EXPECT_TRUE(held.Remove());
    EXPECT_FALSE(held.IsHeld());
    EXPECT_FALSE(Exists(path));
}

// A file that another handle holds without delete sharing stays, and so do
// the folders above it: the removal lists them, the held folder itself last.
TEST_F(FreshExtractFolderTest, RemovalListsWhatStaysTheHeldFolderLast) {
    HeldFolder held;
    ASSERT_EQ(CreateFreshExtractFolder(parent_, held), S_OK);
    const std::wstring path = held.Path();
    ASSERT_TRUE(::CreateDirectoryW((path + L"bin").c_str(), nullptr));
    test::WriteAll(path + L"bin\\lock", "in use");
    test::WriteAll(path + L"setup.exe", "setup");
    riviru::win::unique_file inUse(::CreateFileW((path + L"bin\\lock").c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(inUse);
    std::vector<riviru::FolderLeftover> left;
    EXPECT_FALSE(held.Remove(left));
    EXPECT_FALSE(held.IsHeld());
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].path, L"bin\\lock");
    EXPECT_EQ(left[0].error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(left[1].path, L"bin");
    EXPECT_EQ(left[2].path, L"");
    EXPECT_TRUE(left[2].isFolder);
    EXPECT_EQ(left[2].error, static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(Exists(path + L"setup.exe"));
    EXPECT_TRUE(Exists(path + L"bin\\lock"));
    inUse.reset();
    EXPECT_TRUE(riviru::RemoveFolderTree(
        path, riviru::FolderRemoveFlags::RemoveRoot | riviru::FolderRemoveFlags::Recurse));
}

namespace {

// The protected list's entries: full access for administrators, then for
// SYSTEM, then reading the list alone for OWNER RIGHTS. exact: as built, with
// inheritance to files and folders and no other rights (a folder's list as
// the system returns it may carry more).
void ExpectAdministratorsSystemAndOwnerRights(PACL dacl, bool exact) {
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 3);
    const struct {
        WELL_KNOWN_SID_TYPE sid;
        DWORD mask;
    } expected[] = {{WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
                    {WinLocalSystemSid, FILE_ALL_ACCESS},
                    {WinCreatorOwnerRightsSid, READ_CONTROL}};
    for (DWORD i = 0; i < 3; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &entry));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << i;
        if (exact) {
            EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) << i;
            EXPECT_EQ(allowed->Mask, expected[i].mask) << i;
        } else {
            EXPECT_EQ(allowed->Mask & expected[i].mask, expected[i].mask) << i;
        }
        auto* sid = const_cast<DWORD*>(&allowed->SidStart);
        EXPECT_TRUE(::IsWellKnownSid(sid, expected[i].sid)) << i;
    }
}

}  // namespace

// An elevated run's folder admits administrators and SYSTEM only, whatever
// the parent grants.
TEST_F(FreshExtractFolderTest, ElevatedFolderHasAProtectedAcl) {
    if (!IsProcessElevated()) GTEST_SKIP() << "the test process is not elevated";
    // Wine 8.0 answers with an ACL of its own making: it neither keeps nor
    // enforces the one given at creation.
    if (RunsOnWine()) GTEST_SKIP() << "Wine does not keep security descriptors";
    HeldFolder held;
    ASSERT_EQ(CreateFreshExtractFolder(parent_, held), S_OK);
    const std::wstring folder = held.Path();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    const riviru::win::unique_local owner(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0);
    ExpectAdministratorsSystemAndOwnerRights(dacl, false);
}

// What an elevated run would give its folder, read back without an elevated
// run (nor a system that keeps it): owned by the administrators, a protected
// DACL of exactly three entries inherited below: full access for
// administrators and for SYSTEM, and no more than reading the list for
// OWNER RIGHTS, so that whoever comes to own the folder or a file in it
// cannot rewrite its list.
TEST(ElevatedFolderSecurity, GrantsAdministratorsAndSystemOnly) {
    const riviru::win::unique_local descriptor = ElevatedFolderSecurity();
    ASSERT_TRUE(descriptor) << ::GetLastError();
    ASSERT_TRUE(::IsValidSecurityDescriptor(descriptor.get()));

    // Its text form gives the same descriptor back.
    wchar_t* text = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor.get(), SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
        nullptr))
        << ::GetLastError();
    const riviru::win::unique_local textOwner(text);
    EXPECT_STREQ(text, L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;RC;;;OW)");

    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
    EXPECT_NE(control & SE_DACL_PROTECTED, 0);
    EXPECT_NE(control & SE_DACL_PRESENT, 0);
    BOOL present = FALSE;
    BOOL defaulted = TRUE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_FALSE(defaulted);
    ExpectAdministratorsSystemAndOwnerRights(dacl, true);

    // The owner is set, not left to the creator's token; no group or system ACL.
    PSID owner = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted));
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(::IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
    EXPECT_FALSE(defaulted);
    PSID group = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorGroup(descriptor.get(), &group, &defaulted));
    EXPECT_EQ(group, nullptr);
    PACL sacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorSacl(descriptor.get(), &present, &sacl, &defaulted));
    EXPECT_FALSE(present);
}

// The temporary folder's volume keeps access lists, as an elevated run needs;
// the call answers for an open folder. A volume without them (FAT, exFAT)
// cannot be shown here: Wine reports every volume as NTFS with persistent
// access lists, and the kernel of the test machine mounts no FAT. Such a
// volume makes CreateFreshExtractFolder answer kVolumeKeepsNoAccessLists
// when elevated, and the run then uses SystemTemporaryFolder().
TEST_F(FreshExtractFolderTest, TheTemporaryFolderKeepsAccessListsAndTheSystemHasItsOwn) {
    const riviru::win::unique_file folder(::CreateFileW(
        parent_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(folder) << ::GetLastError();
    EXPECT_TRUE(VolumeKeepsAccessLists(folder.get()));
    EXPECT_FALSE(VolumeKeepsAccessLists(INVALID_HANDLE_VALUE));
    const std::wstring system = SystemTemporaryFolder();
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(system.back(), L'\\');
    EXPECT_NE(system.find(L"\\Temp\\"), std::wstring::npos) << system;
}
