// The extraction worker against a real window on the test's thread: the
// window records every WM_SFX_ message and answers the sent ones as each test
// wants, the test pumps messages until the run's final message arrives. The
// archives come from tests/win/data/make-archives.sh (7zz at build time); the
// few special ones (a stub in front, stored entries, unknown methods, a broken
// CRC) are made here byte by byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include "7zip/Common/FileStreams.h"
#include "7zip/PropID.h"
#include "7zip/UI/Common/ExitCode.h"
#include "Common/MyException.h"
#include "Common/MyString.h"
#include "ExtractThread.h"
#include "ExtractionError.h"
#include "SfxMessages.h"
#include "TestFileSystem.h"
#include "Windows/PropVariant.h"
#include "riviru/win/UniqueResource.h"

namespace {

using test::Bytes;
using test::ReadAll;
using test::ReadTree;
using test::Tree;
using test::WriteAll;

const wchar_t kPassword[] = L"Secret-Pa55w0rd";
constexpr DWORD kRunTimeoutMs = 120000;

// ---- files ----

std::wstring Widen(const char* utf8) {
    // Asks for the needed length first; with -1 as the input length the count includes the
    // terminating zero, and 0 comes back when the conversion fails.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), n);
    // Drops the terminator the count included: "abc" gives n = 4 and a string of length 3, while a
    // failed conversion (n = 0) leaves an empty string.
    text.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    return text;
}

std::string Narrow(const std::wstring& text) {  // for messages only
    std::string s;
    for (const wchar_t c : text) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

// Turns every '/' into '\\' so paths built with either separator compare and print alike.
std::wstring Normalized(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// A Linux path as Wine's drive Z: shows it; Windows paths pass unchanged.
std::wstring FromLinuxPath(const std::wstring& path) {
    // Only a leading '/' marks a Linux path: "/tmp/data" becomes "Z:\\tmp\\data", while "C:\\data"
    // or an empty string comes back as given.
    return !path.empty() && path[0] == L'/' ? Normalized(L"Z:" + path) : path;
}

std::wstring DataPath(const std::wstring& name) {
    // SFX_ENGINE_TEST_DATA is a UTF-8 path fixed at build time; it is widened, joined with the
    // name and mapped through drive Z: when it is a Linux path.
    return FromLinuxPath(Widen(SFX_ENGINE_TEST_DATA) + L"/" + name);
}

// Any result other than INVALID_FILE_ATTRIBUTES counts, so files and folders both exist here.
bool Exists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Tree ReadFolder(const std::wstring& dir) {
    Tree tree;
    ReadTree(dir, L"", tree);
    return tree;
}

// The reference content of a set lives in expected/<set>/ below the test data; Expected(L"basic")
// reads expected/basic/.
Tree Expected(const std::wstring& set) {
    return ReadFolder(DataPath(L"expected/" + set + L"/"));
}

// Names what differs; never prints the contents, which can be megabytes.
::testing::AssertionResult SameTree(const Tree& actual, const Tree& expected) {
    // Problems collect in one string, each ending in ';', so a single failure lists every
    // difference at once.
    std::string problems;
    for (const auto& [name, bytes] : expected.files) {
        const auto it = actual.files.find(name);
        // A present file with other bytes is reported with the two sizes only, for instance "
        // code.bin differs (12 bytes, expected 4096);".
        if (it == actual.files.end())
            problems += " missing file " + Narrow(name) + ";";
        else if (it->second != bytes)
            problems += " " + Narrow(name) + " differs (" + std::to_string(it->second.size()) +
                        " bytes, expected " + std::to_string(bytes.size()) + ");";
    }
    // The reverse pass catches files the run wrote that the set does not hold.
    for (const auto& entry : actual.files)
        if (!expected.files.count(entry.first)) problems += " unexpected file " + Narrow(entry.first) + ";";
    // Folders are compared by name only, in both directions, so a missing or extra empty folder is
    // caught too.
    for (const auto& name : expected.folders)
        if (!actual.folders.count(name)) problems += " missing folder " + Narrow(name) + ";";
    for (const auto& name : actual.folders)
        if (!expected.folders.count(name)) problems += " unexpected folder " + Narrow(name) + ";";
    // An empty problem string means both trees hold the same files with the same bytes and the
    // same folders.
    if (problems.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problems;
}

// A fresh extraction folder below base (the temporary folder by default) that
// does not exist yet; everything below it is removed again at the end.
class ExtractFolder : public test::TempFolder {
public:
    // CreateLater leaves the folder uncreated; tests that must write files into it first call
    // Create(), the others let the worker create it. An empty base selects the temporary folder.
    explicit ExtractFolder(std::wstring base = {})
        : TempFolder(L"sfxextract-", CreateLater, std::move(base)) {}
};

// ---- 7z archives made here ----

std::uint32_t Crc32(const Bytes& bytes) {
    // The 256-entry table is built once, on the first call, from the reflected polynomial
    // 0xEDB88320 of the standard CRC-32 that the 7z format uses for its checksums.
    static std::uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Eight shift steps per byte value; whenever the low bit is set the polynomial is
            // XORed back in.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    // Starts from all ones and inverts at the end, so the empty string gives 0 and "123456789"
    // gives the standard check value 0xCBF43926.
    std::uint32_t crc = 0xFFFFFFFFu;
    // Each byte indexes the table together with the low byte of the running value; the cast to
    // unsigned char keeps bytes above 0x7F from sign-extending.
    for (const char ch : bytes) crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void PutLe(Bytes& out, std::uint64_t value, int size) {
    // Writes the low size bytes, least significant first: PutLe(out, 0x1234, 2) appends 0x34 then
    // 0x12, and bits above 8 * size are dropped.
    for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutNumber(Bytes& out, std::uint64_t value) {  // the 7z format's variable-length number
    // Values below 0x80 take a single byte, e.g. 5 becomes 0x05.
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x4000) {
        out += static_cast<char>(0x80 | (value >> 8));
        out += static_cast<char>(value & 0xFF);
    } else {
        // Anything larger is the 0xFF marker followed by all eight bytes little-endian, nine bytes
        // in all.
        out += static_cast<char>(0xFF);
        PutLe(out, value, 8);
    }
}

Bytes BitVector(const std::vector<bool>& bits) {
    // One byte per eight bits, rounded up, all clear at first: three bits need one byte, nine bits
    // need two.
    Bytes out((bits.size() + 7) / 8, '\0');
    // Bits fill each byte from its most significant bit down, so {true, false, true} gives the
    // single byte 0xA0.
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
    return out;
}

// Every archive made here starts with these six bytes; StubPrefix searches the program image for
// them and FakeSignature copies them.
const Bytes kSignature("7z\xBC\xAF\x27\x1C", 6);

// One entry of a hand-made archive: a folder or an entry without data gets no stream, every other
// entry one stored stream.
struct StoredEntry {
    std::wstring name;  // with '/' between folders
    bool folder = false;
    Bytes data;  // empty: an empty file
};

// Variations for broken archives: another coder id gives a method the engine does not know,
// breakCrc a checksum that cannot match.
struct StoredArchiveOptions {
    Bytes coderId{'\0'};  // 0x00: the copy method
    bool breakCrc = false;
};

// A 7z archive whose files are stored, one folder (block) per non-empty file,
// with a plain (not packed) header.
Bytes MakeStoredArchive(const std::vector<StoredEntry>& entries, const StoredArchiveOptions& options = {}) {
    // packed collects the stored data of all streams back to back; header is the plain header that
    // follows it in the file.
    Bytes packed, header;
    // Pointers into entries for the non-empty files, in entry order; the pack sizes, folders,
    // unpack sizes and CRCs below all follow this same order.
    std::vector<const StoredEntry*> streams;
    std::vector<bool> emptyStream, emptyFile;
    // emptyStream gets one bit per entry, emptyFile one bit per empty-stream entry only (true for
    // an empty file, false for a folder): {docs, empty.txt, docs/inner} gives 1,1,1 and 0,1,0.
    for (const StoredEntry& entry : entries) {
        const bool empty = entry.folder || entry.data.empty();
        emptyStream.push_back(empty);
        if (empty)
            emptyFile.push_back(!entry.folder);
        else
            streams.push_back(&entry);
    }
    header += '\x01';  // kHeader
    // An archive whose entries are only folders and empty files has no streams info at all, as in
    // the empty-entries test.
    if (!streams.empty()) {
        header += '\x04';  // kMainStreamsInfo
        header += '\x06';  // kPackInfo
        // Pack position 0: the packed data starts right after the 32-byte block of signature and
        // start header.
        PutNumber(header, 0);
        // The number of pack streams, one per non-empty file; their sizes follow the size marker.
        PutNumber(header, streams.size());
        header += '\x09';  // kSize
        for (const StoredEntry* entry : streams) {
            PutNumber(header, entry->data.size());
            packed += entry->data;
        }
        // Ends the pack info; no CRCs of the packed streams are given.
        header += '\x00';
        header += '\x07';  // kUnpackInfo
        header += '\x0B';  // kFolder
        // One folder per pack stream, so folder i decodes exactly pack stream i.
        PutNumber(header, streams.size());
        header += '\x00';  // not external
        for (std::size_t i = 0; i < streams.size(); ++i) {
            header += '\x01';                                     // one coder
            // The id length sits in the low bits with no other flag set, so the default one-byte
            // id gives 0x01 and the four-byte id of the unknown-method test 0x04.
            header += static_cast<char>(options.coderId.size());  // simple coder, no properties
            header += options.coderId;
        }
        header += '\x0C';  // kCodersUnpackSize
        // A stored stream unpacks to its own size, so the unpack sizes repeat the pack sizes.
        for (const StoredEntry* entry : streams) PutNumber(header, entry->data.size());
        header += '\x0A';  // kCRC
        header += '\x01';  // all defined
        // Each CRC is of the entry's data; with breakCrc a fixed pattern is XORed in, so every
        // stored CRC is wrong while the data stays intact.
        for (const StoredEntry* entry : streams)
            PutLe(header, Crc32(entry->data) ^ (options.breakCrc ? 0x5A5A5A5Au : 0u), 4);
        header += '\x00';
        // Substreams: one per folder, their CRCs taken from the folders.
        header += '\x08';
        // The substreams block ends at once, so nothing in it changes the counts or the CRCs given
        // with the folders.
        header += '\x00';
        header += '\x00';  // end of the streams info
    }
    header += '\x05';  // kFilesInfo
    PutNumber(header, entries.size());
    // The two bit vectors are written only when some entry has no stream; each property is its id,
    // the byte count and the bits.
    if (std::find(emptyStream.begin(), emptyStream.end(), true) != emptyStream.end()) {
        const Bytes streamBits = BitVector(emptyStream), fileBits = BitVector(emptyFile);
        header += '\x0E';  // kEmptyStream
        PutNumber(header, streamBits.size());
        header += streamBits;
        header += '\x0F';  // kEmptyFile
        PutNumber(header, fileBits.size());
        header += fileBits;
    }
    Bytes names;
    names += '\x00';  // not external
    for (const StoredEntry& entry : entries) {
        // Names go out as UTF-16LE code units, each name closed by a zero unit; the '/' separators
        // are kept as the entries give them.
        for (const wchar_t c : entry.name) PutLe(names, static_cast<std::uint16_t>(c), 2);
        PutLe(names, 0, 2);
    }
    header += '\x11';  // kName
    PutNumber(header, names.size());
    header += names;
    header += '\x00';  // end of the files info
    header += '\x00';  // end of the header

    Bytes startHeader;
    // The next header offset counts from the end of the start header, so it equals the length of
    // the packed data lying in between.
    PutLe(startHeader, packed.size(), 8);  // next header offset
    PutLe(startHeader, header.size(), 8);
    // The header's CRC lets the reader check the header it reaches through the offset.
    PutLe(startHeader, Crc32(header), 4);
    // Signature and two bytes, then the CRC of the 20-byte start header, then the start header: 6
    // + 2 + 4 + 20 = 32 bytes before the packed data.
    Bytes archive = kSignature + Bytes("\x00\x04", 2);
    PutLe(archive, Crc32(startHeader), 4);
    // The offsets written above hold only for this order: signature block, packed streams, header.
    return archive + startHeader + packed + header;
}

// The 7z signature with a start header whose CRC does not match, as the bytes
// of a program may happen to hold it.
Bytes FakeSignature() {
    // The same 32-byte shape as the start of a real archive: signature, the same two bytes, a CRC
    // and 20 bytes where the start header would be.
    Bytes fake = kSignature + Bytes("\x00\x04", 2);
    fake += Bytes("\x12\x34\x56\x78", 4);  // no CRC of what follows
    // The test expects the engine to pass over this block and find the real archive that follows
    // it directly.
    fake += Bytes(20, '\x01');
    return fake;
}

// The first mebibyte of this test program (a PE image), the stretch of its
// code that holds the 7z signature (the engine's own constant, as in the real
// stub) and a block in the manner of the package's configuration block.
Bytes StubPrefix() {
    // Path of this test executable, the PE image whose bytes begin the stub.
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const Bytes image = ReadAll(self);
    // At most the first mebibyte (1u << 20 = 1048576 bytes); an image shorter than that is taken
    // whole.
    Bytes prefix = image.substr(0, 1u << 20);
    // The search starts where the kept prefix ends, so it finds the first signature past the first
    // mebibyte, if there is one.
    const std::size_t signature = image.find(kSignature, prefix.size());
    // 4096 bytes around that signature are appended, 2048 before it and 2048 from it on; substr
    // stops at the end of the image.
    if (signature != Bytes::npos) prefix += image.substr(signature - 2048, 4096);
    prefix += ";!@SfxConfigStart@!";
    // The block's byte i is the low eight bits of i * 7919, so i = 1 gives 0xEF and the block is
    // not one repeated value.
    for (int i = 0; i < 4096; ++i) prefix += static_cast<char>((i * 7919) & 0xFF);
    prefix += ";!@SfxConfigEnd@!";
    return prefix;
}

// Last-write time of a file or folder in 100 ns units; 0 when unknown.
std::uint64_t LastWriteTime(const std::wstring& path) {
    // Zero-initialised so nothing stray is read if the call fails.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A missing path or a failed query gives 0, which never equals the nonzero stored times the
    // tests compare against.
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    // The two 32-bit halves form one 64-bit FILETIME count, the same form StoredTimes builds from
    // the archive.
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

// ---- the window ----

struct ErrorCopy {
    // Holds the fields of an ExtractionError by value; the window keeps these copies, not the
    // pointer it gets in wParam.
    ExtractionErrorKind kind = ExtractionErrorKind::BadArchive;
    std::uint32_t code = 0;
    std::wstring message;
    std::wstring item;
    std::uint64_t requiredSize = 0;
    // Set by the window itself when the report arrives, from whether watchedFolder exists at that
    // moment.
    bool watchedFolderExisted = false;
};

// A message-only window on the test's thread, standing in for the progress
// dialog: it records what reaches it and answers the questions.
class TestWindow {
public:
    // Registers the class and creates the window on the constructing thread, the thread that must
    // then pump its messages.
    TestWindow() {
        WNDCLASSW windowClass{};
        // All messages go through Procedure, which finds this object again through the window's
        // user data.
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ExtractThreadTestsWindow";
        ::RegisterClassW(&windowClass);  // fails harmlessly when already registered
        // HWND_MESSAGE makes a message-only window, never shown but able to receive posted and
        // sent messages; this is passed as the creation parameter.
        window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    windowClass.hInstance, this);
    }
    // The window must outlive every run that sends to it, since destroying it ends its message
    // handling.
    ~TestWindow() { ::DestroyWindow(window_); }
    // Copying is deleted because the window's user data points at this one object.
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND get() const noexcept { return window_; }

    // Answers.
    LRESULT overwriteReply = 2;
    // Returned for each password question: 1 confirms the buffer, while 0 and 2 cancel as the
    // password tests expect.
    LRESULT passwordReply = 1;
    // Copied into the worker's buffer at each password question, cut to capacity - 1 characters.
    std::wstring passwordText;
    bool fillWholeBuffer = false;  // write capacity characters and no terminating zero
    // Called after each progress value is recorded; tests use it to request a stop from inside the
    // run.
    std::function<void(std::uint32_t)> onProgress;
    // Called after the buffer is filled and before the reply is returned, while the worker waits,
    // so it can change the next answer or call the worker.
    std::function<void()> onPassword;
    std::wstring watchedFolder;  // whether it exists is noted at the error report

    // Records, in arrival order.
    std::vector<unsigned int> events;
    // Progress values in arrival order; on success the tests expect them within 0..1000, never
    // falling, ending at 1000.
    std::vector<std::uint32_t> progress;
    // The full paths the worker asked about, copied from the string in lParam.
    std::vector<std::wstring> overwriteQuestions;
    int passwordRequests = 0;
    // The capacity in characters given by the last password question.
    LPARAM passwordCapacity = 0;
    std::vector<ErrorCopy> errors;
    bool foreignThread = false;  // a message was handled on another thread

    // The three messages a run can end with; RunToEnd requires exactly one of them.
    static bool IsFinal(unsigned int message) {
        return message == WM_SFX_EXTRACT_DONE || message == WM_SFX_EXTRACT_CANCELLED ||
               message == WM_SFX_EXTRACT_FAILED;
    }
    int FinalCount() const { return static_cast<int>(std::count_if(events.begin(), events.end(), IsFinal)); }
    // The events without progress and questions: the run's course.
    std::vector<unsigned int> Outline() const {
        // Leaves out progress and both questions, so tests compare only the course, such as error,
        // deleting, failed.
        std::vector<unsigned int> outline;
        for (const unsigned int message : events)
            if (message != WM_SFX_PROGRESS && message != WM_SFX_ASK_OVERWRITE &&
                message != WM_SFX_ASK_PASSWORD)
                outline.push_back(message);
        return outline;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // WM_NCCREATE is the first message with the creation parameter, so the pointer is stored
        // before any WM_SFX_ message can arrive.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        // Messages that arrive before WM_NCCREATE find no pointer and go to DefWindowProcW.
        auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        // Only messages from WM_SFX_START to WM_SFX_ASK_PASSWORD reach Handle; all others get
        // default handling.
        if (self != nullptr && message >= WM_SFX_START && message <= WM_SFX_ASK_PASSWORD) {
            // An exception may not leave the window procedure through the system's call, so any
            // exception becomes a test failure and an answer of 0.
            try {
                return self->Handle(message, wParam, lParam);
            } catch (...) {
                ADD_FAILURE() << "exception in the test window";
                return 0;
            }
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        // ownerThread_ was set at construction; handling on any other thread sets the flag that
        // RunToEnd turns into a failure.
        if (::GetCurrentThreadId() != ownerThread_) foreignThread = true;
        // Every handled message, progress and questions included, is logged in the order of
        // arrival.
        events.push_back(message);
        switch (message) {
            case WM_SFX_PROGRESS:
                // The value travels in lParam; the tests expect it within 0..1000.
                progress.push_back(static_cast<std::uint32_t>(lParam));
                if (onProgress) onProgress(static_cast<std::uint32_t>(lParam));
                return 0;
            case WM_SFX_ASK_OVERWRITE:
                // The question's text is copied into a string at once, while the sender waits for
                // the reply.
                overwriteQuestions.push_back(reinterpret_cast<const wchar_t*>(lParam));
                return overwriteReply;
            case WM_SFX_ASK_PASSWORD: {
                ++passwordRequests;
                // lParam is the buffer's capacity in characters; the success test expects 1024.
                passwordCapacity = lParam;
                auto* buffer = reinterpret_cast<wchar_t*>(wParam);
                const std::size_t capacity = static_cast<std::size_t>(lParam);
                // Writes 'p' into every character and no zero, to check that the worker reads no
                // further than the capacity.
                if (fillWholeBuffer) {
                    std::wmemset(buffer, L'p', capacity);
                } else {
                    // Keeps room for the terminator: with capacity 1024 and the 15-character
                    // kPassword, 15 characters are copied and buffer[15] becomes 0.
                    const std::size_t length = std::min(passwordText.size(), capacity - 1);
                    std::wmemcpy(buffer, passwordText.c_str(), length);
                    buffer[length] = L'\0';
                }
                if (onPassword) onPassword();
                return passwordReply;
            }
            case WM_SFX_EXTRACT_ERROR: {
                // wParam points to the worker's error; its fields are read and copied during this
                // call.
                const auto* error = reinterpret_cast<const ExtractionError*>(wParam);
                ErrorCopy copy;
                copy.kind = error->kind;
                copy.code = error->code;
                copy.message = error->message;
                copy.item = error->item;
                copy.requiredSize = error->requiredSize;
                // Whether the watched folder still existed when the report came lets a test show
                // that removal follows the report.
                copy.watchedFolderExisted = !watchedFolder.empty() && Exists(watchedFolder);
                errors.push_back(copy);
                return 0;
            }
            default:
                return 0;
        }
    }

    HWND window_ = nullptr;
    // Initialised when the object is constructed, on the thread that will pump its messages.
    DWORD ownerThread_ = ::GetCurrentThreadId();
};

void PumpMessages() {
    // PeekMessageW with PM_REMOVE never blocks: queued messages are dispatched (sent ones are
    // delivered during the peek too) until the queue is empty.
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Starts the worker with the test window and pumps messages until the final
// message has arrived and the thread has ended, within the time limit; then
// takes whatever else was posted, so a second final message would show.
::testing::AssertionResult RunToEnd(CExtractThread& worker, TestWindow& window, ExtractThreadParams params) {
    // The window is always this test window, whatever params held before.
    params.window = window.get();
    // A refused start ends the run check at once with a failure.
    if (!worker.Start(params)) return ::testing::AssertionFailure() << "Start refused";
    // The whole run, however many waits it takes, must end within kRunTimeoutMs of this start.
    const ULONGLONG deadline = ::GetTickCount64() + kRunTimeoutMs;
    while (window.FinalCount() == 0) {
        // Each pass waits in MsgWaitForMultipleObjectsEx, with no handles, until input arrives or
        // the remaining time runs out; MWMO_INPUTAVAILABLE makes it return also for input already
        // queued.
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) {
            // On time-out the worker is asked to stop and awaited, and the queue is drained before
            // the failure is returned.
            worker.Stop(false);
            worker.Wait();
            PumpMessages();
            return ::testing::AssertionFailure() << "no final message within " << kRunTimeoutMs << " ms";
        }
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                      MWMO_INPUTAVAILABLE);
        // Dispatching runs Handle, so FinalCount can only grow between waits.
        PumpMessages();
    }
    // The final message can arrive before the thread has ended; waiting for it and pumping once
    // more catches anything posted after the final message.
    worker.Wait();
    PumpMessages();
    // Checks in this order: the handling thread, the number of final messages, then that nothing
    // came after the final one.
    if (window.foreignThread)
        return ::testing::AssertionFailure() << "a message was handled off the UI thread";
    if (window.FinalCount() != 1)
        return ::testing::AssertionFailure() << window.FinalCount() << " final messages instead of one";
    // events.back() must be the final message; a progress or deleting message after it fails here.
    if (!TestWindow::IsFinal(window.events.back()))
        return ::testing::AssertionFailure() << "messages arrived after the final one";
    return ::testing::AssertionSuccess();
}

// Sets only the archive, the target folder and deleteOnFailure; RunToEnd fills in the window, and
// the other fields keep their defaults unless a test sets them.
ExtractThreadParams Params(const std::wstring& archive, const std::wstring& dir, bool deleteOnFailure) {
    ExtractThreadParams params;
    params.archivePath = archive;
    params.extractDir = dir;
    params.deleteOnFailure = deleteOnFailure;
    return params;
}

using Outline = std::vector<unsigned int>;
// The course of each outcome as Outline reports it: success is just done; a cancel may come after
// deleting; a failure is an error report, deleting when deleteOnFailure is set, then failed.
const Outline kDone{WM_SFX_EXTRACT_DONE};
const Outline kCancelled{WM_SFX_EXTRACT_CANCELLED};
const Outline kCancelledAndDeleted{WM_SFX_DELETING, WM_SFX_EXTRACT_CANCELLED};
const Outline kFailed{WM_SFX_EXTRACT_ERROR, WM_SFX_EXTRACT_FAILED};
const Outline kFailedAndDeleted{WM_SFX_EXTRACT_ERROR, WM_SFX_DELETING, WM_SFX_EXTRACT_FAILED};

::testing::AssertionResult Monotonic(const std::vector<std::uint32_t>& values) {
    // Fails on the first value above 1000 or below its predecessor: {0, 500, 400} fails with "500
    // then 400 at 2", and an empty list passes.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] > 1000) return ::testing::AssertionFailure() << "value " << values[i] << " at " << i;
        if (i > 0 && values[i] < values[i - 1])
            return ::testing::AssertionFailure() << values[i - 1] << " then " << values[i] << " at " << i;
    }
    return ::testing::AssertionSuccess();
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    // Ordinal comparison ignoring case after both paths get '\\' separators, so "C:/X/a.txt"
    // matches "c:\\x\\A.TXT".
    return ::CompareStringOrdinal(Normalized(a).c_str(), -1, Normalized(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// A folder with the files of lzma2.7z in it, two of them changed.
void PrepareChangedCopy(const std::wstring& dir) {
    // A run of its own, with deleteOnFailure off, extracts the basic set into dir.
    CExtractThread worker;
    TestWindow window;
    // ASSERT_ in a void function only returns from it; callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"lzma2.7z"), dir, false)));
    ASSERT_EQ(window.Outline(), kDone);
    // Two files are changed so the overwrite tests can tell a replaced file from a kept one.
    WriteAll(dir + L"text.txt", "changed text");
    WriteAll(dir + L"code.bin", "changed code");
}

// The last-write time the archive stores for each entry, by its name.
std::map<std::wstring, std::uint64_t> StoredTimes(const std::wstring& archivePath) {
    std::map<std::wstring, std::uint64_t> times;
    // Opens the archive through the engine's own 7z handler, without the worker, so the times come
    // from the archive directly.
    sfx::engine::CodecRegistry codecs;
    CMyComPtr<IInArchive> handler;
    // The CMyComPtr on the next line owns the stream object; file stays a plain pointer for the
    // Open call.
    auto* file = new CInFileStream;
    const CMyComPtr<IInStream> stream(file);
    // A failure in loading codecs, making the handler or opening the file or the archive returns
    // an empty map, and the test's count checks then fail.
    if (sfx::engine::LoadCodecs(codecs) != S_OK ||
        sfx::engine::Create7zHandler(*codecs.get(), handler) != S_OK || !file->Open(archivePath.c_str()) ||
        handler->Open(stream, nullptr, nullptr) != S_OK) {
        return times;
    }
    UInt32 count = 0;
    handler->GetNumberOfItems(&count);
    for (UInt32 i = 0; i < count; ++i) {
        NWindows::NCOM::CPropVariant path;
        NWindows::NCOM::CPropVariant time;
        // Entries without a string path or a FILETIME time are left out of the map.
        if (handler->GetProperty(i, kpidPath, &path) != S_OK || path.vt != VT_BSTR) continue;
        if (handler->GetProperty(i, kpidMTime, &time) != S_OK || time.vt != VT_FILETIME) continue;
        // Keyed by the engine's path, such as "sub\\nested.txt", with the time in the same 100 ns
        // units as LastWriteTime.
        times[path.bstrVal] =
            (static_cast<std::uint64_t>(time.filetime.dwHighDateTime) << 32) | time.filetime.dwLowDateTime;
    }
    handler->Close();
    return times;
}

}  // namespace

// ---- success ----

TEST(ExtractThread, ExtractsByteExactlyWithMonotonicProgressEndingAt1000) {
    ExtractFolder out;
    // Two missing levels below the fresh folder, so the worker itself must create new and deeper.
    const std::wstring dir = out.path() + L"new\\deeper\\";  // missing parents are created
    CExtractThread worker;
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"lzma2.7z"), dir, true)));
    // Every extracted entry, folders too, carries the time stored in the
    // archive, as 7-Zip's own programs extract it.
    const std::map<std::wstring, std::uint64_t> stored = StoredTimes(DataPath(L"lzma2.7z"));
    // Each name, the folder sub included, must have a nonzero stored time equal to the extracted
    // entry's last-write time.
    for (const wchar_t* name : {L"text.txt", L"code.bin", L"sub", L"sub\\nested.txt"}) {
        ASSERT_EQ(stored.count(name), 1u) << Narrow(name);
        EXPECT_NE(stored.at(name), 0u) << Narrow(name);
        EXPECT_EQ(LastWriteTime(dir + name), stored.at(name)) << Narrow(name);
    }
    EXPECT_EQ(window.Outline(), kDone);
    EXPECT_TRUE(SameTree(ReadFolder(dir), Expected(L"basic")));
    // ASSERT so that back() below never runs on an empty list.
    ASSERT_FALSE(window.progress.empty());
    EXPECT_TRUE(Monotonic(window.progress));
    EXPECT_EQ(window.progress.back(), 1000u);
    EXPECT_TRUE(window.overwriteQuestions.empty());
    EXPECT_EQ(window.passwordRequests, 0);
    std::printf("[   INFO   ] lzma2.7z: %u progress messages\n",
                static_cast<unsigned>(window.progress.size()));
}

// The setup is held from the end of its writing: once extracted, it can be
// read and started (read sharing, as the system's start and msiexec open
// it) but not opened for writing, deleted or renamed by anyone, in any
// letter case; other files stay free. Letting go of the holds frees it,
// and a failed run lets go before it removes the folder.
TEST(ExtractThread, TheSetupIsHeldFromTheEndOfItsWriting) {
    ExtractFolder out;
    const std::wstring dir = out.path();
    CExtractThread worker;
    TestWindow window;
    // deleteOnFailure is set; the hold list is attached below.
    ExtractThreadParams params = Params(DataPath(L"lzma2.7z"), dir, true);
    params.holds = std::make_shared<ExtractedFileHolds>();
    // The names differ in case from the archive's and one names no entry, so only sub\\nested.txt
    // can be held and one handle is expected.
    params.holds->entries = {L"SUB\\Nested.TXT", L"missing.exe"};
    ASSERT_TRUE(RunToEnd(worker, window, params));
    EXPECT_EQ(window.Outline(), kDone);
    ASSERT_EQ(params.holds->handles.size(), 1u);

    const std::wstring held = dir + L"sub\\nested.txt";
    // Opens and at once closes again through unique_file, returning ERROR_SUCCESS or the error
    // CreateFileW left.
    const auto opens = [](const std::wstring& path, DWORD access, DWORD share) {
        const riviru::win::unique_file file(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        return file ? ERROR_SUCCESS : ::GetLastError();
    };
    constexpr DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Reading while sharing read and delete succeeds, so the hold permits reading.
    EXPECT_EQ(opens(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Write or delete access fails with a sharing violation even though the opener shares
    // everything, because the hold does not share them.
    EXPECT_EQ(opens(held, GENERIC_WRITE, kAll), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(opens(held, DELETE, kAll), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // A rename needs delete access, so it fails as well.
    EXPECT_FALSE(::MoveFileExW(held.c_str(), (dir + L"moved.txt").c_str(), 0));
    // A file without a hold opens for writing.
    EXPECT_EQ(opens(dir + L"text.txt", GENERIC_WRITE, kAll), static_cast<DWORD>(ERROR_SUCCESS));

    // After the handles are cleared the test expects write access to work again.
    params.holds->handles.clear();
    EXPECT_EQ(opens(held, GENERIC_WRITE, kAll), static_cast<DWORD>(ERROR_SUCCESS));

    // A run that fails (damaged data further on) removes the whole folder,
    // a held entry included.
    ExtractFolder failed;
    CExtractThread second;
    TestWindow secondWindow;
    ExtractThreadParams damaged = Params(DataPath(L"damaged.7z"), failed.path(), true);
    damaged.holds = std::make_shared<ExtractedFileHolds>();
    // Every entry of the damaged archive is named for holding.
    damaged.holds->entries = {L"text.txt", L"code.bin", L"random.bin", L"sub\\nested.txt"};
    ASSERT_TRUE(RunToEnd(second, secondWindow, damaged));
    // No handle remains after the failed run, and the folder is gone.
    EXPECT_TRUE(damaged.holds->handles.empty());
    EXPECT_FALSE(Exists(failed.path()));
}

TEST(ExtractThread, EveryCodecArchiveExtractsThroughTheWorker) {
    // Each archive must give the same basic set; SCOPED_TRACE names the archive in any failure.
    for (const wchar_t* name : {L"lzma.7z", L"ppmd.7z", L"bcj2.7z", L"arm64.7z", L"delta.7z", L"copy.7z",
                                L"solid.7z", L"nonsolid.7z"}) {
        SCOPED_TRACE(Narrow(name));
        ExtractFolder out;
        CExtractThread worker;
        TestWindow window;
        // ASSERT ends the whole test at the first archive whose run does not end properly.
        ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(name), out.path(), true)));
        EXPECT_EQ(window.Outline(), kDone);
        EXPECT_TRUE(SameTree(ReadFolder(out.path()), Expected(L"basic")));
        EXPECT_TRUE(Monotonic(window.progress));
        ASSERT_FALSE(window.progress.empty());
        EXPECT_EQ(window.progress.back(), 1000u);
    }
}

TEST(ExtractThread, RecordsEntriesInEngineOrderWithFoldersEndingInABackslash) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"special.7z"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kDone);
    const Tree expected = Expected(L"special");
    EXPECT_TRUE(SameTree(ReadFolder(out.path()), expected));

    // The entries the worker recorded during the run, kept after it.
    const std::vector<std::wstring>& entries = worker.GetExtractedEntries();
    const std::set<std::wstring> recorded(entries.begin(), entries.end());
    // The size equals files plus folders, so together with the set checks below each expected
    // entry appears once and nothing else was recorded.
    EXPECT_EQ(entries.size(), expected.files.size() + expected.folders.size());
    // Folders are recorded with a trailing backslash, files without one.
    for (const auto& folder : expected.folders) EXPECT_TRUE(recorded.count(folder + L"\\")) << Narrow(folder);
    for (const auto& file : expected.files) EXPECT_TRUE(recorded.count(file.first)) << Narrow(file.first);
    EXPECT_TRUE(recorded.count(L"emptydir\\"));
    // Widen turns the UTF-8 literal into UTF-16 to match the recorded non-ASCII path.
    EXPECT_TRUE(recorded.count(Widen("日本語\\ファイル.txt")));
}

TEST(ExtractThread, ArchiveOfEmptyEntriesOnlySendsNoProgress) {
    ExtractFolder out;
    // Created first, since the archive is written into it and the output goes to a subfolder.
    out.Create();
    const std::wstring archive = out.path() + L"empty.7z";
    // Two folders and an empty file: no entry has data, so the archive has no streams at all.
    WriteAll(archive,
             MakeStoredArchive({{L"docs", true, {}}, {L"empty.txt", false, {}}, {L"docs/inner", true, {}}}));
    const std::wstring dir = out.path() + L"out\\";
    CExtractThread worker;
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(archive, dir, true)));
    EXPECT_EQ(window.Outline(), kDone);
    EXPECT_TRUE(window.progress.empty());  // the total is 0
    // Archive order, with '/' turned into '\\' and a trailing '\\' on folders.
    EXPECT_EQ(worker.GetExtractedEntries(),
              (std::vector<std::wstring>{L"docs\\", L"empty.txt", L"docs\\inner\\"}));
    EXPECT_TRUE(IsFolder(dir + L"docs\\inner"));
    EXPECT_TRUE(Exists(dir + L"empty.txt"));
    EXPECT_EQ(ReadAll(dir + L"empty.txt"), "");
}

