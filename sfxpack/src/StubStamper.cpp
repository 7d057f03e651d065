/*
 * Edits a stub image in place. The constructor reads its resource directory once and checks that
 * _KVR_VERIFY exists at 8 bytes; each stamp then writes into the byte ranges that directory
 * recorded, and the vector is never resized. StampValue runs every check before it touches a byte,
 * so a throw leaves the image as it was, and it records each stamped name so that a repeat is
 * refused. StampPackageSize and StampDigest look their resource up again by name, and StampDigest
 * relies on HasDigestResource to reject a placeholder of the wrong size first.
 */
#include "StubStamper.h"

#include <algorithm>
#include <utility>

#include "PackError.h"
#include "package/ByteOrder.h"
#include "riviru/text/AsciiCase.h"
#include "riviru/text/Utf.h"
#include "sfx/ForwardedValues.h"

namespace sfxpack {

// Reads from the resource's recorded offset and size, so resource must come from a directory read
// over this same image. A value that fills its resource with no zero byte ends at the resource's
// end.
std::string StampedValue(const std::vector<std::uint8_t>& image, const PeResource& resource) {
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(resource.offset);
    const auto end = begin + resource.size;
    return std::string(begin, std::find(begin, end, std::uint8_t{0}));
}

// resources_ is built from file_, which is declared before it and so already holds the moved path.
// If the members were reordered, an empty path would name the stub in errors.
StubStamper::StubStamper(std::vector<std::uint8_t>& stub, std::filesystem::path file)
    : stub_(stub), file_(std::move(file)), resources_(PeResources::Read(stub.data(), stub.size(), file_)) {
    const PeResource* verify = resources_.Find(kPackageSizeResource);
    if (!verify) {
        throw PackError(file_,
                        "has no RCDATA resource _KVR_VERIFY to receive the package size "
                        "(is it the sfxstub executable?)");
    }
    // StampPackageSize writes 8 bytes with no further check, so it relies on this test.
    if (verify->size != kPackageSizeResourceSize) {
        throw PackError(file_, "its RCDATA resource _KVR_VERIFY has " + std::to_string(verify->size) +
                                   " bytes; the stub reads the package size only from 8");
    }
}

void StubStamper::StampValue(const std::string& name, const std::string& value) {
    const std::string option = "--stamp " + name + ": ";
    const auto wideName = riviru::DecodeUtf8(name);
    if (!wideName) throw PackError(file_, option + "the name is not valid UTF-8");
    if (*wideName == kPackageSizeResource) {
        throw PackError(file_, option + "holds the package size, which sfxpack stamps itself");
    }
    if (!sfx::IsStampedResourceName(*wideName)) {
        throw PackError(
            file_, option + "the stub forwards only resources whose names begin with \"KVR\" or \"KV_\"");
    }
    // Find matches names exactly. The ASCII case-insensitive scan below only adds a hint, for
    // example when KVR_TITLE is asked for and the stub has KVR_Title.
    const PeResource* resource = resources_.Find(*wideName);
    if (!resource) {
        std::string problem = option + "the stub has no RCDATA resource of that name";
        for (const PeResource& other : resources_.NamedRcData()) {
            if (riviru::AsciiEqualsIgnoreCase(other.name, *wideName)) {
                problem += " (names are case-sensitive; it has " + riviru::EncodeUtf8(other.name) + ")";
                break;
            }
        }
        throw PackError(file_, problem);
    }
    // The repeat check comes before the value checks, so a second stamp of a name is refused
    // whatever its value.
    if (stamped_.count(*wideName) != 0) throw PackError(file_, option + "stamped twice");
    if (!riviru::DecodeUtf8(value)) throw PackError(file_, option + "the value is not valid UTF-8");
    if (value.find('\0') != std::string::npos) {
        throw PackError(file_, option + "the value holds a zero byte, where the stub would cut it");
    }
    if (value.find_first_of("\r\n") != std::string::npos) {
        throw PackError(file_,
                        option + "the value holds a line break, which would break the setup's values file");
    }
    // Equal sizes are allowed because no terminator is needed; a 16-byte resource takes up to 16
    // bytes of UTF-8.
    if (value.size() > resource->size) {
        throw PackError(file_, option + "the value has " + std::to_string(value.size()) +
                                   " bytes of UTF-8; the resource holds " + std::to_string(resource->size));
    }
    const auto at = stub_.begin() + static_cast<std::ptrdiff_t>(resource->offset);
    // The whole resource is cleared first so that no placeholder text trails the value: a 5-byte
    // value in a 16-byte resource leaves bytes 5 to 15 zero, and StampedValue then returns the 5
    // bytes.
    std::fill(at, at + resource->size, std::uint8_t{0});
    std::copy(value.begin(), value.end(), at);
    // The name is recorded only after the write succeeds, so a refused value can be stamped again.
    stamped_.insert(*wideName);
}

// The constructor has already proved that this resource exists and has 8 bytes.
void StubStamper::StampPackageSize(std::uint64_t size) {
    package::WriteU64(stub_.data() + resources_.Find(kPackageSizeResource)->offset, size);
}

bool StubStamper::HasDigestResource() const {
    const PeResource* digest = resources_.Find(sfx::kDigestResourceName);
    if (!digest) return false;
    if (digest->size != sfx::kDigestStampSize) {
        throw PackError(file_, "its RCDATA resource _KVR_DIGEST has " + std::to_string(digest->size) +
                                   " bytes; the stub reads the package digest only from " +
                                   std::to_string(sfx::kDigestStampSize));
    }
    return true;
}

void StubStamper::StampDigest(const sfx::DigestStamp& stamp) {
    if (!HasDigestResource()) throw PackError(file_, "has no RCDATA resource _KVR_DIGEST");
    const std::vector<std::uint8_t> bytes = sfx::EncodeDigestStamp(stamp);
    std::copy(bytes.begin(), bytes.end(),
              stub_.begin() + static_cast<std::ptrdiff_t>(resources_.Find(sfx::kDigestResourceName)->offset));
}

// Names come in NamedRcData's order, with each KVR/KV_ resource included whether or not it has
// been stamped.
std::vector<std::wstring> StubStamper::ForwardedResourceNames() const {
    std::vector<std::wstring> names;
    for (const PeResource& resource : resources_.NamedRcData()) {
        if (sfx::IsStampedResourceName(resource.name)) names.push_back(resource.name);
    }
    return names;
}

}  // namespace sfxpack
