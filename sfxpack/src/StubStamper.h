// Stamps values into the placeholder resources of a stub held in memory: the
// package size into _KVR_VERIFY, and values for the setup into the RCDATA
// resources named KVR... and KV_..., each overwritten in place so that the
// stub keeps its size and layout.
// Holds: StubStamper and the value a stamped resource forwards.
#pragma once
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "PeResources.h"
#include "package/SizeCheck.h"
#include "sfx/PackageDigest.h"

namespace sfxpack {

using package::kPackageSizeResource;
using package::kPackageSizeResourceSize;

// The value the stub forwards from resource, one of image's: its bytes up to
// the first zero byte.
std::string StampedValue(const std::vector<std::uint8_t>& image, const PeResource& resource);

class StubStamper {
public:
    // Works on stub, which must outlive it; file names the stub in errors.
    // PackError when the resource directory is damaged or the stub has no
    // 8-byte _KVR_VERIFY.
    StubStamper(std::vector<std::uint8_t>& stub, std::filesystem::path file);

    // value (UTF-8) zero-filled to the resource's size; it may fill it
    // exactly, since the stub reads up to the first zero byte or the end.
    // PackError, with the stub left unchanged, for _KVR_VERIFY, a name not
    // beginning with KVR or KV_, a resource the stub does not have, a name
    // stamped before, or a value that is not UTF-8, holds a zero byte or a
    // line break, or does not fit.
    void StampValue(const std::string& name, const std::string& value);

    // Unsigned 64-bit little-endian.
    void StampPackageSize(std::uint64_t size);

    // Whether the stub has the 40-byte placeholder _KVR_DIGEST; an older
    // stub has none, and its packages carry no digest. PackError when it has
    // the resource at another size.
    bool HasDigestResource() const;
    // Overwrites _KVR_DIGEST in place: the stub keeps its size and layout,
    // so the bytes the digest covers do not move.
    void StampDigest(const sfx::DigestStamp& stamp);

    // The KVR/KV_ resources of the stub; while there is one, the stub ignores
    // a data trailer.
    std::vector<std::wstring> ForwardedResourceNames() const;

private:
    std::vector<std::uint8_t>& stub_;
    std::filesystem::path file_;
    PeResources resources_;
    std::set<std::wstring> stamped_;
};

}  // namespace sfxpack
