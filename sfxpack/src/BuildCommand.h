// sfxpack build: stub + enciphered configuration + 7z archive (+ data
// trailer) = package, with the package size and the given values stamped
// into the stub's placeholder resources.
// Holds: BuildOptions, BuildResult, BuildPackage.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "PackageLayout.h"
#include "archive/PackOptions.h"
#include "pe/StubIdentity.h"

namespace sfxpack {

using NamedValue = std::pair<std::string, std::string>;  // UTF-8

struct BuildOptions {
    std::filesystem::path stub;
    std::filesystem::path config;  // UTF-8 text; "-" with configText: standard input
    // The configuration's bytes when the caller read them already (standard input).
    std::optional<std::vector<std::uint8_t>> configText;
    std::filesystem::path archive;  // a finished 7z archive, or
    std::filesystem::path fromDir;  // a folder that sfxpack packs itself (exactly one of the two)
    PackOptions pack;               // with fromDir
    std::filesystem::path output;
    std::vector<NamedValue> stamps;  // resource name, value
    std::vector<NamedValue> data;    // data trailer items: key, value
    // Icon, version strings and execution level: when any is given the
    // stub's resource section is rebuilt with them before it is stamped.
    StubIdentityOptions identity;
    // The same inputs give the same bytes: the IV comes from the inputs
    // (set with --reproducible or SOURCE_DATE_EPOCH).
    bool reproducible = false;
    bool strict = false;  // every warning of the checks is an error
    // The checks' errors are reported as warnings and the package is written:
    // for packages run only in ways the checks cannot know of (always with
    // /x, say), and for testing the stub's own handling of bad packages.
    bool force = false;
    std::ostream* progress = nullptr;  // a terminal for the packing progress line, or none
};

struct BuildResult {
    PackageLayout layout;
    std::vector<std::string> warnings;  // about a package that works, but perhaps not as meant
};

// Checks every input before anything is written; PackError (naming the file
// at fault) on bad input or a failed write, and then no output file exists.
BuildResult BuildPackage(const BuildOptions& options);

}  // namespace sfxpack