TEST(ExtractThread, FindsTheArchiveBehindAStubAndSkipsAFakeSignature) {
    ExtractFolder out;
    out.Create();
    const Bytes prefix = StubPrefix();
    // The stub part starts with the MZ bytes of the PE image.
    ASSERT_EQ(prefix.substr(0, 2), "MZ");
    // The program's own bytes hold the signature (the engine's constant), and
    // one more comes right in front of the real archive.
    EXPECT_NE(prefix.find(kSignature), Bytes::npos);
    const std::wstring package = out.path() + L"package.exe";
    // Order in the package: the program's bytes and configuration block, the fake signature, then
    // the real archive.
    WriteAll(package, prefix + FakeSignature() + ReadAll(DataPath(L"lzma2.7z")));
    const std::wstring dir = out.path() + L"out\\";
    CExtractThread worker;
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(package, dir, true)));
    EXPECT_EQ(window.Outline(), kDone);
    EXPECT_TRUE(SameTree(ReadFolder(dir), Expected(L"basic")));
    ASSERT_FALSE(window.progress.empty());
    EXPECT_EQ(window.progress.back(), 1000u);
}

TEST(ExtractThread, ArchiveMoreThan8MiBBehindTheStartIsNotFound) {
    // The engine looks for the signature in the first 8 MiB of the file only.
    ExtractFolder out;
    out.Create();
    const std::wstring package = out.path() + L"far.exe";
    // 8 MiB plus 4096 zero bytes (8392704 in all) put the archive's signature past the searched
    // range.
    WriteAll(package, Bytes((8u << 20) + 4096, '\0') + ReadAll(DataPath(L"lzma2.7z")));
    CExtractThread worker;
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(package, out.path() + L"out\\", true)));
    // Finding no archive fails the run, and the folder goes after the report.
    EXPECT_EQ(window.Outline(), kFailedAndDeleted);
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].kind, ExtractionErrorKind::SystemError);
    EXPECT_EQ(window.errors[0].code, 1u);  // S_FALSE: no archive
}

