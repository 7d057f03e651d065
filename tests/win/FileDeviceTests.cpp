// The file device over real files under Wine: the failure table, reads and
// seeks, share modes, copies sharing one file, and the input stream.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <system_error>

#include <boost/exception/errinfo_api_function.hpp>
#include <boost/exception/get_error_info.hpp>

#include "riviru/errors/ErrorInfo.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/io/win/SystemFile.h"

namespace {

using riviru::FileDeviceBase;
using riviru::FileDeviceIn;
using riviru::FileException;
using riviru::FileOp;
using riviru::FileOpenMode;
using riviru::FileShareMode;

// The seek and copy tests rely on offsets into these 19 bytes: "file" starts at offset 7,
// "device!" at 12 (19 - 7), and 5-byte reads split it into "Hello", ", fil" and "e dev".
const std::string kContent = "Hello, file device!";  // 19 bytes

// Each test runs in a fresh directory of its own under the system temp folder, created in SetUp
// and emptied and removed in TearDown.
class FileDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
        // The process id and tick count keep parallel or repeated runs from sharing a directory;
        // the trailing backslash lets Path simply append a file name.
        folder_ = std::wstring(temp) + L"sfx-filedevice-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount()) + L"\\";
        // CreateDirectoryW fails if the name already exists, and the ASSERT then stops the test
        // before any file is made.
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr)) << GetLastError();
    }

    void TearDown() override {
        WIN32_FIND_DATAW data;
        // Only the files directly in the folder are deleted, with no recursion, so
        // RemoveDirectoryW succeeds only if no test left a subdirectory or a file it could not
        // delete.
        const HANDLE find = FindFirstFileW((folder_ + L"*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                // FindFirstFileW also reports the "." and ".." entries, which are not files to
                // delete.
                if (name != L"." && name != L"..") DeleteFileW((folder_ + name).c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        RemoveDirectoryW(folder_.c_str());
    }

    std::wstring Path(const std::wstring& name) const { return folder_ + name; }

    // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
    // void; on failure the path is still returned and the test goes on to fail later.
    std::wstring MakeFile(const std::wstring& name, const std::string& content = kContent) const {
        const std::wstring path = Path(name);
        // CREATE_ALWAYS overwrites a file already there, so every call starts from exactly the
        // given content.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
        // The writer's handle is closed before returning, so the sharing and exclusive-open tests
        // see only the handles they open themselves.
        CloseHandle(file);
        return path;
    }

    static bool Exists(const std::wstring& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // Returns -1 when the attributes cannot be read, such as for a missing file, so it is never
    // mistaken for an empty file's 0.
    static std::int64_t SizeOf(const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
        return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    // The 7-byte buffer forces several reads: the 19-byte content comes back as 7, 7 and 5 bytes,
    // and the fourth read returns 0 and ends the loop.
    static std::string ReadAll(FileDeviceIn<char>& device) {
        std::string all;
        char buffer[7];
        for (std::int64_t got; (got = device.read(buffer, sizeof buffer)) > 0;) {
            all.append(buffer, static_cast<std::size_t>(got));
        }
        return all;
    }

    std::wstring folder_;
};

// Runs f expecting a FileException; returns it.
template <class F>
FileException Failure(F f) {
    // An exception of any other type is not caught here and passes on to gtest, which reports it
    // as an error.
    try {
        f();
    } catch (const FileException& e) {
        return e;
    }
    // With nothing thrown, the failure is recorded without aborting, and a placeholder exception
    // is returned so the caller's checks can still run.
    ADD_FAILURE() << "no FileException";
    return FileException("none", std::error_code());
}

// A failed open must carry the system code, the path, the operation, both modes and the API name,
// and leave the device closed.
TEST_F(FileDeviceTest, MissingFileFailsWithCodeTwoAndThePath) {
    const std::wstring path = Path(L"missing.txt");
    FileDeviceIn<char> device;
    const FileException error = Failure([&] { device.open(path, FileOpenMode::In, FileShareMode::Read); });
    EXPECT_EQ(error.code(), std::error_code(ERROR_FILE_NOT_FOUND, std::system_category()));
    // rfind with a start position of 0 can only match at the front, so comparing its result with 0
    // is a starts-with test.
    EXPECT_EQ(std::string(error.what()).rfind("Could not open file: ", 0), 0u) << error.what();
    ASSERT_NE(boost::get_error_info<riviru::tag_errinfo_path>(error), nullptr);
    EXPECT_EQ(boost::get_error_info<riviru::tag_errinfo_path>(error)->native(), path);
    EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_file_op>(error), FileOp::Open);
    EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_openmode>(error), FileOpenMode::In);
    EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_sharemode>(error), FileShareMode::Read);
    EXPECT_STREQ(*boost::get_error_info<boost::errinfo_api_function>(error), "CreateFile");
    EXPECT_FALSE(device.is_open());
}

TEST_F(FileDeviceTest, MissingFileDetailsNameCodeAndPath) {
    const std::wstring path = Path(L"missing.txt");
    try {
        FileDeviceIn<char> device;
        device.open(path, FileOpenMode::In, FileShareMode::Read);
        FAIL() << "opened a missing file";
    } catch (...) {
        // ExceptionDetails is called with no arguments inside the catch block, so the test relies
        // on it describing the exception being handled.
        const std::wstring details = riviru::ExceptionDetails();
        EXPECT_EQ(details.rfind(L"Could not open file.\n\nError details:\n", 0), 0u) << details;
        // The text must end with the system category and code in parentheses and then the path in
        // quotes, with nothing after the closing quote.
        const std::wstring tail = L" (system:2)\n\nPath:\n'" + path + L"'";
        ASSERT_GE(details.size(), tail.size());
        EXPECT_EQ(details.substr(details.size() - tail.size()), tail) << details;
    }
}

// Truncating without write access is rejected by the device itself, before CreateFile runs.
TEST_F(FileDeviceTest, ReadOnlyTruncationFailsBeforeTouchingTheFile) {
    const std::wstring missing = Path(L"never-created.txt");
    FileDeviceBase<char> device;
    FileException error =
        Failure([&] { device.open(missing, FileOpenMode::In | FileOpenMode::Trunc, FileShareMode::Read); });
    EXPECT_EQ(error.code(), std::make_error_code(std::errc::invalid_argument));
    EXPECT_EQ(std::string(error.what()).rfind("Cannot truncate file that was opened in read-only mode: ", 0),
              0u);
    EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_file_op>(error), FileOp::Open);
    // No API name is attached, which shows the rejection came before any system call.
    EXPECT_EQ(boost::get_error_info<boost::errinfo_api_function>(error), nullptr);
    // The file is not created, so the check runs before the system could open or create anything.
    EXPECT_FALSE(Exists(missing));

    const std::wstring existing = MakeFile(L"kept.txt");
    // Trunc alone, on a base device that adds no In, is refused too, and the existing file keeps
    // all 19 bytes.
    error = Failure([&] { device.open(existing, FileOpenMode::Trunc, FileShareMode::Read); });
    EXPECT_EQ(error.code().value(), 22);
    EXPECT_EQ(SizeOf(existing), static_cast<std::int64_t>(kContent.size()));
    EXPECT_FALSE(device.is_open());
}

