#include "archive/FolderArchiver.h"

#include "archive/EngineHeaders.h"  // first: it prepares the platform headers for the engine's

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "7zip/Archive/7z/7zHandler.h"
#include "PackError.h"
#include "archive/FileStreams.h"
#include "archive/PackProgress.h"
#include "package/EntryPath.h"
#include "riviru/text/Utf.h"

namespace sfxpack {

namespace fs = std::filesystem;

namespace {

// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

struct FolderItem {
    fs::path source;
    std::wstring name;  // relative to the packed folder, '/' between folders
    bool isFolder = false;
    std::uint64_t size = 0;
    std::uint64_t modified = 0;  // FILETIME
};

// The file's modification time as a FILETIME, or 0 when it cannot be read.
std::uint64_t ModificationTime(const fs::path& path) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
#else
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || status.st_mtim.tv_sec < -11644473600LL) return 0;
    return kUnixEpochAsFileTime + static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 10000000ull +
           static_cast<std::uint64_t>(status.st_mtim.tv_nsec) / 100;
#endif
}

std::string Display(const fs::path& path) {
    return path.u8string();
}

std::wstring FoldCase(const std::wstring& text) {
    std::wstring folded = text;
    for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towlower(c));
    return folded;
}

// A name of the folder that cannot become an entry the stub extracts.
struct NameProblem {
    fs::path path;
    std::string problem;
};

// Why the stub could not extract a file or folder of this name, or nothing.
// The name is one part of an entry path: a backslash in it (a name made on
// another system) would split it.
std::optional<std::string> EntryNameProblem(const std::wstring& name) {
    if (name.find(L'\\') != std::wstring::npos)
        return "holds '\\', which Windows takes for a folder separator";
    const package::EntryPathProblem problem = package::FindEntryPathProblem(name);
    if (problem == package::EntryPathProblem::None) return std::nullopt;
    return package::DescribeEntryPathProblem(problem);
}

// Walks dir depth first in name order, so that the same folder always lists
// the same way. Names that cannot become entries are gathered in problems,
// all of them, and the walk goes on below them.
void CollectItems(const fs::path& folder, const std::wstring& prefix, std::vector<FolderItem>& items,
                  std::vector<NameProblem>& problems) {
    std::error_code ec;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        children.push_back(it->path());
    }
    if (ec) throw PackError(folder, "cannot list the folder: " + ec.message());
    std::sort(children.begin(), children.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().native() < b.filename().native();
    });

    std::map<std::wstring, fs::path> seen;  // folded name -> first path
    for (const fs::path& child : children) {
        const auto decoded = riviru::DecodeUtf8(child.filename().u8string());
        if (!decoded) {
            problems.push_back({child, "the name is not valid UTF-8 (Windows names are Unicode)"});
        } else if (const auto problem = EntryNameProblem(*decoded)) {
            problems.push_back({child, "the name " + *problem});
        } else if (const auto [earlier, fresh] = seen.emplace(FoldCase(*decoded), child); !fresh) {
            problems.push_back({child, "differs from " + Display(earlier->second) +
                                           " only in case, and Windows would put both in one file"});
        }
        const std::wstring name = decoded ? *decoded : riviru::WidenBytes(child.filename().u8string());
        const fs::file_status linkStatus = fs::symlink_status(child, ec);
        const fs::file_status status = fs::status(child, ec);
        if (ec || !fs::exists(status)) throw PackError(child, "is a link to nothing; remove it or fix it");
        FolderItem item;
        item.source = child;
        item.name = prefix + name;
        item.modified = ModificationTime(child);
        if (fs::is_directory(status)) {
            if (fs::is_symlink(linkStatus)) {
                throw PackError(child,
                                "is a link to a folder; the stub cannot make links: copy the folder in");
            }
            item.isFolder = true;
            items.push_back(item);
            CollectItems(child, item.name + L"/", items, problems);
        } else if (fs::is_regular_file(status)) {
            item.size = fs::file_size(child, ec);
            if (ec) throw PackError(child, "cannot read its size: " + ec.message());
            items.push_back(item);
        } else {
            throw PackError(child, "is neither a file nor a folder (a device, pipe or socket); remove it");
        }
    }
}

// One problem names its file; several are listed under the folder, one a line.
void RefuseNames(const fs::path& dir, const std::vector<NameProblem>& problems) {
    if (problems.empty()) return;
    if (problems.size() == 1)
        throw PackError(problems.front().path, problems.front().problem + "; rename it");
    std::string text = std::to_string(problems.size()) + " names the stub could not extract; rename them:";
    for (const NameProblem& problem : problems)
        text += "\n  " + Display(problem.path) + ": " + problem.problem;
    throw PackError(dir, text);
}

