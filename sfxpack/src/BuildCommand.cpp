/*
 * Builds a package file from a stub executable, a UTF-8 configuration text, a 7z archive (given,
 * or packed from a folder into a temporary file beside the output) and optional data trailer
 * items. BuildPackage checks every input first: the output path against the inputs, the stub's PE
 * form, the text's encoding, the archive's signature, listing and contents. It then enciphers the
 * configuration, hands all parts to PackageWriter, stamps values, package size, digest and
 * checksum into the stub in that order, since each later stamp covers the earlier ones, and writes
 * the output last. Problems raise PackError; with force, check errors become warnings in the
 * result.
 */
#include "BuildCommand.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ConfigCipher.h"
#include "FileBytes.h"
#include "PackError.h"
#include "PackageCheck.h"
#include "PackageWriter.h"
#include "PeImage.h"
#include "SevenZipSignature.h"
#include "Sha256.h"
#include "StubStamper.h"
#include "archive/ArchiveListing.h"
#include "archive/FileStreams.h"
#include "archive/FolderArchiver.h"
#include "archive/PackProgress.h"
#include "package/ByteOrder.h"
#include "package/DataTrailer.h"
#include "pe/PeChecksum.h"
#include "riviru/text/Utf.h"
#include "sfx/ConfigBlock.h"
#include "sfx/PackageDigest.h"