// Ate and App are each refused on a reading device without Out, and neither leaves a file behind.
TEST_F(FileDeviceTest, ReadOnlyAppendFailsBeforeTouchingTheFile) {
    const std::wstring missing = Path(L"never-created.txt");
    FileDeviceIn<char> device;
    for (const FileOpenMode mode : {FileOpenMode::Ate, FileOpenMode::App}) {
        const FileException error = Failure([&] { device.open(missing, mode, FileShareMode::Read); });
        EXPECT_EQ(
            std::string(error.what()).rfind("Cannot append to file that was opened in read-only mode: ", 0),
            0u);
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::invalid_argument));
        // FileDeviceIn added In to the mode.
        EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_openmode>(error), mode | FileOpenMode::In);
    }
    EXPECT_FALSE(Exists(missing));
}

// A successful open keeps the path, mode and share mode in the shared file record that file()
// returns.
TEST_F(FileDeviceTest, ReadsARealFileToTheEnd) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> device;
    device.open(path, FileOpenMode::In, FileShareMode::Read);
    ASSERT_TRUE(device.is_open());
    EXPECT_EQ(device.file()->path.native(), path);
    EXPECT_EQ(device.file()->mode, FileOpenMode::In);
    EXPECT_EQ(device.file()->share, FileShareMode::Read);
    char buffer[64];
    // A buffer larger than the file yields just the 19 bytes there are; the next read, at the end,
    // returns 0, as does a read of zero bytes.
    EXPECT_EQ(device.read(buffer, sizeof buffer), static_cast<std::int64_t>(kContent.size()));
    EXPECT_EQ(std::string(buffer, kContent.size()), kContent);
    EXPECT_EQ(device.read(buffer, sizeof buffer), 0);
    EXPECT_EQ(device.read(buffer, 0), 0);
}