TEST(ExtractThread, ANewRunAfterAFailureStartsAfreshAndEntriesKeepGrowing) {
    // One worker object serves both runs, each with a window of its own.
    ExtractFolder first, second;
    CExtractThread worker;
    {
        TestWindow window;
        // damaged.7z extracts some entries before failing, which is why afterFirst is above zero.
        ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"damaged.7z"), first.path(), true)));
        EXPECT_EQ(window.Outline(), kFailedAndDeleted);
    }
    const std::size_t afterFirst = worker.GetExtractedEntries().size();
    EXPECT_GT(afterFirst, 0u);
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"lzma2.7z"), second.path(), true)));
    EXPECT_EQ(window.Outline(), kDone);
    EXPECT_TRUE(SameTree(ReadFolder(second.path()), Expected(L"basic")));
    // Entries are appended, not reset: afterFirst plus the basic files plus one for the folder
    // sub\\.
    EXPECT_EQ(worker.GetExtractedEntries().size(),
              afterFirst + Expected(L"basic").files.size() + 1);  // + sub\ .
    // The first run's folder was removed after its failure.
    EXPECT_FALSE(Exists(first.path()));
}

TEST(ExtractThread, StartWhileARunGoesOnIsRefused) {
    ExtractFolder out, other;
    CExtractThread worker;
    TestWindow window;
    window.passwordText = kPassword;
    bool refused = false;
    // The callback runs inside the worker's sent password question, so the worker is still within
    // its run when Start is called.
    window.onPassword = [&] {
        // The worker waits for this answer, so it certainly still runs.
        refused = !worker.Start(Params(DataPath(L"lzma2.7z"), other.path(), true));
    };
    // aes.7z makes the worker ask for the password, and so brings about the second Start.
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"aes.7z"), out.path(), true)));
    EXPECT_TRUE(refused);
    EXPECT_EQ(window.Outline(), kDone);
    EXPECT_TRUE(SameTree(ReadFolder(out.path()), Expected(L"basic")));  // the first parameters stayed
    // The refused parameters led to nothing being created.
    EXPECT_FALSE(Exists(other.path()));
}