std::wstring SizeText(std::uint64_t bytes) {
    return std::to_wstring(bytes) + L"b";
}

// The method with its parameters, as 7-Zip's "-m0=" takes it.
std::wstring MethodText(const PackOptions& options) {
    switch (options.method) {
        case PackMethod::Lzma2:
            return options.blockSize == 0 ? std::wstring(L"LZMA2")
                                          : L"LZMA2:c=" + SizeText(options.blockSize);
        case PackMethod::Lzma:
            return L"LZMA";
        case PackMethod::Ppmd:
            return L"PPMd";
        case PackMethod::Copy:
            return L"Copy";
    }
    return L"LZMA2";
}

// The engine's interfaces have no virtual destructor by design; each object
// deletes itself in Release through its own class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Feeds the items to the 7z writer: their names, times and bytes, and
// passes the engine's progress on.
Z7_CLASS_IMP_COM_2(FolderUpdateCallback, IArchiveUpdateCallback, IArchiveUpdateCallbackFile)
Z7_IFACE_COM7_IMP(IProgress)

public:
FolderUpdateCallback(const std::vector<FolderItem>& items, std::optional<std::uint64_t> timeLimit,
                     PackProgress* progress)
    : items_(items), timeLimit_(timeLimit), progress_(progress) {}

// The file whose reading failed, and why; empty when none did.
const std::string& ReadProblem() const noexcept {
    return readProblem_;
}
const fs::path& ReadProblemFile() const noexcept {
    return readProblemFile_;
}

private:
HRESULT OpenItem(UInt32 index, ISequentialInStream** inStream);

const std::vector<FolderItem>& items_;
std::optional<std::uint64_t> timeLimit_;
PackProgress* progress_;
std::string readProblem_;
fs::path readProblemFile_;
};

#pragma GCC diagnostic pop

Z7_COM7F_IMF(FolderUpdateCallback::SetTotal(UInt64 size)) {
    if (progress_ != nullptr) progress_->SetTotal(size);
    return S_OK;
}

Z7_COM7F_IMF(FolderUpdateCallback::SetCompleted(const UInt64* completeValue)) {
    if (progress_ != nullptr && completeValue != nullptr) progress_->SetCompleted(*completeValue);
    return S_OK;
}

Z7_COM7F_IMF(FolderUpdateCallback::GetUpdateItemInfo(UInt32, Int32* newData, Int32* newProps,
                                                     UInt32* indexInArchive)) {
    if (newData != nullptr) *newData = 1;
    if (newProps != nullptr) *newProps = 1;
    if (indexInArchive != nullptr) *indexInArchive = static_cast<UInt32>(static_cast<Int32>(-1));
    return S_OK;
}