namespace sfxpack {

namespace fs = std::filesystem;

namespace {

// The same file under another spelling, or through a link, counts as equal.
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // equivalent fails when either path does not exist yet, as the output usually doesn't, so the
    // weakly canonical forms, which allow missing paths, are compared next.
    if (fs::equivalent(a, b, ec)) return true;
    const fs::path ca = fs::weakly_canonical(a, ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

void CheckOutputPath(const BuildOptions& options) {
    // Each input is paired with the word used for it in the error message.
    const std::pair<const fs::path*, const char*> inputs[] = {
        {&options.stub, "stub"}, {&options.config, "configuration"}, {&options.archive, "archive"}};
    for (const auto& [input, role] : inputs) {
        // An empty path (the archive when a folder is packed) is skipped, and so is the
        // configuration path when its bytes came in through configText.
        if (input->empty() || (input == &options.config && options.configText)) continue;
        if (SameFile(options.output, *input)) {
            throw PackError(options.output, std::string("output is the same file as the ") + role + " input");
        }
    }
    std::error_code ec;
    if (fs::is_directory(options.output, ec)) throw PackError(options.output, "output is a directory");
    if (!options.fromDir.empty()) {
        const fs::path folder = fs::weakly_canonical(options.fromDir, ec);
        // The output is made absolute before canonicalizing so a relative name is judged from the
        // current directory.
        const fs::path output = fs::weakly_canonical(fs::absolute(options.output, ec), ec);
        const auto relative = output.lexically_relative(folder);
        // The temporary archive lies beside the output, so an output inside the folder would place
        // both among the files being packed. Folder C:\data and output C:\data\out\p.exe give
        // "out\p.exe" and are rejected; output C:\p.exe gives "..\p.exe" and passes; paths on
        // other roots give an empty relative path and pass.
        if (!ec && !relative.empty() && *relative.begin() != "..") {
            throw PackError(options.output, "output lies inside the folder to pack (" +
                                                options.fromDir.u8string() + "); write it elsewhere");
        }
    }
}

std::vector<std::uint8_t> ReadStub(const fs::path& path) {
    auto stub = ReadFileBytes(path);
    std::string problem;
    // On failure Parse leaves its reason in problem, which goes into the message.
    const auto image = PeImage::Parse(stub.data(), stub.size(), problem);
    if (!image) throw PackError(path, "not a PE32 executable: " + problem);
    // The stub checks a signed file against its certificate table, which here
    // would end inside the package.
    if (image->DataDirectory(PeImage::kCertificateDirectory).rva != 0) {
        throw PackError(path, "is signed; build from the unsigned stub and sign the package");
    }
    const auto startMarker = sfx::BuildStartMarker();
    if (std::search(stub.begin(), stub.end(), startMarker.begin(), startMarker.end()) != stub.end()) {
        throw PackError(path, "already holds a configuration block start marker (is it a package already?)");
    }
    return stub;
}

std::vector<std::uint8_t> ReadConfigText(const BuildOptions& options) {
    const fs::path& path = options.config;
    // Bytes given by the caller are copied; otherwise the file named by config is read.
    auto text = options.configText ? *options.configText : ReadFileBytes(path);
    if (!riviru::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))) {
        throw PackError(path, "is not valid UTF-8 text; save it as UTF-8 without a byte-order mark");
    }
    return text;
}

std::uint64_t CheckArchiveSignature(const fs::path& path) {
    // The size is taken up front and returned as the archive part's length; only the signature's
    // worth of bytes is read here.
    const std::uint64_t size = FileSizeOf(path);
    const auto head = ReadFileHead(path, kSevenZipSignature.size());
    if (!HasSevenZipSignature(head.data(), head.size())) {
        throw PackError(path, "is not a 7z archive (it does not start with the 7z signature)");
    }
    return size;
}

// The archive made from the folder lies beside the output while the build
// runs and goes with it.
class TemporaryArchive {
public:
    explicit TemporaryArchive(fs::path path) : path_(std::move(path)) {}
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;
    // Errors from removal are swallowed so the destructor cannot throw; it runs after the output
    // is written as well as when the build fails.
    ~TemporaryArchive() {
        std::error_code ec;
        if (!path_.empty()) fs::remove(path_, ec);
    }
    const fs::path& Path() const noexcept { return path_; }

private:
    fs::path path_;
};

fs::path TemporaryArchivePath(const fs::path& output) {
    fs::path path = output;
    // For example "setup.exe" becomes "setup.exe.archive.tmp" in the same directory.
    path += ".archive.tmp";
    return path;
}

// The name the user gave for the configuration.
std::string ConfigName(const BuildOptions& options) {
    // Only "-" with configText reads as standard input; a configText under another name still
    // shows that name.
    return options.configText && options.config == "-" ? std::string("the configuration from standard input")
                                                       : options.config.u8string();
}

// A message's further lines, indented under its first in a list.
std::string Indented(const std::string& message) {
    std::string text;
    for (const char c : message) {
        text += c;
        // For example "a\nb" becomes "a\n    b", so continuation lines sit under the list item's
        // text.
        if (c == '\n') text += "    ";
    }
    return text;
}

// Runs the content checks; errors (and with strict, warnings) stop the
// build, warnings otherwise reach the result. False when errors were let
// through (--force).
bool CheckContents(const BuildOptions& options, const std::vector<std::uint8_t>& text, ArchiveListing listing,
                   const std::string& archiveName, BuildResult& result) {
    PackageCheckInput input;
    input.configText.assign(text.begin(), text.end());
    input.configName = ConfigName(options);
    input.archive = std::move(listing);
    input.archiveName = archiveName;
    input.stamped = options.stamps;
    std::string problems;
    int count = 0;
    bool passed = true;
    for (const CheckFinding& finding : CheckPackageContents(input)) {
        // With strict every finding counts as an error; passed turns false on the first one either
        // way.
        const bool isError = finding.severity == CheckFinding::Severity::Error || options.strict;
        if (isError) passed = false;
        // Under force an error is kept as a warning with a note and the build goes on, but the
        // false result still reaches BuildPackage.
        if (isError && options.force) {
            result.warnings.push_back(finding.message + "\n(written anyway: --force)");
        } else if (isError) {
            problems += "\n  error: " + Indented(finding.message);
            ++count;
        } else {
            result.warnings.push_back(finding.message);
        }
    }
    // Every warning gathered so far, including earlier ones from the stub identity and the
    // listing, is listed under the errors; the text is only used when the build stops here.
    for (const std::string& warning : result.warnings) problems += "\n  warning: " + Indented(warning);
    if (count != 0) {
        // For example two errors give "stumble over 2 problems:" followed by the error and warning
        // lines.
        throw PackError(options.output, "not written: the stub would stumble over " + std::to_string(count) +
                                            (count == 1 ? " problem" : " problems") + ":" + problems);
    }
    return passed;
}

// An IV that depends on every input only, so that the same inputs give the
// same package: the first 16 bytes of SHA-256 over them and the attempt.
class InputDigest {
public:
    InputDigest() { Sha256_Init(&state_); }
    // Each piece is preceded by its 64-bit length, so ("ab","c") and ("a","bc") hash differently.
    void Add(const void* data, std::size_t size) {
        const std::uint64_t length = size;
        Sha256_Update(&state_, reinterpret_cast<const Byte*>(&length), sizeof length);
        Sha256_Update(&state_, static_cast<const Byte*>(data), size);
    }
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    void AddFile(const fs::path& path) {
        // errno is cleared so that a value left over from earlier calls is not reported for this
        // open.
        errno = 0;
        std::FILE* file = OpenFile(path, "rb");
        if (file == nullptr) throw PackError(path, std::string("cannot read it: ") + std::strerror(errno));
        std::vector<Byte> buffer(1 << 20);
        std::size_t got = 0;
        // The file streams in 1 MiB reads without a length prefix; it is the last piece added in
        // BuildPackage.
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
            Sha256_Update(&state_, buffer.data(), got);
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed) throw PackError(path, "cannot read it");
    }
    IvSource Ivs() const {
        // The lambda holds its own copy of the hash state, so later Adds do not change it; each
        // call hashes that state plus "IV" and the attempt byte, so attempts 0 and 1 give
        // different IVs while equal inputs give the same sequence.
        return [state = state_](int attempt) {
            CSha256 copy = state;
            const Byte tag[] = {'I', 'V', static_cast<Byte>(attempt)};
            Sha256_Update(&copy, tag, sizeof tag);
            std::array<Byte, 32> digest{};
            Sha256_Final(&copy, digest.data());
            riviru::Aes128::Block iv{};
            // Only the first 16 of the 32 digest bytes, as many as an IV block holds, are kept.
            std::copy_n(digest.begin(), iv.size(), iv.begin());
            return iv;
        };
    }

private:
    CSha256 state_{};
};