// ---- overwrite question ----

struct OverwriteCase {
    // The value returned to every overwrite question of the run.
    LRESULT reply;
    std::size_t questions;  // for the two changed files of the 5 entries
    bool replaced;
    bool cancelled;
};

// Each instance below gives one reply and the outcome it must lead to.
class ExtractThreadOverwrite : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(ExtractThreadOverwrite, ReplyDecidesForTheExistingFiles) {
    const OverwriteCase& c = GetParam();
    ExtractFolder out;
    // The folder then holds every basic file, two of them with other contents.
    ASSERT_NO_FATAL_FAILURE(PrepareChangedCopy(out.path()));
    // Also the unchanged files exist, so every file is asked about unless an
    // "all" answer or a cancel ends the questions.
    const std::size_t files = Expected(L"basic").files.size();

    CExtractThread worker;
    TestWindow window;
    window.overwriteReply = c.reply;
    // deleteOnFailure is off, so a cancel keeps the folder.
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"lzma2.7z"), out.path(), false)));
    EXPECT_EQ(window.Outline(), c.cancelled ? kCancelled : kDone);
    // A case's questions value of 0 stands for one question per file.
    EXPECT_EQ(window.overwriteQuestions.size(), c.questions == 0 ? files : c.questions);
    // ASSERT so that overwriteQuestions[0] below exists.
    ASSERT_FALSE(window.overwriteQuestions.empty());
    // The question names the existing file with its full path.
    bool namesAFile = false;
    // The first question may concern any file, so it is matched against each basic name.
    for (const auto& name : {L"text.txt", L"code.bin", L"random.bin", L"sub\\nested.txt"})
        namesAFile = namesAFile || SamePath(window.overwriteQuestions[0], out.path() + name);
    EXPECT_TRUE(namesAFile) << Narrow(window.overwriteQuestions[0]);

    // A replacing reply restores the basic set exactly; otherwise the two changed files must still
    // hold their changed text.
    if (c.replaced) {
        EXPECT_TRUE(SameTree(ReadFolder(out.path()), Expected(L"basic")));
    } else {
        EXPECT_EQ(ReadAll(out.path() + L"text.txt"), "changed text");
        EXPECT_EQ(ReadAll(out.path() + L"code.bin"), "changed code");
    }
    if (c.cancelled) {
        EXPECT_TRUE(IsFolder(out.path()));  // no removal without deleteOnFailure
    }
}