Z7_COM7F_IMF(FolderUpdateCallback::GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value)) {
    if (index >= items_.size()) return E_INVALIDARG;
    const FolderItem& item = items_[index];
    NWindows::NCOM::CPropVariant prop;
    switch (propID) {
        case kpidPath:
            prop = item.name.c_str();
            break;
        case kpidIsDir:
            prop = item.isFolder;
            break;
        case kpidSize:
            prop = static_cast<UInt64>(item.size);
            break;
        case kpidAttrib:
            prop = static_cast<UInt32>(item.isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
            break;
        case kpidMTime: {
            std::uint64_t time = item.modified;
            if (timeLimit_ && time > *timeLimit_) time = *timeLimit_;
            if (time != 0) {
                FILETIME fileTime;
                fileTime.dwLowDateTime = static_cast<DWORD>(time);
                fileTime.dwHighDateTime = static_cast<DWORD>(time >> 32);
                prop = fileTime;
            }
            break;
        }
        case kpidIsAnti:
            prop = false;
            break;
        default:
            break;
    }
    prop.Detach(value);
    return S_OK;
}

HRESULT FolderUpdateCallback::OpenItem(UInt32 index, ISequentialInStream** inStream) {
    *inStream = nullptr;
    if (index >= items_.size()) return E_INVALIDARG;
    const FolderItem& item = items_[index];
    if (item.isFolder) return S_OK;
    errno = 0;
    std::FILE* file = OpenFile(item.source, "rb");
    if (file == nullptr) {
        readProblemFile_ = item.source;
        readProblem_ = std::string("cannot open it: ") + std::strerror(errno != 0 ? errno : EIO);
        return E_FAIL;
    }
    CMyComPtr<ISequentialInStream> stream = new FileWindowInStream(file, 0, UINT64_MAX);
    *inStream = stream.Detach();
    return S_OK;
}

Z7_COM7F_IMF(FolderUpdateCallback::GetStream(UInt32 index, ISequentialInStream** inStream)) {
    return OpenItem(index, inStream);
}

Z7_COM7F_IMF(FolderUpdateCallback::SetOperationResult(Int32)) {
    return S_OK;
}

// Lets the engine read the head of each file to choose its branch filter
// (x86, ARM64, ...) from the file's contents, as 7-Zip does.
Z7_COM7F_IMF(FolderUpdateCallback::GetStream2(UInt32 index, ISequentialInStream** inStream, UInt32)) {
    return OpenItem(index, inStream);
}

Z7_COM7F_IMF(FolderUpdateCallback::ReportOperation(UInt32, UInt32, UInt32)) {
    return S_OK;
}

void SetProperties(IUnknown* handler, const PackOptions& options, const fs::path& archive) {
    CMyComPtr<ISetProperties> setProperties;
    handler->QueryInterface(IID_ISetProperties, reinterpret_cast<void**>(&setProperties));
    if (!setProperties) throw PackError(archive, "the 7z writer takes no settings");
    const unsigned threads =
        options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    std::vector<const wchar_t*> names;
    std::vector<NWindows::NCOM::CPropVariant> values;
    const std::wstring method = MethodText(options);
    names.push_back(L"x");
    values.emplace_back(static_cast<UInt32>(options.level));
    names.push_back(L"0");
    values.emplace_back(method.c_str());
    names.push_back(L"mt");
    values.emplace_back(static_cast<UInt32>(threads));
    std::wstring solid;
    if (options.solidBlockSize) {
        names.push_back(L"s");
        if (*options.solidBlockSize == 0) {
            values.emplace_back(false);
        } else {
            solid = SizeText(*options.solidBlockSize);
            values.emplace_back(solid.c_str());
        }
    }
    const HRESULT hr =
        setProperties->SetProperties(names.data(), values.data(), static_cast<UInt32>(names.size()));
    if (hr != S_OK)
        throw PackError(archive, "the 7z writer refused the packing settings (method " +
                                     riviru::EncodeUtf8(method) + ")");
}

std::string EngineErrorText(HRESULT hr) {
    switch (hr) {
        case E_OUTOFMEMORY:
            return "not enough memory (try a lower --level or fewer --threads)";
        case E_ABORT:
            return "stopped";
        case E_INVALIDARG:
            return "the engine refused an argument";
        default:
            break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "the engine failed with 0x%08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace

ArchiveSummary WriteFolderArchive(const fs::path& dir, const fs::path& archive, const PackOptions& options,
                                  PackProgress* progress) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw PackError(dir, "is not a folder");
    std::vector<FolderItem> items;
    std::vector<NameProblem> problems;
    CollectItems(dir, L"", items, problems);
    RefuseNames(dir, problems);
    ArchiveSummary summary;
    for (const FolderItem& item : items) {
        if (item.isFolder) {
            ++summary.folders;
        } else {
            ++summary.files;
            summary.bytes += item.size;
        }
    }

    CMyComPtr<IOutArchive> handler = new NArchive::N7z::CHandler;
    SetProperties(handler, options, archive);

    errno = 0;
    std::FILE* file = OpenFile(archive, "wb");
    if (file == nullptr) {
        throw PackError(archive,
                        std::string("cannot create the archive: ") + std::strerror(errno != 0 ? errno : EIO));
    }
    auto* outStreamSpec = new FileOutStream(file);
    CMyComPtr<ISequentialOutStream> outStream = outStreamSpec;
    auto* callbackSpec = new FolderUpdateCallback(
        items,
        options.timeLimit
            ? std::optional<std::uint64_t>(kUnixEpochAsFileTime +
                                           static_cast<std::uint64_t>(*options.timeLimit) * 10000000ull)
            : std::nullopt,
        progress);
    CMyComPtr<IArchiveUpdateCallback> callback = callbackSpec;
    const HRESULT hr = handler->UpdateItems(outStream, static_cast<UInt32>(items.size()), callback);
    const bool closed = outStreamSpec->Close();
    if (progress != nullptr) progress->Finish();
    if (hr != S_OK || !closed) {
        fs::remove(archive, ec);
        if (!callbackSpec->ReadProblem().empty()) {
            throw PackError(callbackSpec->ReadProblemFile(), callbackSpec->ReadProblem());
        }
        if (!closed) throw PackError(archive, "writing the archive failed (is the disk full?)");
        throw PackError(archive, "packing " + Display(dir) + " failed: " + EngineErrorText(hr));
    }
    return summary;
}

}  // namespace sfxpack