std::vector<package::DataTrailerItem> TrailerItems(const BuildOptions& options) {
    std::vector<package::DataTrailerItem> items;
    for (const auto& [key, value] : options.data) {
        // Prefix naming the item in every message about it.
        const std::string option = "--data " + key + ": ";
        const auto wideKey = riviru::DecodeUtf8(key);
        const auto wideValue = riviru::DecodeUtf8(value);
        if (!wideKey || !wideValue) throw PackError(options.output, option + "not valid UTF-8");
        if (wideKey->empty()) throw PackError(options.output, "--data: an item without a key");
        // The three-character string constructor keeps the zero byte, which a plain literal would
        // end at; searching key plus value checks both at once.
        if ((key + value).find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            throw PackError(
                options.output,
                option + "holds a line break or a zero byte, which would break the setup's values file");
        }
        // Keys are compared after decoding, so two spellings of the same text count as the same
        // key.
        for (const auto& earlier : items) {
            if (earlier.first == *wideKey) throw PackError(options.output, option + "given twice");
        }
        items.emplace_back(*wideKey, *wideValue);
    }
    return items;
}

// The stub takes the first start marker within its last 64 KiB; bytes of
// the archive there could hold one too.
void CheckTrailerReadsBack(const PackageWriter& writer, const std::vector<package::DataTrailerItem>& items,
                           const fs::path& output) {
    const PackageLayout layout = writer.Layout();
    // The window is the file's last kDataTrailerWindow bytes, or all of it when shorter: a
    // 1,000,000-byte file and a 65,536-byte window give from = 934,464; a 40,000-byte file gives
    // 0.
    const std::uint64_t from =
        layout.fileSize - std::min<std::uint64_t>(layout.fileSize, package::kDataTrailerWindow);
    const auto tail = writer.ReadBack(from, package::kDataTrailerWindow);
    const auto found = package::FindDataTrailer(tail.data(), tail.size());
    // The first trailer found must start exactly where the writer placed it, be complete, and
    // decode to the very items given; anything else means the stub would read different values.
    if (!found || found->offset + from != layout.TrailerOffset() || !found->complete ||
        found->items != items) {
        throw PackError(output,
                        "the stub would not read the data trailer as written (the bytes before it "
                        "hold a \"" +
                            package::DataTrailerStartText() + "\" marker, or a value holds \"" +
                            package::DataTrailerEndText() + "\")");
    }
}