// Replies 0 to 4 carry the meanings noted beside them; 5 and -1 must act like 2.
INSTANTIATE_TEST_SUITE_P(
    ExtractThread, ExtractThreadOverwrite,
    ::testing::Values(OverwriteCase{0, 0, true, false},   // yes: asked for each, each replaced
                      OverwriteCase{1, 1, true, false},   // yes to all: asked once
                      OverwriteCase{2, 0, false, false},  // no: asked for each, each kept
                      OverwriteCase{3, 1, false, false},  // no to all: asked once
                      OverwriteCase{4, 1, false, true},   // cancel
                      OverwriteCase{5, 0, false, false},  // anything else is no
                      OverwriteCase{-1, 0, false, false}),
    [](const ::testing::TestParamInfo<OverwriteCase>& test) {
        // Test names may hold only letters, digits and underscores, so -1 becomes "ReplyMinus1"
        // and 4 "Reply4".
        return "Reply" + std::string(test.param.reply < 0 ? "Minus" : "") +
               std::to_string(test.param.reply < 0 ? -test.param.reply : test.param.reply);
    });

TEST(ExtractThread, OverwriteCancelRemovesTheFolderWhenAsked) {
    ExtractFolder out;
    ASSERT_NO_FATAL_FAILURE(PrepareChangedCopy(out.path()));
    CExtractThread worker;
    TestWindow window;
    // Reply 4 cancels at the first question.
    window.overwriteReply = 4;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"lzma2.7z"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kCancelledAndDeleted);
    // A cancel sends no error report.
    EXPECT_TRUE(window.errors.empty());
    EXPECT_FALSE(Exists(out.path()));
}

