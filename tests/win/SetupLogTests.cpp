// The setup log's own output: the line form of the logging library's default
// output on standard output, texts the code page cannot hold, records from
// several threads, and the log file (header, UTF-8 records, run records,
// refused and unwritable paths).
#include <windows.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/setup/MessageBoxLog.h"
#include "common/setup/SetupLog.h"

namespace {

// The line start of the library's default output, as the end-to-end tests match it.
const char* const kLinePrefix = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\] \[0x[0-9a-f]{8}\] )";

// Text with characters that code page 1252 lacks, used wherever a record holds text the code page
// cannot hold.
const wchar_t* const kJapanese = L"セットアップ ファイルが壊れています。";

// Converts each wide character to a single char, so it only suits ASCII text such as the drive
// path in a failure message.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// True for any existing file or folder.
bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Reads a file that the log may still hold open for appending.
std::string ReadShared(const std::wstring& path) {
    // The share modes allow write and delete, so the open succeeds while the log keeps its own
    // handle. The loop ends when ReadFile fails or returns zero bytes, and a file that cannot be
    // opened gives an empty string.
    HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string bytes;
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got != 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

// Replaces any file at path with exactly these bytes. The ASSERTs return only from this helper, so
// the calling test goes on with a failure recorded.
void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
}

// Splits on a separator of any length, e.g. "\r\n": "a\r\nb\r\n" and "a\r\nb" both give {"a","b"},
// with no empty element after a final separator.
std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(end, at)) != std::string::npos; at = next + end.size())
        lines.push_back(text.substr(at, next - at));
    if (at < text.size()) lines.push_back(text.substr(at));  // a last line without its end
    return lines;
}

// Standard output's descriptor sent to a file for the object's life, in text
// mode like the stub's own standard output (LF written as CR LF).
class StdoutCapture {
public:
    // Flushes first so that earlier buffered output goes to the real standard output, then keeps a
    // duplicate of the descriptor for Restore. If either the duplicate or the open fails, nothing
    // is redirected. The file's own descriptor is closed once dup2 has made standard output's
    // descriptor refer to the file.
    explicit StdoutCapture(const std::wstring& path) : path_(path) {
        std::fflush(stdout);
        saved_ = ::_dup(::_fileno(stdout));
        const int file =
            ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, _S_IREAD | _S_IWRITE);
        if (saved_ >= 0 && file >= 0) ::_dup2(file, ::_fileno(stdout));
        if (file >= 0) ::_close(file);
    }
    // Restoring in the destructor gives standard output back even when an assertion ends the test
    // early.
    ~StdoutCapture() { Restore(); }

    // Ends the capture; what standard output received meanwhile.
    std::string Finish() {
        // Restore runs first, so the buffered output is flushed into the file before it is read.
        Restore();
        return ReadShared(path_);
    }

private:
    // A negative saved_ means the capture has ended, so a second call, e.g. from the destructor
    // after Finish, does nothing. The flush comes before dup2 so that pending output lands in the
    // file.
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        ::_dup2(saved_, ::_fileno(stdout));
        ::_close(saved_);
        saved_ = -1;
    }

    std::wstring path_;
    // The duplicate of the original standard output descriptor, or -1 when nothing needs
    // restoring.
    int saved_ = -1;
};

// The user's locale for the C runtime, as the stub sets it, for the object's life.
class UserLocale {
public:
    // The name returned for a nullptr query is copied into a string before the next setlocale call
    // can change it; "" selects the user's default locale.
    UserLocale() : previous_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, ""); }
    ~UserLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

private:
    std::string previous_;
};

// Each test gets a new empty folder under the temp path. GetTempFileNameW makes a file with a
// unique name, which is deleted so the name can serve for the folder.
class SetupLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
        wchar_t name[MAX_PATH];
        ASSERT_NE(::GetTempFileNameW(temp, L"slg", 0, name), 0u);
        ::DeleteFileW(name);
        root_ = name;
        ASSERT_TRUE(::CreateDirectoryW(root_.c_str(), nullptr));
        kvmsi::InstallSetupLog();
        // Closing any file left open by an earlier test makes each test start with no log file.
        kvmsi::CloseSetupLogFile();
    }

    // The log file is closed before deleting, so its handle does not hold the file. Removal goes
    // only one level below the folder, which covers the files and the "folder.log" folder these
    // tests make.
    void TearDown() override {
        kvmsi::CloseSetupLogFile();
        WIN32_FIND_DATAW found{};
        HANDLE find = ::FindFirstFileW((root_ + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring path = root_ + L"\\" + found.cFileName;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    ::RemoveDirectoryW(path.c_str());
                else
                    ::DeleteFileW(path.c_str());
            } while (::FindNextFileW(find, &found));
            ::FindClose(find);
        }
        ::RemoveDirectoryW(root_.c_str());
    }

    // The path of name inside the test folder.
    std::wstring At(const wchar_t* name) const { return root_ + L"\\" + name; }

    std::wstring root_;
};

}  // namespace