// The name holds characters outside ASCII, so opening and reading it checks that the wide path
// reaches the system intact.
TEST_F(FileDeviceTest, FileNamesBeyondAscii) {
    const std::wstring path = MakeFile(L"Pr\u00FCfung-\u65E5\u672C.txt");
    FileDeviceIn<char> device;
    device.open(path, FileOpenMode::In, FileShareMode::Read);
    EXPECT_EQ(ReadAll(device), kContent);
}

TEST_F(FileDeviceTest, SeeksFromEveryOrigin) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> device;
    device.open(path, FileOpenMode::In, FileShareMode::Read);
    char buffer[4];
    // Trace: beg 7 reads "file" and leaves the position at 11; cur -2 gives 9; end -7 gives 19 - 7
    // = 12, where the next 4 bytes are "devi".
    EXPECT_EQ(device.seek(7, std::ios_base::beg), std::streampos(7));
    ASSERT_EQ(device.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "file");
    EXPECT_EQ(device.seek(0, std::ios_base::cur), std::streampos(11));
    EXPECT_EQ(device.seek(-2, std::ios_base::cur), std::streampos(9));
    EXPECT_EQ(device.seek(-7, std::ios_base::end), std::streampos(12));
    ASSERT_EQ(device.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "devi");
    // Beyond the end is allowed; reading there gives nothing.
    EXPECT_EQ(device.seek(100, std::ios_base::beg), std::streampos(100));
    EXPECT_EQ(device.read(buffer, 4), 0);

    // A seek to before the start is left to SetFilePointerEx, which refuses it, and the error
    // carries the path of the open file.
    const FileException error = Failure([&] { device.seek(-1, std::ios_base::beg); });
    EXPECT_EQ(error.code(), std::error_code(ERROR_NEGATIVE_SEEK, std::system_category()));
    EXPECT_EQ(std::string(error.what()).rfind("Could not seek in file: ", 0), 0u);
    EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_file_op>(error), FileOp::Seek);
    EXPECT_STREQ(*boost::get_error_info<boost::errinfo_api_function>(error), "SetFilePointerEx");
    EXPECT_EQ(boost::get_error_info<riviru::tag_errinfo_path>(error)->native(), path);
}

// Every count that does not fit a DWORD, from exactly 4 GiB up to INT64_MAX and also -1, is
// refused by the device with invalid_argument before ReadFile is called.
TEST_F(FileDeviceTest, CountOfFourGiBFails) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> device;
    device.open(path, FileOpenMode::In, FileShareMode::Read);
    char buffer[64];
    for (const std::int64_t count : {std::int64_t{0x100000000}, std::int64_t{-1}, INT64_MAX}) {
        const FileException error = Failure([&] { device.read(buffer, count); });
        EXPECT_EQ(std::string(error.what()).rfind("cannot read more than 4 GiB at once: ", 0), 0u) << count;
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::invalid_argument));
        EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_file_op>(error), FileOp::Read);
        ASSERT_NE(boost::get_error_info<riviru::tag_errinfo_handle>(error), nullptr);
        // The handle is recorded as an unsigned integer, so it is compared with the open file's
        // handle after the same cast.
        EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_handle>(error),
                  reinterpret_cast<std::uintptr_t>(device.file()->handle));
        EXPECT_EQ(boost::get_error_info<boost::errinfo_api_function>(error), nullptr);
    }
    // The position did not move.
    EXPECT_EQ(device.seek(0, std::ios_base::cur), std::streampos(0));
}