// The digest covers the bytes after the stub's image, which are final once
// the parts are: they are hashed as they will be written and the stamp goes
// into the stub in place, so nothing it covers moves. Before the checksum,
// which covers the stamp too.
void StampPackageDigest(PackageWriter& writer, StubStamper& stamper, const fs::path& stubFile) {
    constexpr std::size_t kChunk = 4 << 20;
    const std::vector<std::uint8_t>& stub = writer.Parts().stub;
    const std::uint64_t fileSize = writer.Layout().fileSize;
    const std::optional<std::uint64_t> imageEnd = sfx::ImageFileEnd(stub.data(), stub.size());
    // The image end must lie within the stub's bytes, since coverage is counted from it.
    if (!imageEnd || *imageEnd > stub.size()) throw PackError(stubFile, "its PE headers are damaged");
    const std::optional<sfx::ByteRange> coverage =
        sfx::DigestCoverage(stub.data(), stub.size(), fileSize, fileSize - *imageEnd);
    if (!coverage) throw PackError(stubFile, "is signed; sign the package after building it");
    sfx::Sha256Hasher hasher;
    // The covered bytes are read back from the writer in 4 MiB pieces, so the package is never
    // held whole in memory.
    for (std::uint64_t offset = coverage->offset; offset < coverage->End(); offset += kChunk) {
        const auto bytes = writer.ReadBack(offset, kChunk);
        hasher.Update(bytes.data(), bytes.size());
    }
    // The stamp carries the covered length and the hash.
    stamper.StampDigest({coverage->size, hasher.Finish()});
}

// The PE checksum covers the whole file, so it is taken over the package as
// it will be written, stamps included, and put into the stub last.
void StampPackageChecksum(PackageWriter& writer) {
    constexpr std::size_t kChunk = 4 << 20;
    std::vector<std::uint8_t>& stub = writer.Parts().stub;
    const std::uint64_t field = PeChecksum::FieldOffset(stub);
    // An offset of 0 means no checksum field was found, and nothing is stamped.
    if (field == 0) return;
    PeChecksum checksum(field);
    const std::uint64_t size = writer.Layout().fileSize;
    // Every byte of the package as it will be written is fed in, read back in 4 MiB pieces.
    for (std::uint64_t offset = 0; offset < size; offset += kChunk) {
        const auto bytes = writer.ReadBack(offset, kChunk);
        checksum.Add(bytes.data(), bytes.size());
    }
    package::WriteU32(stub.data() + field, checksum.Finish());
}

}  // namespace