// A line is "[date time.microseconds] [0x + eight lowercase hex digits of the thread id] ", the
// nine-character tag and the text. For example, 789 microseconds show as ".000789" and 0xabc as
// "0x00000abc"; with an empty text, the tag's padding stays at the end.
TEST(SetupLogLineTest, HasTheFormOfTheLibrarysDefaultOutput) {
    const kvmsi::SetupLogStamp stamp{2024, 2, 3, 4, 5, 6, 789, 0xabcu};
    EXPECT_EQ(kvmsi::FormatSetupLogLine(stamp, "[info]   ", "MessageBox: text='x', type=16"),
              "[2024-02-03 04:05:06.000789] [0x00000abc] [info]    MessageBox: text='x', type=16");
    const kvmsi::SetupLogStamp late{2099, 12, 31, 23, 59, 59, 999999, 0xFFFFFFFFu};
    EXPECT_EQ(kvmsi::FormatSetupLogLine(late, "[error]  ", ""),
              "[2099-12-31 23:59:59.999999] [0xffffffff] [error]   ");
}

// Each tag is padded with spaces to nine characters; "[warning]" fills all nine.
TEST(SetupLogLineTest, LevelTagsAreNineCharactersWide) {
    using kvmsi::Severity;
    const std::map<Severity, std::string> tags = {
        {Severity::Trace, "[trace]  "},   {Severity::Info, "[info]   "},  {Severity::Notice, "[notice] "},
        {Severity::Warning, "[warning]"}, {Severity::Error, "[error]  "}, {Severity::Fatal, "[fatal]  "},
    };
    for (const auto& [severity, tag] : tags) EXPECT_EQ(kvmsi::SetupLogLevelTag(severity), tag);
}

// The stamp is in local time, checked against GetLocalTime, and holds the calling thread's id,
// with microseconds below one million.
TEST(SetupLogLineTest, StampIsTheLocalTimeAndTheSystemThreadId) {
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    const kvmsi::SetupLogStamp stamp = kvmsi::CurrentSetupLogStamp();
    EXPECT_EQ(stamp.threadId, ::GetCurrentThreadId());
    EXPECT_EQ(stamp.year, before.wYear);
    EXPECT_EQ(stamp.month, before.wMonth);
    EXPECT_LT(stamp.microsecond, 1000000u);
    EXPECT_LE(stamp.hour, 23u);
}

TEST(SetupLogTextTest, CharactersTheCodePageCannotHoldBecomeQuestionMarksAndTheRestIsKept) {
    EXPECT_EQ(kvmsi::EncodeSetupLogText(L"text='日本語', type=16", 1252),
              "text='??"
              "?', type=16");
    EXPECT_EQ(kvmsi::EncodeSetupLogText(L"Dateigröße: 日本", 1252),
              "Dateigr\xF6\xDF"
              "e: ??");
    // Shift-JIS holds them.
    EXPECT_EQ(kvmsi::EncodeSetupLogText(L"text='日本語', type=16", 932),
              "text='\x93\xFA\x96\x7B\x8C\xEA', type=16");
    // UTF-8 takes no default character and holds everything.
    EXPECT_EQ(kvmsi::EncodeSetupLogText(L"日本語 ok", CP_UTF8), u8"日本語 ok");
    // The C locale: one byte for the first 256 characters.
    EXPECT_EQ(kvmsi::EncodeSetupLogText(L"gr\u00F6\u00DFe \u3042\u20AC", 0),
              "gr\xF6\xDF"
              "e ??");
    // An empty text gives an empty string.
    EXPECT_EQ(kvmsi::EncodeSetupLogText(L"", 1252), "");
}

// Conversion stops at the first null character: "ab\0cd", five characters long, gives "ab" for a
// code page and for the C locale alike.
TEST(SetupLogTextTest, TextEndsAtItsFirstNullCharacter) {
    EXPECT_EQ(kvmsi::EncodeSetupLogText(std::wstring(L"ab\0cd", 5), 1252), "ab");
    EXPECT_EQ(kvmsi::EncodeSetupLogText(std::wstring(L"ab\0cd", 5), 0), "ab");
}

