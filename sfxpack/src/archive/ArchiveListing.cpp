#include "archive/ArchiveListing.h"

#include "archive/EngineHeaders.h"  // first: it prepares the platform headers for the engine's

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "7zip/Archive/7z/7zHandler.h"
#include "7zip/IPassword.h"
#include "PackError.h"
#include "archive/FileStreams.h"
#include "riviru/text/Utf.h"

namespace sfxpack {

namespace fs = std::filesystem;

namespace {

// The engine's interfaces have no virtual destructor by design; each object
// deletes itself in Release through its own class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Asked for a password, says there is none: the listing then reports that
// the names are enciphered instead of failing as a damaged archive would.
Z7_CLASS_IMP_COM_2(NoPasswordOpenCallback, IArchiveOpenCallback, ICryptoGetTextPassword)
public:
bool passwordWanted = false;
};

Z7_COM7F_IMF(NoPasswordOpenCallback::SetTotal(const UInt64*, const UInt64*)) {
    return S_OK;
}
Z7_COM7F_IMF(NoPasswordOpenCallback::SetCompleted(const UInt64*, const UInt64*)) {
    return S_OK;
}
Z7_COM7F_IMF(NoPasswordOpenCallback::CryptoGetTextPassword(BSTR*)) {
    passwordWanted = true;
    return E_ABORT;
}

// Decodes without writing: no output stream, only the result of each entry.
Z7_CLASS_IMP_COM_2(TestExtractCallback, IArchiveExtractCallback, ICryptoGetTextPassword)
Z7_IFACE_COM7_IMP(IProgress)
public:
UInt32 current = 0;
Int32 firstFailure = NArchive::NExtract::NOperationResult::kOK;
UInt32 failedIndex = 0;
bool passwordWanted = false;
};

#pragma GCC diagnostic pop

Z7_COM7F_IMF(TestExtractCallback::SetTotal(UInt64)) {
    return S_OK;
}
Z7_COM7F_IMF(TestExtractCallback::SetCompleted(const UInt64*)) {
    return S_OK;
}
Z7_COM7F_IMF(TestExtractCallback::GetStream(UInt32 index, ISequentialOutStream** outStream, Int32)) {
    *outStream = nullptr;
    current = index;
    return S_OK;
}
Z7_COM7F_IMF(TestExtractCallback::PrepareOperation(Int32)) {
    return S_OK;
}
Z7_COM7F_IMF(TestExtractCallback::SetOperationResult(Int32 result)) {
    if (result != NArchive::NExtract::NOperationResult::kOK &&
        firstFailure == NArchive::NExtract::NOperationResult::kOK) {
        firstFailure = result;
        failedIndex = current;
    }
    return S_OK;
}
Z7_COM7F_IMF(TestExtractCallback::CryptoGetTextPassword(BSTR*)) {
    passwordWanted = true;
    return E_ABORT;
}

std::string Utf8(const wchar_t* text) {
    return text == nullptr ? std::string() : riviru::EncodeUtf8(std::wstring(text));
}

// The entry's path as the stub's engine gives it: its Windows build turns
// the stored '/' into '\\' and a stored '\\' (part of a name made on another
// system) into U+F05C (its WCHAR_IN_FILE_NAME_BACKSLASH_REPLACEMENT), so that
// the name stays one name. The engine built here gives the names as stored.
std::string ItemPath(IInArchive* archive, UInt32 index) {
    NWindows::NCOM::CPropVariant prop;
    if (archive->GetProperty(index, kpidPath, &prop) != S_OK || prop.vt != VT_BSTR)
        return "(entry " + std::to_string(index) + ")";
    std::wstring path = prop.bstrVal != nullptr ? std::wstring(prop.bstrVal) : std::wstring();
#if WCHAR_PATH_SEPARATOR == L'/'
    for (wchar_t& c : path) {
        if (c == L'\\') {
            c = static_cast<wchar_t>(0xF05C);
        } else if (c == L'/') {
            c = L'\\';
        }
    }
#endif
    return riviru::EncodeUtf8(path);
}

bool BoolProperty(IInArchive* archive, UInt32 index, PROPID id) {
    NWindows::NCOM::CPropVariant prop;
    return archive->GetProperty(index, id, &prop) == S_OK && prop.vt == VT_BOOL &&
           prop.boolVal != VARIANT_FALSE;
}

std::uint64_t SizeProperty(IInArchive* archive, UInt32 index) {
    NWindows::NCOM::CPropVariant prop;
    if (archive->GetProperty(index, kpidSize, &prop) != S_OK || prop.vt != VT_UI8) return 0;
    return prop.uhVal.QuadPart;
}

std::uint32_t ArchiveFlags(IInArchive* archive, PROPID id) {
    NWindows::NCOM::CPropVariant prop;
    if (archive->GetArchiveProperty(id, &prop) != S_OK || prop.vt != VT_UI4) return 0;
    return prop.ulVal;
}

// The handler over the archive's bytes, opened; PackError when they are no
// 7z archive the engine can open.
struct OpenedArchive {
    CMyComPtr<IInArchive> handler;
    bool encryptedNames = false;
};