// ---- stop request ----

TEST(ExtractThread, StopRequestTakesEffectAtTheNextProgressCallAndRemovesTheFolder) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    // Every progress message requests a stop.
    window.onProgress = [&](std::uint32_t) { worker.Stop(false); };  // as the dialog's confirmed cancel
    // mt-lzma2.7z unpacks to 8 MiB, which leaves room for progress messages before the end.
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"mt-lzma2.7z"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kCancelledAndDeleted);
    // The progress call that saw the request was the last one.
    EXPECT_EQ(window.progress.size(), 1u);
    EXPECT_LT(window.progress[0], 1000u);
    EXPECT_TRUE(window.errors.empty());
    EXPECT_FALSE(Exists(out.path()));
}

TEST(ExtractThread, StopRequestWithoutDeleteOnFailureKeepsWhatWasExtracted) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    // The same stop at the first progress, but with deleteOnFailure off.
    window.onProgress = [&](std::uint32_t) { worker.Stop(false); };
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"mt-lzma2.7z"), out.path(), false)));
    EXPECT_EQ(window.Outline(), kCancelled);
    // The folder and what was extracted into it stay.
    EXPECT_TRUE(IsFolder(out.path()));
}

// ---- failures ----

TEST(ExtractThread, DamagedArchiveIsABadArchiveAndTheFolderGoesAfterTheReport) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    // The window notes at the error report whether this folder still exists.
    window.watchedFolder = out.path();
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"damaged.7z"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kFailedAndDeleted);
    ASSERT_EQ(window.errors.size(), 1u);
    const ErrorCopy& error = window.errors[0];
    EXPECT_EQ(error.kind, ExtractionErrorKind::BadArchive);
    // Either of the two codes that the classification tests count as bad archives is accepted.
    EXPECT_TRUE(error.code == 0x8007000Du || error.code == 0x80070017u) << std::hex << error.code;
    EXPECT_TRUE(error.message.empty());
    EXPECT_TRUE(error.item.empty());
    EXPECT_EQ(error.requiredSize, 0u);
    // The folder existed at the report and is gone after the run: removal follows the report.
    EXPECT_TRUE(error.watchedFolderExisted);  // removed only after the report
    EXPECT_FALSE(Exists(out.path()));
}

TEST(ExtractThread, CrcMismatchIsABadArchiveWithTheCrcCode) {
    ExtractFolder out;
    out.Create();
    const std::wstring archive = out.path() + L"crc.7z";
    StoredArchiveOptions options;
    options.breakCrc = true;
    // One stored file whose CRC in the header cannot match its data.
    WriteAll(archive,
             MakeStoredArchive({{L"stored.txt", false, "A stored entry with a wrong CRC.\n"}}, options));
    CExtractThread worker;
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(archive, out.path() + L"out\\", true)));
    EXPECT_EQ(window.Outline(), kFailedAndDeleted);
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].kind, ExtractionErrorKind::BadArchive);
    // The CRC code, one of the two bad-archive codes in the classification tests.
    EXPECT_EQ(window.errors[0].code, 0x80070017u);
    EXPECT_FALSE(Exists(out.path() + L"out\\"));
}

TEST(ExtractThread, StoredEntriesOfAHandMadeArchiveExtract) {
    ExtractFolder out;
    out.Create();
    const std::wstring archive = out.path() + L"stored.7z";
    // A folder, a file inside it and a top-level file, stored uncompressed, each file in a block
    // of its own.
    WriteAll(archive, MakeStoredArchive({{L"docs", true, {}},
                                         {L"docs/readme.txt", false, "Read me.\n"},
                                         {L"setup.ini", false, "[main]\nvalue=1\n"}}));
    const std::wstring dir = out.path() + L"out\\";
    CExtractThread worker;
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(archive, dir, true)));
    EXPECT_EQ(window.Outline(), kDone);
    EXPECT_EQ(ReadAll(dir + L"docs\\readme.txt"), "Read me.\n");
    EXPECT_EQ(ReadAll(dir + L"setup.ini"), "[main]\nvalue=1\n");
    // Archive order, with backslashes and a trailing one on the folder.
    EXPECT_EQ(worker.GetExtractedEntries(),
              (std::vector<std::wstring>{L"docs\\", L"docs\\readme.txt", L"setup.ini"}));
    ASSERT_FALSE(window.progress.empty());
    EXPECT_EQ(window.progress.back(), 1000u);
}

TEST(ExtractThread, UnsupportedMethodIsASystemErrorNotImplemented) {
    ExtractFolder out;
    out.Create();
    const std::wstring archive = out.path() + L"unknown-method.7z";
    StoredArchiveOptions options;
    // Four id bytes that name no method the engine knows.
    options.coderId = Bytes("\x0A\x0B\x0C\x0D", 4);
    WriteAll(archive,
             MakeStoredArchive({{L"stored.txt", false, "Packed by a method nobody knows.\n"}}, options));
    CExtractThread worker;
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(archive, out.path() + L"out\\", true)));
    EXPECT_EQ(window.Outline(), kFailedAndDeleted);
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].kind, ExtractionErrorKind::SystemError);
    EXPECT_EQ(window.errors[0].code, 0x80004001u);  // E_NOTIMPL
    // The error names the entry that was being extracted.
    EXPECT_EQ(window.errors[0].item, L"stored.txt");
}

TEST(ExtractThread, MessageErrorTextWinsOverTheCode) {
    // A folder holds the name of a file of the archive; the engine cannot
    // replace it and says so through MessageError.
    ExtractFolder out;
    out.Create();
    // A folder takes the name of the archive's text.txt, and keep.me makes it non-empty.
    ASSERT_TRUE(::CreateDirectoryW((out.path() + L"text.txt").c_str(), nullptr));
    WriteAll(out.path() + L"text.txt\\keep.me", "not empty");
    CExtractThread worker;
    TestWindow window;
    // Reply 0 says yes, so the engine tries to replace the folder and fails.
    window.overwriteReply = 0;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"lzma2.7z"), out.path(), false)));
    // With deleteOnFailure off the outline has no deleting step.
    EXPECT_EQ(window.Outline(), kFailed);
    ASSERT_EQ(window.errors.size(), 1u);
    const ErrorCopy& error = window.errors[0];
    EXPECT_EQ(error.kind, ExtractionErrorKind::EngineError);
    // An engine text comes with code 0, and the text must name text.txt.
    EXPECT_EQ(error.code, 0u);
    EXPECT_NE(error.message.find(L"text.txt"), std::wstring::npos) << Narrow(error.message);
    EXPECT_TRUE(error.item.empty());
    std::printf("[   INFO   ] %s\n", Narrow(error.message).c_str());
}

TEST(ExtractThread, LockedReadOnlyFileGivesTheEngineText) {
    ExtractFolder out;
    ASSERT_NO_FATAL_FAILURE(PrepareChangedCopy(out.path()));
    const std::wstring locked = out.path() + L"text.txt";
    // The changed copy's text.txt is made read-only.
    ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    // Opened with no sharing, so no other open of the file succeeds while holder lives.
    riviru::win::unique_file holder(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder);
    CExtractThread worker;
    TestWindow window;
    // Yes to all, so text.txt is tried without further questions.
    window.overwriteReply = 1;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"lzma2.7z"), out.path(), false)));
    EXPECT_EQ(window.Outline(), kFailed);
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].kind, ExtractionErrorKind::EngineError);
    EXPECT_NE(window.errors[0].message.find(L"text.txt"), std::wstring::npos)
        << Narrow(window.errors[0].message);
    std::printf("[   INFO   ] %s\n", Narrow(window.errors[0].message).c_str());
    // Releases the file and clears the read-only flag so the folder's clean-up can remove it; the
    // contents show the run did not replace it.
    holder.reset();
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadAll(locked), "changed text");
}

TEST(ExtractThread, OutputFolderNamingAFileIsASystemErrorForThatFolder) {
    ExtractFolder out;
    out.Create();
    // A plain file where the output folder is meant to go.
    const std::wstring file = out.path() + L"occupied";
    WriteAll(file, "a file, not a folder");
    CExtractThread worker;
    TestWindow window;
    // The trailing backslash makes the file's path name a folder.
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"lzma2.7z"), file + L"\\", true)));
    EXPECT_EQ(window.Outline(), kFailedAndDeleted);
    ASSERT_EQ(window.errors.size(), 1u);
    const ErrorCopy& error = window.errors[0];
    EXPECT_EQ(error.kind, ExtractionErrorKind::SystemError);
    EXPECT_NE(error.code, 0u);
    // A Win32 error code fits in 16 bits; a failure HRESULT has its high bit set and would not.
    EXPECT_LE(error.code, 0xFFFFu) << "a Win32 error code, not an HRESULT";
    EXPECT_EQ(error.item, file + L"\\");
    EXPECT_EQ(ReadAll(file), "a file, not a folder");  // the clean-up removes no file
    // Nothing is recorded, since no entry was extracted.
    EXPECT_TRUE(worker.GetExtractedEntries().empty());
    std::printf("[   INFO   ] folder creation over a file: error %u\n", static_cast<unsigned>(error.code));
}