// The record that the library's output cut off after "text='": the whole
// line, in the code page of the user's locale, and the next record after it.
TEST_F(SetupLogTest, JapaneseMessageBoxRecordIsWrittenWhole) {
    // The locale object is made before the capture, so it is destroyed after it.
    const UserLocale locale;
    StdoutCapture capture(At(L"stdout.txt"));
    kvmsi::LogMessageBoxRequest(kJapanese, MB_ICONERROR);
    kvmsi::LogMessageBoxSkippedSilent(MB_ICONERROR);
    const std::string output = capture.Finish();

    // Standard output is in text mode, so each record ends with CR LF; exactly two records are
    // expected.
    const std::vector<std::string> lines = SplitLines(output, "\r\n");
    ASSERT_EQ(lines.size(), 2u) << output;
    EXPECT_EQ(output.substr(output.size() - 2), "\r\n");
    // The expected text uses the same encoding and the log's own code page, so the check holds in
    // any user locale.
    const std::string expected =
        "MessageBox: text='" + kvmsi::EncodeSetupLogText(kJapanese, kvmsi::SetupLogCodePage()) + "', type=16";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string(kLinePrefix) + R"(\[info\]    (.*))")))
        << lines[0];
    // Only the end is compared, because the start holds the time and the thread id.
    EXPECT_EQ(lines[0].substr(lines[0].size() - expected.size()), expected);
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex(std::string(kLinePrefix) +
                             R"(\[info\]    Skipping MessageBox because UiLevel is Silent\.)")))
        << lines[1];
    if (kvmsi::SetupLogCodePage() != 932 && kvmsi::SetupLogCodePage() != CP_UTF8) {
        // The test's code page has no kana: each becomes '?', the spaces stay.
        EXPECT_NE(expected.find("?????? ????????????"), std::string::npos) << expected;
    }
}

// Every record's level shows as "[info]   " on standard output, as the
// library's output printed records of a severity type it does not know.
TEST_F(SetupLogTest, StandardOutputShowsEveryLevelAsInfo) {
    // Both records show as "[info]" on standard output whatever their severity; the warning's text
    // joins a string and the integer 42 by stream insertion.
    StdoutCapture capture(At(L"stdout.txt"));
    KVMSI_LOG(kvmsi::Severity::Error) << L"an error";
    KVMSI_LOG(kvmsi::Severity::Warning) << L"a warning " << 42;
    const std::vector<std::string> lines = SplitLines(capture.Finish(), "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string(kLinePrefix) + R"(\[info\]    an error)")));
    EXPECT_TRUE(
        std::regex_match(lines[1], std::regex(std::string(kLinePrefix) + R"(\[info\]    a warning 42)")));
}

TEST_F(SetupLogTest, RecordsOfSeveralThreadsAreWholeLinesWithTheirThreadIds) {
    // 6 threads with 150 records each give 900 lines.
    constexpr int kThreads = 6;
    constexpr int kRecords = 150;
    // Each thread writes only its own element, and the threads are joined before the ids are read.
    std::vector<DWORD> ids(kThreads);
    {
        StdoutCapture capture(At(L"stdout.txt"));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &ids] {
                ids[t] = ::GetCurrentThreadId();
                for (int r = 0; r < kRecords; ++r)
                    KVMSI_LOG(kvmsi::Severity::Info) << L"worker " << t << L" record " << r << L" 日本";
            });
        }
        // Joining before Finish means every record is in the capture when it is read.
        for (auto& thread : threads) thread.join();
        const std::string output = capture.Finish();
        const std::vector<std::string> lines = SplitLines(output, "\r\n");
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kRecords));
        // The groups take the hex thread id, the worker number and the record number; \S+ accepts
        // the non-ASCII suffix whatever bytes the code page turns it into.
        const std::regex form(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\] \[0x([0-9a-f]{8})\] \[info\]    )"
                              R"(worker (\d+) record (\d+) \S+)");
        std::vector<int> next(kThreads, 0);
        for (const std::string& line : lines) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, form)) << line;
            const int t = std::stoi(match[2]);
            ASSERT_LT(t, kThreads);
            EXPECT_EQ(std::stoul(match[1], nullptr, 16), ids[t]) << line;
            // next[t] holds the number each worker's record must have next, so lines from
            // different threads may interleave but one thread's records keep their order.
            EXPECT_EQ(std::stoi(match[3]), next[t]++) << "records of one thread keep their order";
        }
    }
}