// 0xFFFFFFFF is the largest count that fits a DWORD, so the device must pass it on rather than
// apply its own 4 GiB limit.
TEST_F(FileDeviceTest, CountOneByteBelowFourGiBGoesToTheSystem) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> device;
    device.open(path, FileOpenMode::In, FileShareMode::Read);
    char buffer[64];
    // The system may refuse a buffer that is not that large; the device must not.
    try {
        // The buffer has only 64 bytes, so the system may fail the call; either outcome passes, as
        // long as a failure comes from ReadFile and not from the device's own checks.
        EXPECT_EQ(device.read(buffer, 0xFFFFFFFF), static_cast<std::int64_t>(kContent.size()));
    } catch (const FileException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Could not read file: ", 0), 0u) << e.what();
        EXPECT_EQ(e.code().category(), std::system_category());
        EXPECT_STREQ(*boost::get_error_info<boost::errinfo_api_function>(e), "ReadFile");
    }
}

TEST_F(FileDeviceTest, WriteOnlyFileCannotBeRead) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceBase<char> base;
    base.open(path, FileOpenMode::Out, FileShareMode::Read);
    // A reading device that shares the write-only file.
    struct Reader : FileDeviceIn<char> {
        // Naming FileDeviceBase<char> in this initializer compiles only if it is a virtual base of
        // FileDeviceIn<char>; copying it makes the reader share the base's record.
        explicit Reader(const FileDeviceBase<char>& other) : FileDeviceBase<char>(other) {}
    } reader(base);
    char buffer[4];
    const FileException error = Failure([&] { reader.read(buffer, 4); });
    EXPECT_EQ(
        std::string(error.what()).rfind("cannot read from file that was opened in write-only mode: ", 0), 0u);
    EXPECT_EQ(error.code().value(), 22);
    // The recorded mode stays Out, because the copy did not go through FileDeviceIn's open, which
    // adds In; the read check uses that mode.
    EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_openmode>(error), FileOpenMode::Out);
    EXPECT_NE(boost::get_error_info<riviru::tag_errinfo_handle>(error), nullptr);
}

// Out without Trunc creates a missing file empty and leaves an existing one at full size; only
// with Trunc added is an existing file emptied.
TEST_F(FileDeviceTest, OutWithoutTruncCreatesOrKeeps) {
    const std::wstring created = Path(L"created.txt");
    FileDeviceBase<char> device;
    device.open(created, FileOpenMode::Out, FileShareMode::None);
    EXPECT_TRUE(device.is_open());
    EXPECT_TRUE(device.flush());
    device.close();
    EXPECT_EQ(SizeOf(created), 0);

    const std::wstring existing = MakeFile(L"existing.txt");
    device.open(existing, FileOpenMode::Out, FileShareMode::None);
    device.close();
    EXPECT_EQ(SizeOf(existing), static_cast<std::int64_t>(kContent.size()));

    device.open(existing, FileOpenMode::Out | FileOpenMode::Trunc, FileShareMode::None);
    device.close();
    EXPECT_EQ(SizeOf(existing), 0);
}

TEST_F(FileDeviceTest, AteStartsAtTheEnd) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> device;
    device.open(path, FileOpenMode::Out | FileOpenMode::Ate, FileShareMode::Read);
    // FileDeviceIn adds In even when Out is given, so the record holds all three flags.
    EXPECT_EQ(device.file()->mode, FileOpenMode::In | FileOpenMode::Out | FileOpenMode::Ate);
    // Ate places the position at the end, 19, so the first read finds nothing.
    EXPECT_EQ(device.seek(0, std::ios_base::cur),
              std::streampos(static_cast<std::streamoff>(kContent.size())));
    char buffer[4];
    EXPECT_EQ(device.read(buffer, 4), 0);
}