// A normal run's folder was made by the run: the worker neither creates a
// missing one nor extracts into a file in its place.
TEST(ExtractThread, FolderMadeByTheRunIsNeverCreatedOrReplaced) {
    ExtractFolder out;
    out.Create();
    const std::wstring file = out.path() + L"occupied";
    WriteAll(file, "a file, not a folder");
    const std::wstring missing = out.path() + L"missing\\";
    // One run with a missing folder, one with a file standing in the folder's place.
    for (const std::wstring& dir : {missing, file + L"\\"}) {
        CExtractThread worker;
        TestWindow window;
        ExtractThreadParams params = Params(DataPath(L"lzma2.7z"), dir, true);
        // folderCreated tells the worker the folder already exists, so it does not create one.
        params.folderCreated = true;
        ASSERT_TRUE(RunToEnd(worker, window, params));
        EXPECT_EQ(window.Outline(), kFailedAndDeleted);
        ASSERT_EQ(window.errors.size(), 1u);
        EXPECT_EQ(window.errors[0].kind, ExtractionErrorKind::SystemError);
        // Both cases give the path-not-found error as an HRESULT.
        EXPECT_EQ(window.errors[0].code,
                  static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)));
        EXPECT_EQ(window.errors[0].item, dir);
        EXPECT_TRUE(worker.GetExtractedEntries().empty());
    }
    // The missing folder was not created and the file kept its contents.
    EXPECT_FALSE(IsFolder(missing));
    EXPECT_EQ(ReadAll(file), "a file, not a folder");
}

TEST(ExtractThread, MissingArchiveIsAnEngineErrorWithTheEngineText) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    // no-such.7z does not exist; the engine's text must name it.
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"no-such.7z"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kFailedAndDeleted);
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].kind, ExtractionErrorKind::EngineError);
    EXPECT_NE(window.errors[0].message.find(L"no-such.7z"), std::wstring::npos);
    EXPECT_TRUE(window.errors[0].item.empty());
    EXPECT_FALSE(Exists(out.path()));
    std::printf("[   INFO   ] %s\n", Narrow(window.errors[0].message).c_str());
}

TEST(ExtractThread, ArchivePathNamingAFolderIsAnEngineError) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    // expected is a folder of the test data, not a file.
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"expected"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kFailedAndDeleted);
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].kind, ExtractionErrorKind::EngineError);
    EXPECT_FALSE(window.errors[0].message.empty());
    std::printf("[   INFO   ] %s\n", Narrow(window.errors[0].message).c_str());
}

TEST(ExtractThread, FileThatIsNoArchiveIsASystemErrorOfTheOpen) {
    ExtractFolder out;
    out.Create();
    const std::wstring archive = out.path() + L"plain.bin";
    // 100000 bytes of 'x' hold no 7z signature.
    WriteAll(archive, Bytes(100000, 'x'));
    CExtractThread worker;
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(archive, out.path() + L"out\\", true)));
    EXPECT_EQ(window.Outline(), kFailedAndDeleted);
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].kind, ExtractionErrorKind::SystemError);
    EXPECT_EQ(window.errors[0].code, 1u);  // S_FALSE, the engine's "not an archive"
}

// ---- password ----

TEST(ExtractThread, PasswordReplyOneWithTheRightPasswordExtracts) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    window.passwordText = kPassword;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"aes.7z"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kDone);
    EXPECT_EQ(window.passwordRequests, 1);  // asked once, then reused
    EXPECT_EQ(window.passwordCapacity, 1024);
    EXPECT_TRUE(SameTree(ReadFolder(out.path()), Expected(L"basic")));
}

TEST(ExtractThread, PasswordReplyZeroCancels) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    window.passwordText = kPassword;  // in the buffer, but not confirmed
    // 0 cancels even though the buffer holds the right password.
    window.passwordReply = 0;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"aes.7z"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kCancelledAndDeleted);
    EXPECT_EQ(window.passwordRequests, 1);
    EXPECT_TRUE(window.errors.empty());
    EXPECT_FALSE(Exists(out.path()));
}

TEST(ExtractThread, PasswordDialogCancelValueTwoCancels) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    // No text is set; the reply alone cancels.
    window.passwordReply = 2;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"aes.7z"), out.path(), false)));
    EXPECT_EQ(window.Outline(), kCancelled);
}

// Each wrong password is reported as one, and the run tries again from the
// first entry until the last try.
const Outline kThreeWrongPasswords{WM_SFX_EXTRACT_ERROR, WM_SFX_EXTRACT_ERROR, WM_SFX_EXTRACT_ERROR,
                                   WM_SFX_DELETING, WM_SFX_EXTRACT_FAILED};

TEST(ExtractThread, AWrongPasswordIsAskedForAgainThenTheRunFails) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    // The same wrong text is given at every question.
    window.passwordText = L"wrong";
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"aes.7z"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kThreeWrongPasswords);
    // One question per allowed try, and one wrong-password report per try, as the outline shows.
    EXPECT_EQ(window.passwordRequests, CExtractThread::kPasswordAttempts);
    ASSERT_EQ(window.errors.size(), 3u);
    for (const auto& error : window.errors) {
        EXPECT_EQ(error.kind, ExtractionErrorKind::WrongPassword);
        // The same code for every wrong try.
        EXPECT_EQ(error.code, 0x80070056u) << std::hex << error.code;
    }
    EXPECT_FALSE(Exists(out.path()));
}

TEST(ExtractThread, TheRightPasswordAtTheSecondTryWritesEveryFileAnew) {
    // Extract-only into a folder of its own: the files of the wrong try are
    // this run's, so they are written again without an overwrite question.
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    window.passwordText = L"wrong";
    // Changes the text only after the buffer is filled, so the first try gets "wrong" and the
    // second the right password.
    window.onPassword = [&] { window.passwordText = kPassword; };  // the next question gets the right one
    window.overwriteReply = 3;  // no to all: an overwrite question would keep the wrong files
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"aes.7z"), out.path(), false)));
    // One error for the wrong try, then done.
    EXPECT_EQ(window.Outline(), (Outline{WM_SFX_EXTRACT_ERROR, WM_SFX_EXTRACT_DONE}));
    EXPECT_EQ(window.passwordRequests, 2);
    // No question came, so reply 3 was never used.
    EXPECT_TRUE(window.overwriteQuestions.empty());
    EXPECT_TRUE(SameTree(ReadFolder(out.path()), Expected(L"basic")));
}

TEST(ExtractThread, PasswordFillingTheWholeBufferIsCutInsideIt) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    window.fillWholeBuffer = true;  // no terminating zero: the worker must not read past the buffer
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"aes.7z"), out.path(), true)));
    // The 1024 'p' characters fail as a password on every try, exactly like a wrong one.
    EXPECT_EQ(window.Outline(), kThreeWrongPasswords);  // a wrong password, nothing worse
    ASSERT_EQ(window.errors.size(), 3u);
    EXPECT_EQ(window.errors[0].kind, ExtractionErrorKind::WrongPassword);
}

TEST(ExtractThread, EncryptedHeadersCannotBeOpenedAndNoPasswordIsAsked) {
    ExtractFolder out;
    CExtractThread worker;
    TestWindow window;
    // The right password is available but never asked for.
    window.passwordText = kPassword;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"aes-headers.7z"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kFailedAndDeleted);
    // The open fails before any entry is decoded, so no password question comes.
    EXPECT_EQ(window.passwordRequests, 0);
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_EQ(window.errors[0].kind, ExtractionErrorKind::SystemError);
    EXPECT_NE(window.errors[0].code, 0u);
    EXPECT_TRUE(window.errors[0].message.empty());
    EXPECT_FALSE(Exists(out.path()));
    std::printf("[   INFO   ] encrypted headers: code 0x%08X\n",
                static_cast<unsigned>(window.errors[0].code));
}

// ---- free space ----