// Records before AddSetupLogFile and after CloseSetupLogFile stay out of the file. The file starts
// with the header and takes records in UTF-8 with CR LF endings. The "\n\n" in the message box
// text makes that record span three file lines; it goes to the file at error level and also to
// standard output, while run records go only to the file.
TEST_F(SetupLogTest, FileGetsTheHeaderAndEveryLaterRecordInUtf8) {
    KVMSI_LOG(kvmsi::Severity::Info) << L"before the file";
    const std::wstring path = At(L"setup.log");
    ASSERT_TRUE(kvmsi::AddSetupLogFile(path, L"sfxstub 1.0 | command line: Setup.exe /q /l ja-JP | 製品"));
    std::string output;
    {
        StdoutCapture capture(At(L"stdout.txt"));
        kvmsi::LogMessageBoxRequest(std::wstring(kJapanese) + L"\n\nC:\\フォルダ", MB_ICONERROR);
        kvmsi::LogRunRecord(kvmsi::Severity::Error, L"The extraction failed: 展開できませんでした。");
        kvmsi::LogRunRecord(kvmsi::Severity::Info, L"The setup ended with exit code 0 (0x00000000).");
        output = capture.Finish();
    }
    kvmsi::CloseSetupLogFile();
    KVMSI_LOG(kvmsi::Severity::Info) << L"after the file";

    const std::string content = ReadShared(path);
    // The first LF must come right after the first CR LF's CR; the loop below then checks that
    // every LF follows a CR.
    EXPECT_EQ(content.find('\n'), content.find("\r\n") + 1) << "every line ends with CR LF";
    for (std::size_t at = 0; (at = content.find('\n', at)) != std::string::npos; ++at)
        ASSERT_EQ(content[at - 1], '\r') << "a lone LF at " << at;
    const std::vector<std::string> lines = SplitLines(content, "\r\n");
    // The header, three lines of the message box record and two run records make six lines.
    ASSERT_EQ(lines.size(), 6u) << content;
    EXPECT_EQ(lines[0], u8"sfxstub 1.0 | command line: Setup.exe /q /l ja-JP | 製品");
    // The message box record with its line breaks, at its own level.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(std::string(kLinePrefix) + R"(\[error\]   (.*))")))
        << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].find("MessageBox")),
              std::string(u8"MessageBox: text='") + u8"セットアップ ファイルが壊れています。");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], u8"C:\\フォルダ', type=16");
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(std::string(kLinePrefix) + R"(\[error\]   (.*))")));
    EXPECT_EQ(lines[4].substr(lines[4].find("The ")), u8"The extraction failed: 展開できませんでした。");
    EXPECT_TRUE(std::regex_match(
        lines[5], std::regex(std::string(kLinePrefix) +
                             R"(\[info\]    The setup ended with exit code 0 \(0x00000000\)\.)")));
    EXPECT_EQ(content.find("before the file"), std::string::npos);
    EXPECT_EQ(content.find("after the file"), std::string::npos);

    // Standard output had the message box record, not the run records.
    EXPECT_NE(output.find("MessageBox: text='"), std::string::npos);
    EXPECT_NE(output.find("', type=16\r\n"), std::string::npos);
    EXPECT_EQ(output.find("The extraction failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("The setup ended"), std::string::npos) << output;
}

// An existing file is appended to, not truncated, and a second AddSetupLogFile on the same path
// writes its header after the first run's record.
TEST_F(SetupLogTest, FileIsAppendedToWithANewHeaderPerRun) {
    const std::wstring path = At(L"setup.log");
    WriteFileBytes(path, "an earlier run\r\n");
    ASSERT_TRUE(kvmsi::AddSetupLogFile(path, L"first"));
    kvmsi::LogRunRecord(kvmsi::Severity::Info, L"one");
    ASSERT_TRUE(kvmsi::AddSetupLogFile(path, L"second"));
    kvmsi::LogRunRecord(kvmsi::Severity::Info, L"two");
    kvmsi::CloseSetupLogFile();
    const std::vector<std::string> lines = SplitLines(ReadShared(path), "\r\n");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "an earlier run");
    EXPECT_EQ(lines[1], "first");
    // " one" is the last four characters; the earlier part of the line is the time stamp and tag.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 4), " one");
    EXPECT_EQ(lines[3], "second");
    EXPECT_EQ(lines[4].substr(lines[4].size() - 4), " two");
}