OpenedArchive OpenArchive(const fs::path& file, std::uint64_t offset, std::uint64_t size) {
    errno = 0;
    std::FILE* stream = OpenFile(file, "rb");
    if (stream == nullptr) {
        throw PackError(file, std::string("cannot open it: ") + std::strerror(errno != 0 ? errno : EIO));
    }
    CMyComPtr<IInStream> input = new FileWindowInStream(stream, offset, size);
    OpenedArchive opened;
    opened.handler = new NArchive::N7z::CHandler;
    auto* callbackSpec = new NoPasswordOpenCallback;
    CMyComPtr<IArchiveOpenCallback> callback = callbackSpec;
    const UInt64 noSearch = 0;
    const HRESULT hr = opened.handler->Open(input, &noSearch, callback);
    if (callbackSpec->passwordWanted) {
        opened.encryptedNames = true;
        return opened;
    }
    if (hr == E_OUTOFMEMORY) throw PackError(file, "not enough memory to open the archive");
    if (hr != S_OK) {
        throw PackError(file,
                        "the 7z archive is damaged or cut short: the 7-Zip engine cannot open it "
                        "(pack it again, or download it again)");
    }
    const std::uint32_t errors = ArchiveFlags(opened.handler, kpidErrorFlags);
    const std::uint32_t warnings = ArchiveFlags(opened.handler, kpidWarningFlags);
    if ((errors & kpv_ErrorFlags_UnexpectedEnd) != 0) {
        throw PackError(file, "the 7z archive is cut short (pack it again, or download it again)");
    }
    if (errors != 0 || (warnings & kpv_ErrorFlags_HeadersError) != 0) {
        throw PackError(file, "the 7z archive's headers are damaged (pack it again)");
    }
    if ((warnings & kpv_ErrorFlags_UnsupportedFeature) != 0) {
        throw PackError(file, "the 7z archive uses a feature this 7-Zip engine does not support");
    }
    return opened;
}

}  // namespace

ArchiveListing ListArchive(const fs::path& file, std::uint64_t offset, std::uint64_t size) {
    const OpenedArchive opened = OpenArchive(file, offset, size);
    ArchiveListing listing;
    if (opened.encryptedNames) {
        listing.encryptedNames = true;
        return listing;
    }
    IInArchive* archive = opened.handler;
    {
        NWindows::NCOM::CPropVariant prop;
        if (archive->GetArchiveProperty(kpidPhySize, &prop) == S_OK && prop.vt == VT_UI8) {
            listing.physicalSize = prop.uhVal.QuadPart;
        }
    }
    if (listing.physicalSize > size) {
        throw PackError(file, "the 7z archive is cut short: it needs " +
                                  std::to_string(listing.physicalSize) + " bytes, " + std::to_string(size) +
                                  " are there");
    }
    {
        NWindows::NCOM::CPropVariant prop;
        if (archive->GetArchiveProperty(kpidMethod, &prop) == S_OK && prop.vt == VT_BSTR) {
            const std::string text = Utf8(prop.bstrVal);
            std::size_t begin = 0;
            while (begin < text.size()) {
                std::size_t end = text.find(' ', begin);
                if (end == std::string::npos) end = text.size();
                const std::string method = text.substr(begin, std::min(text.find(':', begin), end) - begin);
                if (!method.empty() && std::find(listing.methods.begin(), listing.methods.end(), method) ==
                                           listing.methods.end()) {
                    listing.methods.push_back(method);
                }
                begin = end + 1;
            }
        }
    }
    UInt32 count = 0;
    if (archive->GetNumberOfItems(&count) != S_OK) throw PackError(file, "the 7z archive cannot be listed");
    listing.entries.reserve(count);
    for (UInt32 i = 0; i < count; ++i) {
        ArchiveEntry entry;
        entry.path = ItemPath(archive, i);
        entry.isFolder = BoolProperty(archive, i, kpidIsDir);
        entry.size = SizeProperty(archive, i);
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

bool TestArchive(const fs::path& file, std::uint64_t offset, std::uint64_t size) {
    const OpenedArchive opened = OpenArchive(file, offset, size);
    if (opened.encryptedNames) return false;
    auto* callbackSpec = new TestExtractCallback;
    CMyComPtr<IArchiveExtractCallback> callback = callbackSpec;
    const HRESULT hr = opened.handler->Extract(nullptr, static_cast<UInt32>(-1), 1, callback);
    if (callbackSpec->passwordWanted) return false;
    using namespace NArchive::NExtract::NOperationResult;
    if (callbackSpec->firstFailure != kOK) {
        const char* what = callbackSpec->firstFailure == kUnsupportedMethod
                               ? "uses a method this engine cannot decode"
                           : callbackSpec->firstFailure == kCRCError      ? "fails its checksum"
                           : callbackSpec->firstFailure == kUnexpectedEnd ? "is cut short"
                                                                          : "is damaged";
        throw PackError(file, "the 7z archive's entry " +
                                  ItemPath(opened.handler, callbackSpec->failedIndex) + " " + what +
                                  " (pack it again)");
    }
    if (hr == E_OUTOFMEMORY) throw PackError(file, "not enough memory to test the archive");
    if (hr != S_OK) throw PackError(file, "the 7z archive's data is damaged (pack it again)");
    return true;
}

std::string DescribeMethod(const std::string& method) {
    static const struct {
        const char* id;
        const char* name;
    } kKnown[] = {{"040108", "Deflate"}, {"040109", "Deflate64"}, {"040202", "BZip2"},
                  {"04F71101", "ZSTD"},  {"04F71102", "Brotli"},  {"04F71104", "LZ4"},
                  {"04F71105", "LZ5"},   {"04F71106", "Lizard"},  {"030401", "PPMD"},
                  {"06F10701", "7zAES"}};
    for (const auto& known : kKnown) {
        if (method == known.id) return std::string(known.name) + " (method id " + method + ")";
    }
    return method;
}

}  // namespace sfxpack