TEST_F(FileDeviceTest, ReadSharingRefusesWriters) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> device;
    device.open(path, FileOpenMode::In, FileShareMode::Read);
    // The device's share mode allows only reading, so a second handle asking for write access must
    // fail with a sharing violation.
    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    // Readers are welcome.
    FileDeviceIn<char> second;
    // A second reader works: it asks only for read access, which the first share mode allows, and
    // its own share mode allows the first reader's access.
    second.open(path, FileOpenMode::In, FileShareMode::Read);
    EXPECT_EQ(ReadAll(second), kContent);
}

TEST_F(FileDeviceTest, WriteSharingAdmitsWriters) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> device;
    // Adding Write to the share mode lets another handle open the file for writing while the
    // device has it open.
    device.open(path, FileOpenMode::In, FileShareMode::Read | FileShareMode::Write);
    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

TEST_F(FileDeviceTest, DeleteSharingAdmitsDeletion) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> device;
    device.open(path, FileOpenMode::In, FileShareMode::Read);
    // Without Delete in the share mode, the open handle blocks deletion.
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    // Reopening the same device must release the first handle; if it stayed open without delete
    // sharing, the deletion below would still fail.
    device.open(path, FileOpenMode::In, FileShareMode::Read | FileShareMode::Delete);
    EXPECT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
}

TEST_F(FileDeviceTest, ShareBitsAboveTheThreeAreIgnored) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> device;
    // 0xF8 sets only bits above the lowest three, and 1u keeps a low bit set; the open must still
    // succeed and read the whole file.
    device.open(path, FileOpenMode::In, static_cast<FileShareMode>(0xF8u | 1u));
    EXPECT_EQ(ReadAll(device), kContent);
}

TEST_F(FileDeviceTest, OpenedFileRefusesTheDeviceWhenSharingForbidsIt) {
    const std::wstring path = MakeFile(L"content.txt");
    // Share mode 0 here means no other handle may open the file at all, so the device's open gets
    // a sharing violation from the system.
    const HANDLE exclusive =
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    FileDeviceIn<char> device;
    const FileException error = Failure([&] { device.open(path, FileOpenMode::In, FileShareMode::Read); });
    EXPECT_EQ(error.code(), std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
    CloseHandle(exclusive);
}

TEST_F(FileDeviceTest, CopiesShareHandleAndPosition) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> first;
    first.open(path, FileOpenMode::In, FileShareMode::Read);
    // A copy refers to the same file record, and so to the same handle and file position.
    FileDeviceIn<char> second = first;
    EXPECT_EQ(first.file(), second.file());
    char buffer[5];
    ASSERT_EQ(first.read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "Hello");
    // The second copy goes on from offset 5, where the first copy's read stopped.
    ASSERT_EQ(second.read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), ", fil");

    const auto record = first.file();
    // Closing one copy detaches only that copy; the other keeps the record and reads on from
    // offset 10.
    first.close();
    EXPECT_FALSE(first.is_open());
    ASSERT_TRUE(second.is_open());
    EXPECT_EQ(second.file(), record);
    ASSERT_EQ(second.read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "e dev");
}

// The handle is closed only when the last device sharing it lets it go.
TEST_F(FileDeviceTest, LastCopyClosesTheHandle) {
    const std::wstring path = MakeFile(L"content.txt");
    {
        FileDeviceIn<char> first;
        first.open(path, FileOpenMode::In, FileShareMode::Read);
        FileDeviceIn<char> second = first;
        first.close();
        // Still open: no exclusive access yet.
        const HANDLE exclusive = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
        // After first.close(), second still holds the handle, so an exclusive open fails until the
        // inner scope ends and second is destroyed.
        EXPECT_EQ(exclusive, INVALID_HANDLE_VALUE);
        if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
    }
    const HANDLE exclusive =
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << GetLastError();
    if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
}

