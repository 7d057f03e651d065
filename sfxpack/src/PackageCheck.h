// The checks that build and verify make on a package's contents against
// what the stub will do with them: the configuration's keys, sections and
// values, the setup program's presence in the archive, the archive's
// methods and entry names, and the stamped values.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "archive/ArchiveListing.h"

namespace sfxpack {

struct CheckFinding {
    enum class Severity { Error, Warning };
    Severity severity = Severity::Error;
    std::string message;  // one or more lines: what is wrong, where, and what to do
};

struct PackageCheckInput {
    std::string configText;  // UTF-8
    std::string
        configName;  // how messages name the configuration: its file, or "the package's configuration"
    ArchiveListing archive;
    std::string archiveName;                                   // how messages name the archive
    std::vector<std::pair<std::string, std::string>> stamped;  // resource name, value as the stub forwards it
};

std::vector<CheckFinding> CheckPackageContents(const PackageCheckInput& input);

// Only the stamped values' check: a marker text in one makes the stub (and
// anything reading the package as it does) misplace the package's pieces,
// so nothing after the stub can be read before this passes.
std::vector<CheckFinding> CheckStampedValues(const std::vector<std::pair<std::string, std::string>>& stamped);

}  // namespace sfxpack