BuildResult BuildPackage(const BuildOptions& options) {
    // Exactly one source is allowed: both empty or both set are rejected.
    if (options.archive.empty() == options.fromDir.empty()) {
        throw PackError(options.output, "give either an archive or a folder to pack");
    }
    CheckOutputPath(options);
    PackageParts parts;
    parts.stub = ReadStub(options.stub);
    BuildResult result;
    // The identity is applied before anything else reads the stub, so the checks, the reproducible
    // IV and the stamps all see the rebuilt stub.
    result.warnings = StubIdentity::Apply(parts.stub, options.identity, options.stub, options.output);
    const auto text = ReadConfigText(options);
    const auto items = TrailerItems(options);

    // Held in an optional so the temporary archive is removed whenever BuildPackage leaves, by
    // return or exception.
    std::optional<TemporaryArchive> packed;
    if (!options.fromDir.empty()) {
        packed.emplace(TemporaryArchivePath(options.output));
        std::optional<PackProgress> progress;
        if (options.progress != nullptr) progress.emplace(*options.progress);
        WriteFolderArchive(options.fromDir, packed->Path(), options.pack, progress ? &*progress : nullptr);
        parts.archive = packed->Path();
    } else {
        parts.archive = options.archive;
    }
    // The signature check applies to the freshly packed archive as well as to a given one.
    parts.archiveSize = CheckArchiveSignature(parts.archive);
    // The archive opens, lists (and, made elsewhere, decodes) through the
    // engine before anything is written.
    ArchiveListing listing;
    try {
        listing = ListArchive(parts.archive, 0, parts.archiveSize);
    } catch (const PackError& e) {
        // Under force a listing failure becomes a warning and the build goes on with the listing
        // as it stood before the call.
        if (!options.force) throw;
        result.warnings.push_back(std::string(e.what()) + "\n(written anyway: --force)");
    }
    // A physical size of 0 skips the check; an archive of 10,000 bytes whose 7z data ends at 9,800
    // gives a warning about 200 bytes.
    if (listing.physicalSize != 0 && listing.physicalSize < parts.archiveSize) {
        result.warnings.push_back(options.archive.u8string() + ": " +
                                  std::to_string(parts.archiveSize - listing.physicalSize) +
                                  " bytes after the 7z archive's end are packed but never read");
    }
    // Messages name the folder when it was packed here, otherwise the archive file.
    const bool checksPassed =
        CheckContents(options, text, std::move(listing),
                      packed ? options.fromDir.u8string() : options.archive.u8string(), result);
    // Decoding an archive made elsewhere comes last: a method the stub lacks
    // is named by the checks instead.
    if (!packed && checksPassed) {
        try {
            TestArchive(parts.archive, 0, parts.archiveSize);
        } catch (const PackError& e) {
            if (!options.force) throw;
            result.warnings.push_back(std::string(e.what()) + "\n(written anyway: --force)");
        }
    }

    if (!items.empty()) {
        parts.trailer = package::EncodeDataTrailer(items);
        // The stub reads only the file's last window of bytes, so a longer trailer could not be
        // found by it.
        if (parts.trailer.size() > package::kDataTrailerWindow) {
            throw PackError(options.output, "the data trailer has " + std::to_string(parts.trailer.size()) +
                                                " bytes; the stub reads only the last " +
                                                std::to_string(package::kDataTrailerWindow) +
                                                " bytes of the file");
        }
    }
    if (options.reproducible) {
        InputDigest digest;
        digest.Add(parts.stub.data(), parts.stub.size());
        digest.Add(text.data(), text.size());
        // Stamps enter as "name=value" texts, each with its own length prefix.
        for (const auto& [name, value] : options.stamps) digest.Add(name + '=' + value);
        digest.Add(parts.trailer.data(), parts.trailer.size());
        digest.AddFile(parts.archive);
        // Equal inputs give the same IV sequence and so the same configuration block.
        parts.configBlock = MakeConfigBlock(text, digest.Ivs());
    } else {
        parts.configBlock = MakeConfigBlock(text);
    }

    PackageWriter writer(std::move(parts));
    StubStamper stamper(writer.Parts().stub, options.stub);
    for (const auto& [name, value] : options.stamps) stamper.StampValue(name, value);
    // The layout is taken once every part is fixed, and its offsets are checked against what the
    // stub searches.
    result.layout = writer.Layout();
    const PackageLayout& layout = result.layout;
    // The configuration block must end inside the front part of the file that the stub scans for
    // it; its size depends on the file size.
    if (!layout.BlockWithinSearchedBytes()) {
        throw PackError(options.output, "the configuration block would end at offset " +
                                            std::to_string(layout.EndMarkerOffset()) +
                                            ", outside the front part of the file that the stub searches (" +
                                            std::to_string(sfx::ConfigScanSize(layout.fileSize)) + " bytes)");
    }
    // The size is stamped only once the final layout is known.
    stamper.StampPackageSize(layout.fileSize);
    if (!items.empty()) {
        // Checked before the digest and checksum, so a trailer the stub would misread stops the
        // build before any hashing.
        CheckTrailerReadsBack(writer, items, options.output);
        std::string forwarded;
        for (const auto& name : stamper.ForwardedResourceNames()) {
            // The names are joined with ", " and converted to UTF-8 for the warning.
            forwarded += (forwarded.empty() ? "" : ", ") + riviru::EncodeUtf8(name);
        }
        if (!forwarded.empty()) {
            result.warnings.push_back("the stub carries resources for the setup (" + forwarded +
                                      "), so it forwards those and ignores the data trailer");
        }
    }
    // A stub older than the digest has no place for it: its package runs as
    // before (inspect shows that it carries none).
    if (stamper.HasDigestResource()) StampPackageDigest(writer, stamper, options.stub);
    // Without identity options no checksum is computed and the field is not touched here.
    if (!options.identity.Empty()) StampPackageChecksum(writer);
    // Writing comes last, after every check and stamp; the temporary archive is removed afterwards
    // when packed goes out of scope.
    writer.Write(options.output);
    return result;
}

}  // namespace sfxpack