// With no log file open, a run record goes nowhere, and standard output stays empty.
TEST_F(SetupLogTest, RunRecordsNeverReachStandardOutputAndAreDroppedWithoutAFile) {
    StdoutCapture capture(At(L"stdout.txt"));
    kvmsi::LogRunRecord(kvmsi::Severity::Error, L"nowhere to go");
    EXPECT_EQ(capture.Finish(), "");
}

// Each refused path returns false and leaves kept.log open: a path through missing folders, the
// test folder itself, a folder named like a log, an empty path and a drive letter with no drive.
TEST_F(SetupLogTest, UnwritablePathsReturnFalseAndChangeNothing) {
    const std::wstring kept = At(L"kept.log");
    ASSERT_TRUE(kvmsi::AddSetupLogFile(kept, L"header"));
    // A folder that does not exist is not created; a folder is no file; a
    // drive that does not exist.
    EXPECT_FALSE(kvmsi::AddSetupLogFile(At(L"missing\\deeper\\setup.log"), L"lost"));
    EXPECT_FALSE(Exists(At(L"missing")));
    EXPECT_FALSE(kvmsi::AddSetupLogFile(root_, L"lost"));
    ::CreateDirectoryW(At(L"folder.log").c_str(), nullptr);
    EXPECT_FALSE(kvmsi::AddSetupLogFile(At(L"folder.log"), L"lost"));
    EXPECT_FALSE(kvmsi::AddSetupLogFile(L"", L"lost"));
    wchar_t drive[] = L"B:\\no such folder\\setup.log";
    // Looks from Q down to B for a letter with no drive; if every letter has one, the loop leaves
    // B in the path.
    for (wchar_t letter = L'Q'; letter >= L'B'; --letter) {
        drive[0] = letter;
        if (::GetDriveTypeW((std::wstring(1, letter) + L":\\").c_str()) == DRIVE_NO_ROOT_DIR) break;
    }
    EXPECT_FALSE(kvmsi::AddSetupLogFile(drive, L"lost")) << Narrow(drive);
    // The file opened before goes on receiving the records.
    kvmsi::LogRunRecord(kvmsi::Severity::Info, L"still here");
    kvmsi::CloseSetupLogFile();
    // The header and the one record; " still here" is 11 characters.
    const std::vector<std::string> lines = SplitLines(ReadShared(kept), "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "header");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 11), " still here");
}

// A second name of a file (a hard link another program made to a file it may
// not write) is refused, and the file stays as it was.
TEST_F(SetupLogTest, HardLinkedFileIsRefused) {
    const std::wstring target = At(L"precious.txt");
    WriteFileBytes(target, "precious\r\n");
    const std::wstring link = At(L"setup.log");
    if (!::CreateHardLinkW(link.c_str(), target.c_str(), nullptr))
        GTEST_SKIP() << "CreateHardLinkW failed with error " << ::GetLastError();
    // The link and the target are one file, so a header written through the link would show in the
    // target.
    EXPECT_FALSE(kvmsi::AddSetupLogFile(link, L"header"));
    // With no file open the record is dropped, so the target keeps its ten bytes.
    kvmsi::LogRunRecord(kvmsi::Severity::Info, L"dropped");
    EXPECT_EQ(ReadShared(target), "precious\r\n");
}

// A symbolic link under the name is not followed.
TEST_F(SetupLogTest, SymbolicLinkIsRefused) {
    const std::wstring target = At(L"precious.txt");
    WriteFileBytes(target, "precious\r\n");
    const std::wstring link = At(L"setup.log");
    constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    // Tries the unprivileged-create flag first, then no flags, and skips the test if both calls
    // fail.
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), kAllowUnprivileged) &&
        !::CreateSymbolicLinkW(link.c_str(), target.c_str(), 0))
        GTEST_SKIP() << "CreateSymbolicLinkW failed with error " << ::GetLastError();
    // Wine 8.0 reports success and makes nothing.
    if (!Exists(link)) GTEST_SKIP() << "CreateSymbolicLinkW made no link";
    // The name resolves to the target only by following the link, so a refusal leaves the target's
    // bytes as written.
    EXPECT_FALSE(kvmsi::AddSetupLogFile(link, L"header"));
    EXPECT_EQ(ReadShared(target), "precious\r\n");
}