TEST_F(FileDeviceTest, FailedOpenLeavesTheDeviceClosed) {
    const std::wstring path = MakeFile(L"content.txt");
    FileDeviceIn<char> device;
    device.open(path, FileOpenMode::In, FileShareMode::Read);
    // A failed reopen does not keep the earlier file open; the device ends up with no file.
    EXPECT_THROW(device.open(Path(L"missing.txt"), FileOpenMode::In, FileShareMode::Read), FileException);
    EXPECT_FALSE(device.is_open());
}

// A closed device still passes INVALID_HANDLE_VALUE to the system, so the errors are the system's
// own and record that handle value.
TEST_F(FileDeviceTest, ClosedDevicePassesTheInvalidHandleToTheSystem) {
    FileDeviceIn<char> device;
    FileException error = Failure([&] { device.seek(0, std::ios_base::beg); });
    EXPECT_EQ(error.code(), std::error_code(ERROR_INVALID_HANDLE, std::system_category()));
    EXPECT_EQ(std::string(error.what()).rfind("Could not seek in file: ", 0), 0u);
    EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_handle>(error),
              reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));

    error = Failure([&] { device.flush(); });
    EXPECT_EQ(std::string(error.what()).rfind("Could not flush file: ", 0), 0u);
    EXPECT_EQ(*boost::get_error_info<riviru::tag_errinfo_file_op>(error), FileOp::Flush);
    EXPECT_STREQ(*boost::get_error_info<boost::errinfo_api_function>(error), "FlushFileBuffers");
    EXPECT_EQ(error.code().category(), std::system_category());

    // No file means no read access.
    char buffer[4];
    // With no file record there is no In mode, so read fails with the write-only message instead
    // of reaching the system.
    error = Failure([&] { device.read(buffer, 4); });
    EXPECT_EQ(
        std::string(error.what()).rfind("cannot read from file that was opened in write-only mode: ", 0), 0u);
}

TEST_F(FileDeviceTest, StreamReadsTheFile) {
    const std::wstring path = MakeFile(L"content.txt");
    // The stream opens the file in its constructor; with no modes given, the record shows In and a
    // Read share mode.
    riviru::FileInStream stream(path);
    ASSERT_TRUE(stream.is_open());
    // istreambuf_iterator pulls characters straight from the stream buffer until the device
    // reports the end.
    const std::string all{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    EXPECT_EQ(all, kContent);
    stream.clear();
    stream.seekg(7);
    std::string word;
    stream >> word;
    EXPECT_EQ(word, "file");
    // -7 from the end is offset 12, so the extraction gets "device!" and stops at the end of the
    // file.
    stream.seekg(-7, std::ios_base::end);
    stream >> word;
    EXPECT_EQ(word, "device!");
    // operator-> on the stream reaches the underlying device, whose file record holds the modes
    // used to open it.
    EXPECT_EQ(stream->file()->share, FileShareMode::Read);
    EXPECT_EQ(stream->file()->mode, FileOpenMode::In);
}

TEST_F(FileDeviceTest, StreamOfAMissingFileThrows) {
    const std::wstring path = Path(L"missing.txt");
    try {
        // A missing file makes the constructor throw a FileException, so no stream object is ever
        // usable.
        riviru::FileInStream stream(path);
        FAIL() << "opened a missing file";
    } catch (const FileException& e) {
        EXPECT_EQ(e.code().value(), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(boost::get_error_info<riviru::tag_errinfo_path>(e)->native(), path);
    }
}

TEST_F(FileDeviceTest, StreamReopensAnotherFile) {
    const std::wstring one = MakeFile(L"one.txt", "one");
    const std::wstring two = MakeFile(L"two.txt", "two");
    riviru::FileInStream stream(one);
    std::string word;
    stream >> word;
    EXPECT_EQ(word, "one");
    // Opening a second file on an open stream switches it over, and the next extraction reads from
    // the new file.
    stream.open(two);
    stream >> word;
    EXPECT_EQ(word, "two");
    stream.close();
    // The stream let the first file go.
    const HANDLE exclusive =
        CreateFileW(one.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << GetLastError();
    if (exclusive != INVALID_HANDLE_VALUE) CloseHandle(exclusive);
}

}  // namespace
