// The 7-Zip engine compiled into the stub, driven through its library
// interfaces: the registry, the stub's own call sequence (SevenZipArchive:
// the 7z handler opened over a stream, IInArchive::Extract) into memory, and
// the engine's Extract() entry point with open and extraction callbacks into
// a folder. The archives come from Debian's 7zz at build time
// (tests/win/data/make-archives.sh), with the files they must hold.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include "7zip/Common/CreateCoder.h"
#include "7zip/Common/FileStreams.h"
#include "7zip/Common/RegisterCodec.h"
#include "7zip/IPassword.h"
#include "7zip/PropID.h"
#include "7zip/UI/Common/Extract.h"
#include "TestFileSystem.h"
#include "Windows/PropVariant.h"
#include "engine/SevenZipArchive.h"
#include "riviru/win/UniqueResource.h"
#include "sfx/DecoderMethods.h"

// The engine's table of statically registered codecs (CreateCoder.cpp).
extern unsigned g_NumCodecs;
// The registered codec table and its count, walked directly to list every codec that has a
// decoder.
extern const CCodecInfo* g_Codecs[];

namespace {

using test::Bytes;
using test::ReadAll;
using test::ReadTree;
using test::Tree;
using test::WriteAll;

// The password the AES test archives must be decoded with.
const wchar_t kPassword[] = L"Secret-Pa55w0rd";

// The first call measures the UTF-8 text including its terminator (length -1), the second fills
// the string, and the resize drops the terminator. If the conversion fails, n is 0 and the result
// is empty.
std::wstring Widen(const char* utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), n);
    text.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    return text;
}