// Needs a small file system: SFX_SMALL_FS names a folder on it (a Windows
// path, or a Linux path seen through drive Z:), for instance a 4 MiB tmpfs.
// The test environment gives its drive root (S:\): the extraction walks the
// target from its drive's root and refuses links on the way, and Wine lists
// a mount point under Z: as one.
TEST(ExtractThread, NotEnoughFreeSpaceIsDiskFullWithTheRequiredSize) {
    wchar_t value[MAX_PATH] = {};
    // 0 means the variable is not set.
    if (::GetEnvironmentVariableW(L"SFX_SMALL_FS", value, MAX_PATH) == 0)
        GTEST_SKIP() << "SFX_SMALL_FS is not set: it names a folder on a small file system "
                        "(mount -t tmpfs -o size=4m tmpfs DIR), which this test needs";
    // The value may be a Linux path, mapped through drive Z:.
    const std::wstring base = FromLinuxPath(value);
    ULARGE_INTEGER available{};
    ASSERT_TRUE(::GetDiskFreeSpaceExW(base.c_str(), &available, nullptr, nullptr)) << Narrow(base);
    // 8u << 20 = 8388608 bytes.
    const std::uint64_t bigTotal = 8u << 20;  // mt-lzma2.7z unpacks to 8 MiB
    // With 9 MiB or more free the first half could succeed, so the test is skipped.
    if (available.QuadPart >= bigTotal + (1u << 20))
        GTEST_SKIP() << Narrow(base) << " has " << available.QuadPart << " bytes free, more than 9 MiB";

    {
        // A folder on the small file system, removed at the end of this block.
        ExtractFolder out(base);
        CExtractThread worker;
        TestWindow window;
        ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"mt-lzma2.7z"), out.path(), true)));
        EXPECT_EQ(window.Outline(), kFailedAndDeleted);
        ASSERT_EQ(window.errors.size(), 1u);
        const ErrorCopy& error = window.errors[0];
        EXPECT_EQ(error.kind, ExtractionErrorKind::SystemError);
        EXPECT_EQ(error.code, 0x80070070u);
        // The required size is the archive's whole unpacked total.
        EXPECT_EQ(error.requiredSize, bigTotal);
        EXPECT_TRUE(error.item.empty());  // no entry was prepared yet
        // The check fails before any data is written, so no progress came.
        EXPECT_TRUE(window.progress.empty());
        EXPECT_FALSE(Exists(out.path()));
    }
    // What fits with a mebibyte to spare is extracted on the same file system.
    const Tree basic = Expected(L"basic");
    // The basic set's total size, summed from its files.
    std::uint64_t basicTotal = 0;
    for (const auto& file : basic.files) basicTotal += file.second.size();
    // Needs the basic total plus 1 MiB plus 256 KiB free; less skips the second half.
    if (available.QuadPart < basicTotal + (1u << 20) + (256u << 10))
        GTEST_SKIP() << "too small for the second half: " << available.QuadPart << " bytes free";
    ExtractFolder out(base);
    CExtractThread worker;
    TestWindow window;
    ASSERT_TRUE(RunToEnd(worker, window, Params(DataPath(L"lzma2.7z"), out.path(), true)));
    EXPECT_EQ(window.Outline(), kDone);
    EXPECT_TRUE(SameTree(ReadFolder(out.path()), basic));
}

// ---- the classification of what the engine throws ----

namespace {

// One classification's result: whether it is reported, and the error filled in.
struct Described {
    bool reported = false;
    ExtractionError error;
};

// Runs raise and, if it throws, hands the current exception to DescribeExtractionException with
// the item "sub\\item.txt" and the size 4242; without a throw, reported stays false.
template <typename Raise>
Described DescribeThrown(Raise raise) {
    Described described;
    try {
        raise();
    } catch (...) {
        // Called inside catch (...), where the thrown object is still the current exception for
        // the function to examine.
        described.reported = DescribeExtractionException(described.error, L"sub\\item.txt", 4242);
    }
    return described;
}

}  // namespace

TEST(ExtractThreadClassification, AbortIsACancelWithoutReport) {
    // E_ABORT means a cancel, so nothing is reported.
    EXPECT_FALSE(DescribeThrown([] { throw CSystemException(E_ABORT); }).reported);
}

TEST(ExtractThreadClassification, InvalidDataAndCrcErrorsAreBadArchives) {
    // The same two codes the damaged-archive and CRC runs accept.
    for (const HRESULT code : {static_cast<HRESULT>(0x8007000D), static_cast<HRESULT>(0x80070017)}) {
        const Described d = DescribeThrown([code] { throw CSystemException(code); });
        EXPECT_TRUE(d.reported);
        EXPECT_EQ(d.error.kind, ExtractionErrorKind::BadArchive);
        // The code keeps the HRESULT's bits unchanged.
        EXPECT_EQ(d.error.code, static_cast<std::uint32_t>(code));
        EXPECT_TRUE(d.error.item.empty());
        EXPECT_TRUE(d.error.message.empty());
        EXPECT_EQ(d.error.requiredSize, 0u);
    }
}

TEST(ExtractThreadClassification, OtherSystemExceptionsNameTheItem) {
    const Described denied = DescribeThrown([] { throw CSystemException(E_ACCESSDENIED); });
    EXPECT_TRUE(denied.reported);
    EXPECT_EQ(denied.error.kind, ExtractionErrorKind::SystemError);
    EXPECT_EQ(denied.error.code, static_cast<std::uint32_t>(E_ACCESSDENIED));
    // The item passed to the classifier becomes the error's item.
    EXPECT_EQ(denied.error.item, L"sub\\item.txt");
    EXPECT_EQ(denied.error.requiredSize, 0u);

    // The disk-full code of the free-space test.
    const Described full = DescribeThrown([] { throw CSystemException(static_cast<HRESULT>(0x80070070)); });
    EXPECT_EQ(full.error.kind, ExtractionErrorKind::SystemError);
    EXPECT_EQ(full.error.requiredSize, 4242u);  // only disk full carries the size

    const Described win32 = DescribeThrown([] { throw CSystemException(ERROR_ALREADY_EXISTS); });
    EXPECT_EQ(win32.error.kind, ExtractionErrorKind::SystemError);
    // A plain Win32 number is kept as it is, not turned into an HRESULT.
    EXPECT_EQ(win32.error.code, 183u);
}

TEST(ExtractThreadClassification, EngineNumbersAndTextsAreEngineErrors) {
    // An engine exit code: the number becomes the code, with no text or item.
    const Described exitCode = DescribeThrown([] { throw NExitCode::kMemoryError; });
    EXPECT_EQ(exitCode.error.kind, ExtractionErrorKind::EngineError);
    EXPECT_EQ(exitCode.error.code, 8u);
    EXPECT_TRUE(exitCode.error.message.empty());
    EXPECT_TRUE(exitCode.error.item.empty());

    // Any thrown int is classified the same way.
    const Described number = DescribeThrown([] { throw 42; });
    EXPECT_EQ(number.error.kind, ExtractionErrorKind::EngineError);
    EXPECT_EQ(number.error.code, 42u);

    // A thrown UString becomes the message, with code 0.
    const Described wide = DescribeThrown([] { throw UString(L"Gr\u00FC\u00DFe from the engine"); });
    EXPECT_EQ(wide.error.kind, ExtractionErrorKind::EngineError);
    EXPECT_EQ(wide.error.message, L"Gr\u00FC\u00DFe from the engine");
    EXPECT_EQ(wide.error.code, 0u);

    // An AString is widened into the message.
    const Described narrow = DescribeThrown([] { throw AString("can't decompress folder"); });
    EXPECT_EQ(narrow.error.kind, ExtractionErrorKind::EngineError);
    EXPECT_EQ(narrow.error.message, L"can't decompress folder");

    // A thrown string literal is taken as the text too.
    const Described literal = DescribeThrown([] { throw "there is no such archive"; });
    EXPECT_EQ(literal.error.kind, ExtractionErrorKind::EngineError);
    EXPECT_EQ(literal.error.message, L"there is no such archive");
}

TEST(ExtractThreadClassification, OtherExceptionsStillGiveOneEngineErrorReport) {
    // bad_alloc still gets a report with some text.
    const Described memory = DescribeThrown([] { throw std::bad_alloc(); });
    EXPECT_TRUE(memory.reported);
    EXPECT_EQ(memory.error.kind, ExtractionErrorKind::EngineError);
    EXPECT_FALSE(memory.error.message.empty());

    // The what() text of a standard exception ends up in the message.
    const Described standard = DescribeThrown([] { throw std::runtime_error("disk went away"); });
    EXPECT_TRUE(standard.reported);
    EXPECT_EQ(standard.error.kind, ExtractionErrorKind::EngineError);
    EXPECT_NE(standard.error.message.find(L"went away"), std::wstring::npos)
        << Narrow(standard.error.message);

    // A type the classifier has no case for still gives a report with a text.
    const Described unknown = DescribeThrown([] { throw 2.5; });
    EXPECT_TRUE(unknown.reported);
    EXPECT_EQ(unknown.error.kind, ExtractionErrorKind::EngineError);
    EXPECT_FALSE(unknown.error.message.empty());
}