// Turns forward slashes into backslashes, so that names reported by the engine and paths built
// from the build folder compare equal to the Windows-style names of a Tree.
std::wstring Normalized(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// The build tree's data folder, seen through Wine's drive Z:.
std::wstring DataPath(const std::wstring& name) {
    // For example, a data folder "/b/data" and name "lzma.7z" give "Z:\b\data\lzma.7z".
    return Normalized(L"Z:" + Widen(SFX_ENGINE_TEST_DATA) + L"/" + name);
}

// Reads the files and folders an archive must hold from expected/<set>/ into a Tree.
Tree Expected(const std::wstring& set) {
    Tree tree;
    ReadTree(DataPath(L"expected/" + set + L"/"), L"", tree);
    return tree;
}

// Characters outside ASCII become '?'.
std::string Narrow(const std::wstring& text) {  // for messages only
    std::string s;
    for (const wchar_t c : text) s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

// Names what differs; never prints the contents, which can be megabytes.
::testing::AssertionResult SameTree(const Tree& actual, const Tree& expected) {
    // Every difference is collected into one failure message, checking both directions: missing
    // and differing files, unexpected files, then missing and unexpected folders.
    std::string problems;
    const auto narrow = Narrow;
    for (const auto& [name, bytes] : expected.files) {
        const auto it = actual.files.find(name);
        if (it == actual.files.end())
            problems += " missing file " + narrow(name) + ";";
        else if (it->second != bytes)
            problems += " " + narrow(name) + " differs (" + std::to_string(it->second.size()) +
                        " bytes, expected " + std::to_string(bytes.size()) + ");";
    }
    for (const auto& entry : actual.files)
        if (!expected.files.count(entry.first)) problems += " unexpected file " + narrow(entry.first) + ";";
    for (const auto& name : expected.folders)
        if (!actual.folders.count(name)) problems += " missing folder " + narrow(name) + ";";
    for (const auto& name : actual.folders)
        if (!expected.folders.count(name)) problems += " unexpected folder " + narrow(name) + ";";
    if (problems.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problems;
}

unsigned CountThreadsOfThisProcess() {
    // Takes a snapshot of every thread in the system and counts those owned by this process;
    // unique_file closes the snapshot. It returns 0 when no snapshot can be taken.
    riviru::win::unique_file snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return 0;
    THREADENTRY32 entry{};
    // Thread32First needs dwSize set to the structure's size before the first call.
    entry.dwSize = sizeof entry;
    unsigned count = 0;
    for (BOOL ok = ::Thread32First(snapshot.get(), &entry); ok; ok = ::Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
    return count;
}

// The caller receives the allocated BSTR and owns it; a failed allocation gives E_OUTOFMEMORY.
HRESULT CopyPassword(const std::wstring& password, BSTR* out) {
    *out = ::SysAllocString(password.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

// COM interfaces have no virtual destructor by design: an object deletes
// itself in Release, through its most derived type (Com below).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Adds reference counting to a callback class; objects live on the heap and
// are held through CMyComPtr.
template <typename T>
class Com final : public T {
public:
    using T::T;
    // Starts from zero, so the first AddRef, made by CMyComPtr or by Answer, gives the object its
    // first reference.
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++refs_; }
    // The object deletes itself when the last reference is released, through Com<T>, its most
    // derived type.
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    ULONG refs_ = 0;
};

// A callback object on the test's stack: counted, never deleted.
template <typename T>
class OnStack final : public T {
public:
    using T::T;
    // The count starts at one for the test's own ownership. Release never deletes, since the
    // object lives on the stack and ends with its scope.
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() noexcept override { return --refs_; }

private:
    ULONG refs_ = 1;
};

// Stores self as an I* and adds a reference. The template argument picks the base whose address is
// handed out, which matters for classes that inherit several interfaces, since each base has its
// own address.
template <typename I>
HRESULT Answer(I* self, void** out) {
    *out = self;
    self->AddRef();
    return S_OK;
}

// ---- IInArchive::Extract into memory ----

struct MemoryReport {
    // Both results start as E_FAIL, so an early return from ExtractToMemory leaves a report that
    // fails its checks.
    HRESULT open = E_FAIL;
    HRESULT extract = E_FAIL;
    Tree tree;
    // Keyed by the normalized entry path.
    std::map<std::wstring, Int32> results;  // per file, the engine's operation result
    std::set<std::wstring> methods;         // method names of the entries, parameters dropped
    bool solid = false;
    // Zero unless the handler reports a block count.
    UInt32 blocks = 0;
    int passwordRequests = 0;
};

class MemoryOutStream : public ISequentialOutStream {
public:
    // Holds a reference to its sink, a file entry inside the report's Tree, which must outlive the
    // stream.
    explicit MemoryOutStream(Bytes& sink) : sink_(sink) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
        if (iid == IID_IUnknown || iid == IID_ISequentialOutStream)
            return Answer<ISequentialOutStream>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* data, UInt32 size, UInt32* processed) noexcept override {
        // Appends every byte it is given and reports all of them as processed.
        sink_.append(static_cast<const char*>(data), size);
        if (processed) *processed = size;
        return S_OK;
    }

private:
    Bytes& sink_;
};

class MemoryExtractCallback : public IArchiveExtractCallback, public ICryptoGetTextPassword {
public:
    // The archive is not owned; it is used only to look up entry properties in GetStream.
    MemoryExtractCallback(IInArchive* archive, std::wstring password, MemoryReport& report)
        : archive_(archive), password_(std::move(password)), report_(report) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
        // IProgress is answered with the IArchiveExtractCallback pointer, since that interface
        // derives from IProgress.
        if (iid == IID_IUnknown || iid == IID_IArchiveExtractCallback || iid == IID_IProgress)
            return Answer<IArchiveExtractCallback>(this, out);
        if (iid == IID_ICryptoGetTextPassword) return Answer<ICryptoGetTextPassword>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE SetTotal(UInt64) noexcept override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64*) noexcept override { return S_OK; }

    // The engine asks in test mode (no stream wanted) for the files of a
    // block it could not decode.
    HRESULT STDMETHODCALLTYPE GetStream(UInt32 index, ISequentialOutStream** stream,
                                        Int32 mode) noexcept override {
        *stream = nullptr;
        try {
            // Each RINOK returns the failing HRESULT of a property lookup at once.
            NWindows::NCOM::CPropVariant path, isDir, method;
            RINOK(archive_->GetProperty(index, kpidPath, &path))
            RINOK(archive_->GetProperty(index, kpidIsDir, &isDir))
            RINOK(archive_->GetProperty(index, kpidMethod, &method))
            current_ = path.vt == VT_BSTR ? Normalized(path.bstrVal) : std::wstring();
            if (method.vt == VT_BSTR) AddMethods(method.bstrVal);
            // Folders are recorded in the tree, and current_ is cleared so that no operation
            // result is kept for them.
            if (isDir.vt == VT_BOOL && isDir.boolVal != VARIANT_FALSE) {
                report_.tree.folders.insert(current_);
                current_.clear();
                return S_OK;
            }
            // In test or skip mode, *stream stays null and nothing is written, but current_ is
            // kept so the result is still recorded.
            if (mode != NArchive::NExtract::NAskMode::kExtract) return S_OK;
            // files[current_] creates the entry, so an empty file still appears in the tree.
            auto* out = new Com<MemoryOutStream>(report_.tree.files[current_]);
            return Answer<ISequentialOutStream>(out, reinterpret_cast<void**>(stream));
        } catch (...) {
            // The method is noexcept, so an exception thrown while building strings or the stream
            // is turned into an HRESULT here.
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE PrepareOperation(Int32) noexcept override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetOperationResult(Int32 result) noexcept override {
        // The result goes to the path from the latest GetStream call.
        if (!current_.empty()) report_.results[current_] = result;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* password) noexcept override {
        ++report_.passwordRequests;
        return CopyPassword(password_, password);
    }

private:
    // Each space-separated token keeps only the part before its first ':'. Empty tokens from
    // repeated spaces are skipped, and the loop ends once start passes the end of the text.
    void AddMethods(const std::wstring& text) {  // "BCJ2 LZMA:d25 LZMA:17" -> BCJ2, LZMA
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find(L' ', start);
            if (end == std::wstring::npos) end = text.size();
            const std::wstring token = text.substr(start, end - start);
            if (!token.empty()) report_.methods.insert(token.substr(0, token.find(L':')));
            start = end + 1;
        }
    }

    IInArchive* archive_;
    std::wstring password_;
    MemoryReport& report_;
    std::wstring current_;
};

// Answers the password question of encrypted headers when it knows one.
class OpenCallback : public IArchiveOpenCallback, public ICryptoGetTextPassword {
public:
    explicit OpenCallback(std::wstring password) : password_(std::move(password)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
        if (iid == IID_IUnknown || iid == IID_IArchiveOpenCallback)
            return Answer<IArchiveOpenCallback>(this, out);
        // The password interface is offered only when a password is known, so that without one the
        // engine cannot ask for it during open.
        if (iid == IID_ICryptoGetTextPassword && !password_.empty())
            return Answer<ICryptoGetTextPassword>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE SetTotal(const UInt64*, const UInt64*) noexcept override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64*, const UInt64*) noexcept override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* password) noexcept override {
        return CopyPassword(password_, password);
    }

private:
    std::wstring password_;
};

struct MemoryOptions {
    std::wstring password;
    std::wstring openPassword;
    UInt32 threads = 0;  // 0: the handler's default (one per processor)
};

// Runs the stub's own call sequence (SevenZipArchive) over the file.
MemoryReport ExtractToMemory(const std::wstring& archiveName, const MemoryOptions& options = {}) {
    MemoryReport report;
    sfx::engine::SevenZipArchive archive;
    if (FAILED(archive.Create())) return report;
    if (options.threads != 0) {
        CMyComPtr<ISetProperties> setProperties;
        archive.Handler().QueryInterface(IID_ISetProperties, reinterpret_cast<void**>(&setProperties));
        if (!setProperties) return report;
        const wchar_t* names[] = {L"mt"};
        NWindows::NCOM::CPropVariant values[1];
        values[0] = options.threads;
        if (FAILED(setProperties->SetProperties(names, values, 1))) return report;
    }

    auto* file = new CInFileStream;
    // The stream is owned by CMyComPtr right away, so every early return frees it.
    CMyComPtr<IInStream> stream(file);
    if (!file->Open(DataPath(archiveName).c_str())) return report;
    CMyComPtr<IArchiveOpenCallback> openCallback(new Com<OpenCallback>(options.openPassword));
    report.open = archive.Open(stream, 1 << 16, openCallback);
    if (report.open != S_OK) return report;

    NWindows::NCOM::CPropVariant solid, blocks;
    archive.Handler().GetArchiveProperty(kpidSolid, &solid);
    archive.Handler().GetArchiveProperty(kpidNumBlocks, &blocks);
    report.solid = solid.vt == VT_BOOL && solid.boolVal != VARIANT_FALSE;
    // solid and blocks are read after the open, because they describe the opened archive.
    report.blocks = blocks.vt == VT_UI4 ? blocks.ulVal : 0;

    // The callback holds a raw pointer to the handler. It is destroyed first, since locals are
    // destroyed in reverse order, so the handler outlives it.
    CMyComPtr<IArchiveExtractCallback> callback(
        new Com<MemoryExtractCallback>(&archive.Handler(), options.password, report));
    report.extract = archive.ExtractAll(callback);
    return report;
}

bool AllOk(const MemoryReport& report) {
    // True when every recorded result is kOK; a report with no results counts as all OK.
    return std::all_of(report.results.begin(), report.results.end(),
                       [](const auto& r) { return r.second == NArchive::NExtract::NOperationResult::kOK; });
}

// ---- the engine's Extract() entry point into a folder ----

// Records what the engine reports, the way the stub's extraction callback sees it.
class FolderExtractCallback : public IFolderArchiveExtractCallback,
                              public ICryptoGetTextPassword,
                              public IExtractCallbackUI {
public:
    UInt64 total = 0;
    // lastCompleted and completedWentBack show whether the progress value ever decreased.
    UInt64 lastCompleted = 0;
    bool completedWentBack = false;
    std::vector<std::wstring> prepared;  // names, folders with a trailing backslash
    std::map<std::wstring, Int32> fileResults;
    std::vector<HRESULT> openResults;
    std::vector<std::wstring> overwriteQuestions;
    std::vector<std::wstring> messages;
    std::wstring password;
    int passwordRequests = 0;
    // The answer given to every overwrite question; the tests change it before a run.
    Int32 overwriteAnswer = NOverwriteAnswer::kNo;
    // Returned from every SetCompleted call, so a test can make the engine stop the run.
    HRESULT answerAtCompleted = S_OK;

    // IExtractCallbackUI is not reached through QueryInterface; only the two COM interfaces are
    // offered.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
        if (iid == IID_IUnknown || iid == IID_IFolderArchiveExtractCallback)
            return Answer<IFolderArchiveExtractCallback>(this, out);
        if (iid == IID_ICryptoGetTextPassword) return Answer<ICryptoGetTextPassword>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE SetTotal(UInt64 value) noexcept override {
        total = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64* value) noexcept override {
        if (value) {
            // A null progress value is ignored.
            completedWentBack = completedWentBack || *value < lastCompleted;
            lastCompleted = *value;
        }
        return answerAtCompleted;
    }
    HRESULT STDMETHODCALLTYPE AskOverwrite(const wchar_t* existing, const FILETIME*, const UInt64*,
                                           const wchar_t*, const FILETIME*, const UInt64*,
                                           Int32* answer) noexcept override {
        // Records the path of the existing file and gives the preset answer.
        overwriteQuestions.push_back(existing);
        *answer = overwriteAnswer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PrepareOperation(const wchar_t* name, Int32 isFolder, Int32,
                                               const UInt64*) noexcept override {
        // Folders get a trailing backslash, so SetOperationResult can tell them from files.
        prepared.push_back(Normalized(name) + (isFolder ? L"\\" : L""));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MessageError(const wchar_t* message) noexcept override {
        messages.push_back(message);
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE SetOperationResult(Int32 result, Int32) noexcept override {
        // The result goes to the last prepared name, unless that name is a folder or nothing was
        // prepared yet.
        if (!prepared.empty() && prepared.back().back() != L'\\') fileResults[prepared.back()] = result;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* out) noexcept override {
        ++passwordRequests;
        return CopyPassword(password, out);
    }

    HRESULT BeforeOpen(const wchar_t*, bool) override { return S_OK; }
    HRESULT OpenResult(const CCodecs*, const CArchiveLink&, const wchar_t*, HRESULT result) override {
        // Passes the open result back unchanged, so an open that failed ends the Extract() run
        // with that result.
        openResults.push_back(result);
        return result;
    }
    HRESULT ThereAreNoFiles() override { return S_OK; }
    HRESULT ExtractResult(HRESULT result) override { return result; }
    HRESULT SetPassword(const UString& value) override {
        password = value.Ptr();
        return S_OK;
    }
};

// Shows nothing and, unless it knows a password, cannot give one.
class SilentOpenCallback : public IOpenCallbackUI {
public:
    explicit SilentOpenCallback(std::wstring password = {}) : password_(std::move(password)) {}

    HRESULT Open_CheckBreak() override { return S_OK; }
    HRESULT Open_SetTotal(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT Open_SetCompleted(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT Open_Finished() override { return S_OK; }
    HRESULT Open_CryptoGetTextPassword(BSTR* password) override {
        // Without a known password, it returns S_OK and leaves *password unset.
        return password_.empty() ? S_OK : CopyPassword(password_, password);
    }

private:
    std::wstring password_;
};

struct FolderRun {
    HRESULT result = E_FAIL;
    std::wstring error;
};

// Every entry with full paths into outDir, asking before overwriting.
FolderRun ExtractToFolder(const std::wstring& archivePath, const std::wstring& outDir,
                          FolderExtractCallback& callback, SilentOpenCallback& openCallback) {
    FolderRun run;
    sfx::engine::CodecRegistry codecs;
    run.result = sfx::engine::LoadCodecs(codecs);
    // If the codecs cannot be loaded, the run reports LoadCodecs' result and never calls
    // Extract().
    if (FAILED(run.result)) return run;

    NWildcard::CCensor censor;
    NWildcard::CCensorPathProps props;
    props.Recursive = true;
    props.WildcardMatching = true;
    censor.AddPreItem(true, UString(L"*"), props);
    censor.AddPathsToCensor(NWildcard::k_RelatPath);

    CExtractOptions options;
    options.PathMode = NExtract::NPathMode::kFullPaths;
    options.OverwriteMode = NExtract::NOverwriteMode::kAsk;
    options.OutputDir = outDir.c_str();
    options.YesToAll = true;

    UStringVector paths, fullPaths;
    paths.Add(UString(archivePath.c_str()));
    fullPaths.Add(UString(archivePath.c_str()));
    const CObjectVector<COpenType> types;
    const CIntVector excludedFormats;
    UString errorMessage;
    CDecompressStat stat;
    run.result = Extract(codecs.get(), types, excludedFormats, paths, fullPaths, censor.Pairs.Front().Head,
                         options, &openCallback, &callback, &callback, nullptr, errorMessage, stat);
    run.error = errorMessage.Ptr();
    return run;
}

#pragma GCC diagnostic pop

Tree ReadFolder(const std::wstring& dir) {
    Tree tree;
    ReadTree(dir, L"", tree);
    return tree;
}

}  // namespace

// ---- the registry ----

TEST(SevenZipEngine, RegistryHoldsThe7zFormatAndEveryDecoder) {
    sfx::engine::CodecRegistry codecs;
    ASSERT_EQ(sfx::engine::LoadCodecs(codecs), S_OK);
    // The registry holds exactly one format, found at index 0, and a 7z handler can be created
    // from it.
    EXPECT_EQ(codecs->Formats.Size(), 1u);
    EXPECT_EQ(sfx::engine::Find7zFormat(*codecs.get()), 0);
    CMyComPtr<IInArchive> archive;
    EXPECT_EQ(sfx::engine::Create7zHandler(*codecs.get(), archive), S_OK);
    EXPECT_TRUE(archive);

    for (const char* name : {"LZMA", "LZMA2", "PPMD", "BCJ", "BCJ2", "ARM", "ARMT", "PPC", "SPARC", "IA64",
                             "ARM64", "RISCV", "Delta", "Swap4", "Copy", "7zAES", "AES256CBC"}) {
        CMethodId id = 0;
        UInt32 streams = 0;
        bool isFilter = false;
        // false looks a name up as a decoder; the second loop passes true to look up an encoder.
        // Each decoder must also be creatable, as a one-stream Coder or a multi-stream Coder2.
        const int index = FindMethod_Index(AString(name), false, id, streams, isFilter);
        ASSERT_GE(index, 0) << name;
        CCreatedCoder coder;
        EXPECT_EQ(CreateCoder_Index(static_cast<unsigned>(index), false, coder), S_OK) << name;
        EXPECT_TRUE(coder.Coder || coder.Coder2) << name;
    }
    // The engine is built for reading: no compressor (Copy and the byte swaps
    // are their own inverse and stay registered both ways).
    for (const char* name : {"LZMA", "LZMA2", "PPMD", "BCJ", "BCJ2", "ARM64", "Delta", "7zAES"}) {
        CMethodId id = 0;
        UInt32 streams = 0;
        bool isFilter = false;
        EXPECT_LT(FindMethod_Index(AString(name), true, id, streams, isFilter), 0) << name;
    }
}

// sfxpack refuses archives with any other method, so the list it takes from
// must be exactly what this engine decodes (AES-CBC is 7zAES's own cipher,
// never a method of an archive).
TEST(SevenZipEngine, DecodesExactlyTheMethodsThatSfxpackAccepts) {
    std::set<std::string> registered;
    for (unsigned i = 0; i < g_NumCodecs; ++i) {
        // Keeps every codec that has a decoder, except AES256CBC.
        if (g_Codecs[i]->CreateDecoder != nullptr && std::string(g_Codecs[i]->Name) != "AES256CBC") {
            registered.insert(g_Codecs[i]->Name);
        }
    }
    const std::set<std::string> accepted(sfx::kDecoderMethods.begin(), sfx::kDecoderMethods.end());
    EXPECT_EQ(registered, accepted);
}

// ---- one archive per codec and filter, into memory ----

struct CodecCase {
    const wchar_t* archive;
    std::vector<std::wstring> methods;
};

class SevenZipCodecTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(SevenZipCodecTest, ExtractsTheFilesIntoMemory) {
    // Every case must hold the same "basic" file set.
    const MemoryReport report = ExtractToMemory(GetParam().archive);
    ASSERT_EQ(report.open, S_OK);
    ASSERT_EQ(report.extract, S_OK);
    EXPECT_TRUE(AllOk(report));
    EXPECT_TRUE(SameTree(report.tree, Expected(L"basic")));
    // The archive really uses the codec under test.
    for (const auto& method : GetParam().methods) EXPECT_TRUE(report.methods.count(method)) << Narrow(method);
}

INSTANTIATE_TEST_SUITE_P(
    SevenZipCodecs, SevenZipCodecTest,
    ::testing::Values(CodecCase{L"lzma.7z", {L"LZMA"}}, CodecCase{L"lzma2.7z", {L"LZMA2"}},
                      CodecCase{L"ppmd.7z", {L"PPMD"}}, CodecCase{L"bcj-lzma.7z", {L"BCJ", L"LZMA"}},
                      CodecCase{L"bcj2.7z", {L"BCJ2", L"LZMA"}}, CodecCase{L"arm.7z", {L"ARM", L"LZMA2"}},
                      CodecCase{L"armt.7z", {L"ARMT"}}, CodecCase{L"ppc.7z", {L"PPC"}},
                      CodecCase{L"sparc.7z", {L"SPARC"}}, CodecCase{L"ia64.7z", {L"IA64"}},
                      CodecCase{L"arm64.7z", {L"ARM64"}}, CodecCase{L"riscv.7z", {L"RISCV"}},
                      CodecCase{L"delta.7z", {L"Delta"}}, CodecCase{L"copy.7z", {L"Copy"}},
                      CodecCase{L"solid.7z", {L"LZMA2"}}, CodecCase{L"nonsolid.7z", {L"LZMA2"}}),
    [](const ::testing::TestParamInfo<CodecCase>& test) {
        // The test name is the archive name up to its first '.', with any other character turned
        // into '_'. For example, "bcj-lzma.7z" gives "bcj_lzma".
        std::string name;
        for (const wchar_t* p = test.param.archive; *p && *p != L'.'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? static_cast<char>(*p) : '_';
        return name;
    });

TEST(SevenZipEngine, SolidArchiveHasOneBlockAndNonSolidOnePerFile) {
    const MemoryReport solid = ExtractToMemory(L"solid.7z");
    const MemoryReport nonSolid = ExtractToMemory(L"nonsolid.7z");
    ASSERT_EQ(solid.open, S_OK);
    ASSERT_EQ(nonSolid.open, S_OK);
    EXPECT_TRUE(solid.solid);
    EXPECT_EQ(solid.blocks, 1u);
    EXPECT_FALSE(nonSolid.solid);
    // A non-solid archive has one block for each file of the basic set.
    EXPECT_EQ(nonSolid.blocks, Expected(L"basic").files.size());
}

TEST(SevenZipEngine, AesArchiveWithThePassword) {
    MemoryOptions options;
    options.password = kPassword;
    const MemoryReport report = ExtractToMemory(L"aes.7z", options);
    ASSERT_EQ(report.open, S_OK);
    ASSERT_EQ(report.extract, S_OK);
    EXPECT_TRUE(AllOk(report));
    EXPECT_TRUE(SameTree(report.tree, Expected(L"basic")));
    EXPECT_TRUE(report.methods.count(L"7zAES"));
    EXPECT_EQ(report.passwordRequests, 1);  // one solid block, one key derivation
}

TEST(SevenZipEngine, AesArchiveWithAWrongPasswordGivesDataOrCrcErrors) {
    MemoryOptions options;
    options.password = L"wrong";
    const MemoryReport report = ExtractToMemory(L"aes.7z", options);
    ASSERT_EQ(report.open, S_OK);
    EXPECT_EQ(report.extract, S_OK);  // the failure is reported per entry
    ASSERT_FALSE(report.results.empty());
    for (const auto& [name, result] : report.results) {
        EXPECT_TRUE(result == NArchive::NExtract::NOperationResult::kDataError ||
                    result == NArchive::NExtract::NOperationResult::kCRCError)
            << result;
    }
}

TEST(SevenZipEngine, EncryptedHeadersOpenOnlyWithAPassword) {
    // Without openPassword, OpenCallback offers no password interface, so the encrypted headers
    // cannot be read.
    EXPECT_NE(ExtractToMemory(L"aes-headers.7z").open, S_OK);

    MemoryOptions options;
    options.password = kPassword;
    options.openPassword = kPassword;
    const MemoryReport report = ExtractToMemory(L"aes-headers.7z", options);
    ASSERT_EQ(report.open, S_OK);
    ASSERT_EQ(report.extract, S_OK);
    EXPECT_TRUE(AllOk(report));
    EXPECT_TRUE(SameTree(report.tree, Expected(L"basic")));
}

TEST(SevenZipEngine, DamagedArchiveGivesDataOrCrcErrors) {
    const MemoryReport report = ExtractToMemory(L"damaged.7z");
    ASSERT_EQ(report.open, S_OK);
    EXPECT_EQ(report.extract, S_OK);
    EXPECT_FALSE(AllOk(report));
    for (const auto& [name, result] : report.results) {
        EXPECT_TRUE(result == NArchive::NExtract::NOperationResult::kDataError ||
                    result == NArchive::NExtract::NOperationResult::kCRCError)
            << result;
    }
}

// The most threads this process had at once while it ran the given work,
// not counting the thread that watches.
template <typename Work>
unsigned PeakThreadsDuring(Work&& work) {
    // A watcher thread samples the thread count about every 2 ms while work runs on the calling
    // thread. Subtracting one leaves out the watcher itself.
    std::atomic<bool> done{false};
    std::atomic<unsigned> peak{0};
    std::thread watcher([&] {
        while (!done) {
            peak = std::max(peak.load(), CountThreadsOfThisProcess());
            ::Sleep(2);
        }
    });
    work();
    done = true;
    watcher.join();
    return peak - 1;
}

TEST(SevenZipEngine, MultiBlockLzma2DecodesOnSeveralThreads) {
    const Tree expected = Expected(L"big");
    // Counted before any watcher runs, so it is the baseline for both thread settings.
    const unsigned before = CountThreadsOfThisProcess();
    // Indexed by the thread setting, 1 or 2; peak[0] is not used.
    unsigned peak[3] = {};
    for (const UInt32 threads : {1u, 2u}) {
        MemoryOptions options;
        options.threads = threads;
        const auto start = std::chrono::steady_clock::now();
        const MemoryReport report = ExtractToMemory(L"mt-lzma2.7z", options);
        // Only the first, unwatched run is timed.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        ASSERT_EQ(report.extract, S_OK);
        EXPECT_TRUE(AllOk(report));
        EXPECT_TRUE(SameTree(report.tree, expected));
        // A second run under watch, so that the watching does not slow the timed one.
        peak[threads] = PeakThreadsDuring([&] { ExtractToMemory(L"mt-lzma2.7z", options); });
        std::printf(
            "[   INFO   ] 8 MiB of LZMA2 in eight blocks, mt=%u: %lld ms, up to %u threads (%u before)\n",
            threads, static_cast<long long>(ms), peak[threads], before);
    }
    // The caller's thread decodes too; each further thread is one the block
    // decoder starts.
    EXPECT_EQ(peak[1], before);
    EXPECT_EQ(peak[2], before + 1);
    ::testing::Test::RecordProperty("threads_mt1", static_cast<int>(peak[1]));
    ::testing::Test::RecordProperty("threads_mt2", static_cast<int>(peak[2]));
}

// ---- the engine's Extract() entry point, as the stub's worker calls it ----

TEST(SevenZipExtract, WritesEmptyFilesEmptyFoldersAndNonAsciiNames) {
    test::TempFolder out(L"sfx7z-");
    OnStack<FolderExtractCallback> callback;
    SilentOpenCallback openCallback;
    const FolderRun run = ExtractToFolder(DataPath(L"special.7z"), out.path(), callback, openCallback);
    ASSERT_EQ(run.result, S_OK) << std::hex << run.result;
    EXPECT_TRUE(run.error.empty());
    const Tree expected = Expected(L"special");
    EXPECT_TRUE(SameTree(ReadFolder(out.path()), expected));

    // Names are compared as a set, since only their presence is checked; the size check below
    // counts one PrepareOperation per file and folder.
    std::set<std::wstring> prepared(callback.prepared.begin(), callback.prepared.end());
    EXPECT_TRUE(prepared.count(L"emptydir\\"));
    EXPECT_TRUE(prepared.count(L"tree\\inner\\"));
    EXPECT_TRUE(prepared.count(L"empty.txt"));
    EXPECT_TRUE(prepared.count(Widen("日本語\\ファイル.txt")));
    EXPECT_TRUE(prepared.count(Widen("smile 😀.txt")));
    EXPECT_EQ(callback.prepared.size(), expected.files.size() + expected.folders.size());
    EXPECT_EQ(callback.fileResults.size(), expected.files.size());
    for (const auto& [name, result] : callback.fileResults)
        EXPECT_EQ(result, NArchive::NExtract::NOperationResult::kOK) << Narrow(name);
    EXPECT_EQ(callback.total, 67u);  // the sum of the file sizes
    // Progress must end exactly at the total and never go back.
    EXPECT_EQ(callback.lastCompleted, callback.total);
    EXPECT_FALSE(callback.completedWentBack);
    EXPECT_TRUE(callback.overwriteQuestions.empty());
}

TEST(SevenZipExtract, AsksBeforeOverwritingAndKeepsOrReplacesFiles) {
    test::TempFolder out(L"sfx7z-");
    SilentOpenCallback openCallback;
    {
        OnStack<FolderExtractCallback> first;
        ASSERT_EQ(ExtractToFolder(DataPath(L"lzma2.7z"), out.path(), first, openCallback).result, S_OK);
    }
    // The changed file makes the next two runs meet existing files.
    WriteAll(out.path() + L"text.txt", "changed");

    OnStack<FolderExtractCallback> keep;
    keep.overwriteAnswer = NOverwriteAnswer::kNo;
    ASSERT_EQ(ExtractToFolder(DataPath(L"lzma2.7z"), out.path(), keep, openCallback).result, S_OK);
    // With the answer kNo, the engine asks about every existing file, and the changed text stays.
    EXPECT_EQ(keep.overwriteQuestions.size(), Expected(L"basic").files.size());
    EXPECT_EQ(ReadAll(out.path() + L"text.txt"), "changed");

    OnStack<FolderExtractCallback> replace;
    replace.overwriteAnswer = NOverwriteAnswer::kYesToAll;
    ASSERT_EQ(ExtractToFolder(DataPath(L"lzma2.7z"), out.path(), replace, openCallback).result, S_OK);
    EXPECT_EQ(replace.overwriteQuestions.size(), 1u);  // yes to all: asked once
    EXPECT_TRUE(SameTree(ReadFolder(out.path()), Expected(L"basic")));
}

TEST(SevenZipExtract, AsksTheExtractionCallbackForThePasswordOnce) {
    test::TempFolder out(L"sfx7z-");
    OnStack<FolderExtractCallback> callback;
    // The password is given through the extraction callback's ICryptoGetTextPassword, not the open
    // callback.
    callback.password = kPassword;
    SilentOpenCallback openCallback;
    ASSERT_EQ(ExtractToFolder(DataPath(L"aes.7z"), out.path(), callback, openCallback).result, S_OK);
    EXPECT_EQ(callback.passwordRequests, 1);
    EXPECT_TRUE(SameTree(ReadFolder(out.path()), Expected(L"basic")));
}

TEST(SevenZipExtract, WrongPasswordIsReportedPerEntry) {
    test::TempFolder out(L"sfx7z-");
    OnStack<FolderExtractCallback> callback;
    callback.password = L"wrong";
    SilentOpenCallback openCallback;
    // The run itself succeeds; the failures show only in the per-file results.
    EXPECT_EQ(ExtractToFolder(DataPath(L"aes.7z"), out.path(), callback, openCallback).result, S_OK);
    EXPECT_EQ(callback.fileResults.size(), Expected(L"basic").files.size());
    for (const auto& [name, result] : callback.fileResults)
        EXPECT_TRUE(result == NArchive::NExtract::NOperationResult::kDataError ||
                    result == NArchive::NExtract::NOperationResult::kCRCError)
            << Narrow(name) << " " << result;
    EXPECT_FALSE(ReadFolder(out.path()).files.count(L"text.txt"));  // nothing undecodable is written
}

TEST(SevenZipExtract, EncryptedHeadersFailToOpenWithoutAPassword) {
    test::TempFolder out(L"sfx7z-");
    OnStack<FolderExtractCallback> callback;
    SilentOpenCallback silent;
    const FolderRun run = ExtractToFolder(DataPath(L"aes-headers.7z"), out.path(), callback, silent);
    // The failed open arrives as S_FALSE, which is no FAILED() HRESULT: the
    // callback's OpenResult passes it back and Extract() stops with it.
    EXPECT_EQ(callback.openResults, std::vector<HRESULT>{S_FALSE});
    EXPECT_EQ(run.result, S_FALSE);
    EXPECT_TRUE(run.error.empty());

    SilentOpenCallback withPassword(kPassword);
    OnStack<FolderExtractCallback> second;
    second.password = kPassword;
    EXPECT_EQ(ExtractToFolder(DataPath(L"aes-headers.7z"), out.path(), second, withPassword).result, S_OK);
    EXPECT_EQ(second.openResults, std::vector<HRESULT>{S_OK});
    EXPECT_TRUE(SameTree(ReadFolder(out.path()), Expected(L"basic")));
}

TEST(SevenZipExtract, MissingArchiveFailsWithTheEngineText) {
    test::TempFolder out(L"sfx7z-");
    OnStack<FolderExtractCallback> callback;
    SilentOpenCallback openCallback;
    const FolderRun run = ExtractToFolder(DataPath(L"no-such.7z"), out.path(), callback, openCallback);
    EXPECT_TRUE(FAILED(run.result));
    // The engine's error text arrives through Extract()'s error message output.
    EXPECT_NE(run.error.find(L"Cannot find archive file"), std::wstring::npos);
}

TEST(SevenZipExtract, AbortFromTheProgressCallbackStopsTheRun) {
    test::TempFolder out(L"sfx7z-");
    OnStack<FolderExtractCallback> callback;
    // Every progress call returns E_ABORT, and the run must end with that same code.
    callback.answerAtCompleted = E_ABORT;
    SilentOpenCallback openCallback;
    EXPECT_EQ(ExtractToFolder(DataPath(L"mt-lzma2.7z"), out.path(), callback, openCallback).result, E_ABORT);
}
