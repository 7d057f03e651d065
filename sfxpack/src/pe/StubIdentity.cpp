/*
 * Applies the --icon, --version-info and --execution-level options to a stub's resources, and
 * prints a stub's current identity. Apply validates the options and reads the icon file first, and
 * returns early when nothing is asked. Otherwise it reads the stub's resource tree, edits it in
 * place with ReplaceIcon, SetVersionInfo and SetExecutionLevel, and has ResourceSectionWriter
 * rebuild the image from the edited tree. The stub vector is replaced only after the rebuild
 * returns, and the warnings about version texts that are not dotted numbers go back to the caller.
 * Describe reads the same three resources without changing them, and reports a tree it cannot read
 * as one line of output.
 */
#include "StubIdentity.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PackError.h"
#include "pe/ExecutionLevel.h"
#include "pe/IconFile.h"
#include "pe/ResourceSectionWriter.h"
#include "pe/ResourceTree.h"
#include "pe/VersionInfo.h"
#include "riviru/text/Utf.h"

namespace sfxpack {

namespace {

// The name of the version resource, used both when it is read and when each of its languages is
// rewritten.
constexpr std::uint16_t kVersionName = 1;
constexpr std::uint16_t kManifestName = 1;  // CREATEPROCESS_MANIFEST_RESOURCE_ID

// Converts each wchar_t unit to one char16_t, with no conversion between encodings.
std::u16string ToUtf16(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// Goes through std::wstring so that riviru::EncodeUtf8 can be used.
std::string ToUtf8(const std::u16string& text) {
    return riviru::EncodeUtf8(std::wstring(text.begin(), text.end()));
}

// Quoted, with quotes, backslashes and control characters escaped, so that
// every value prints on one line.
std::string Quoted(const std::u16string& text) {
    std::string out = "\"";
    for (const char c : ToUtf8(text)) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Always prints four parts, so {2,1,0,17} prints as 2.1.0.17.
std::string Dotted(const VersionInfo::Numbers& numbers) {
    return std::to_string(numbers[0]) + '.' + std::to_string(numbers[1]) + '.' + std::to_string(numbers[2]) +
           '.' + std::to_string(numbers[3]);
}

// A value of digits and dots only is meant as version numbers and must be
// one: one to four parts of 0 to 65535. Any other text is a string only.
bool LooksNumeric(const std::string& value) {
    // Both "1.2.3" and "." count as numeric; ParseNumbers then decides whether the text is a valid
    // version.
    return !value.empty() && value.find_first_not_of("0123456789.") == std::string::npos;
}

// Missing parts stay 0, so "2.1" gives 2.1.0.0. An empty part (as in "2..1" or a trailing dot), a
// fifth part, more than five digits or a part above 65535 each give nullopt. The callers pass only
// text of digits and dots, so std::stoul always sees a short run of digits.
std::optional<VersionInfo::Numbers> ParseNumbers(const std::string& value) {
    VersionInfo::Numbers numbers{};
    std::size_t part = 0;
    std::size_t begin = 0;
    for (;;) {
        // find returns npos when no dot is left, and min turns that into the end of the string.
        const std::size_t end = std::min(value.find('.', begin), value.size());
        const std::string digits = value.substr(begin, end - begin);
        if (part == numbers.size() || digits.empty() || digits.size() > 5) return std::nullopt;
        const unsigned long number = std::stoul(digits);
        if (number > 65535) return std::nullopt;
        numbers[part++] = static_cast<std::uint16_t>(number);
        if (end == value.size()) return numbers;
        begin = end + 1;
    }
}

// The RT_ICON IDs that group lists and no other icon group does.
std::set<std::uint16_t> IconsOnlyGroupUses(ResourceTree& tree, const ResourceDirectory& group) {
    // Starts with every icon ID the group's languages list, then removes each ID that another
    // group also lists.
    std::set<std::uint16_t> unused;
    for (const ResourceEntry& entry : group.entries) {
        if (entry.data)
            for (const auto id : IconFile::GroupIds(entry.data->bytes)) unused.insert(id);
    }
    // The group-icon type is known to exist with a directory, because the caller found group 128
    // under it.
    ResourceEntry* groups = tree.Root().Find(ResourceKey::Id(ResourceTree::kGroupIconType));
    for (const ResourceEntry& other : groups->directory->entries) {
        // Group 128 itself is skipped by its key, and so are groups that hold a leaf at the name
        // level.
        if (other.key == ResourceKey::Id(StubIdentity::kIconGroup) || !other.directory) continue;
        for (const ResourceEntry& entry : other.directory->entries) {
            if (entry.data)
                for (const auto id : IconFile::GroupIds(entry.data->bytes)) unused.erase(id);
        }
    }
    return unused;
}

void ReplaceIcon(ResourceTree& tree, const IconFile& icon, const std::filesystem::path& stubFile) {
    ResourceDirectory* group = tree.Languages(ResourceTree::kGroupIconType, StubIdentity::kIconGroup);
    // Only the first language's data is kept and rewritten, and its language key is reused for
    // every new icon image.
    if (!group || group->entries.empty() || !group->entries.front().data) {
        throw PackError(stubFile, "--icon: the stub has no icon group 128 to replace");
    }
    const ResourceKey language = group->entries.front().key;
    // The images of the old group, unless another group shares them.
    const std::set<std::uint16_t> unused = IconsOnlyGroupUses(tree, *group);
    // A stub with no RT_ICON type gets one, inserted in ID order.
    ResourceEntry* iconType = tree.Root().Find(ResourceKey::Id(ResourceTree::kIconType));
    if (!iconType) {
        iconType = &tree.Root().InsertId(ResourceTree::kIconType);
        iconType->directory = std::make_unique<ResourceDirectory>();
    }
    auto& icons = iconType->directory->entries;
    // Removes only the images no other group needs, so shared images survive.
    icons.erase(
        std::remove_if(icons.begin(), icons.end(),
                       [&](const ResourceEntry& e) { return e.key.id && unused.count(*e.key.id) != 0; }),
        icons.end());
    // New IDs start one past the highest remaining ID: remaining IDs 1 to 6 give new images 7, 8
    // and so on, and an empty type starts at 1.
    std::uint16_t next = 1;
    for (const ResourceEntry& entry : icons) {
        if (entry.key.id) next = std::max<std::uint16_t>(next, static_cast<std::uint16_t>(*entry.key.id + 1));
    }
    // Checked in size_t arithmetic before any ID is assigned, so next never wraps. For example,
    // next 0xFFF0 with 16 images gives 0x10000 and is refused.
    if (next + icon.Images().size() > 0xFFFF)
        throw PackError(stubFile, "--icon: the stub has no free icon IDs");
    std::vector<std::uint16_t> ids;
    for (const IconImage& image : icon.Images()) {
        // Each image becomes its own name-level directory holding one language leaf with code page
        // 0.
        ResourceEntry& entry = iconType->directory->InsertId(next);
        entry.directory = std::make_unique<ResourceDirectory>();
        ResourceEntry leaf;
        leaf.key = language;
        leaf.data = std::make_unique<ResourceData>(ResourceData{image.bytes, 0});
        entry.directory->entries.push_back(std::move(leaf));
        ids.push_back(next++);
    }
    // Drops every other language of the group, then stores group data that lists the IDs just
    // assigned.
    group->entries.resize(1);
    group->entries.front().data->bytes = icon.GroupResource(ids);
}

using VersionOptions = std::vector<std::pair<std::string, std::string>>;

// The first problem of the --version-info values, or nothing.
std::optional<std::string> VersionOptionsProblem(const VersionOptions& versionInfo) {
    // Checks the options in order and returns the first problem: an unknown key (listing the known
    // ones), a repeated key, invalid UTF-8, a zero byte, or, for the two version keys, text of
    // digits and dots that does not parse.
    const auto& keys = StubIdentity::VersionKeys();
    std::set<std::string> seen;
    for (const auto& [key, value] : versionInfo) {
        const std::string option = "--version-info " + key + ": ";
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            std::string known;
            for (const auto& k : keys) known += (known.empty() ? "" : ", ") + k;
            return option + "unknown key; give one of " + known;
        }
        if (!seen.insert(key).second) return option + "given twice";
        if (!riviru::DecodeUtf8(value)) return option + "the value is not valid UTF-8";
        if (value.find('\0') != std::string::npos) return option + "the value holds a zero byte";
        // Text that is not made only of digits and dots passes here; it is later set as a string
        // only, with a warning.
        if ((key == "FileVersion" || key == "ProductVersion") && LooksNumeric(value) &&
            !ParseNumbers(value)) {
            return option + "\"" + value +
                   "\" is no version number: give one to four numbers of 0 to 65535 joined by dots, such as "
                   "2.1.0.17";
        }
    }
    return std::nullopt;
}

// Sets one FileVersion or ProductVersion: the string, and the fixed numbers
// when the value is a dotted version number; otherwise returns a warning.
std::optional<std::string> SetVersionNumber(VersionInfo& version, const std::string& key,
                                            const std::string& value) {
    // Any key other than FileVersion is treated as ProductVersion, and the caller passes only
    // these two.
    const bool file = key == "FileVersion";
    if (const auto numbers = LooksNumeric(value) ? ParseNumbers(value) : std::nullopt) {
        file ? version.SetFileVersion(*numbers) : version.SetProductVersion(*numbers);
        return std::nullopt;
    }
    return "--version-info " + key + "=" + value +
           ": not a dotted version number, so it is set as text only; the fixed " +
           (file ? "file" : "product") + " version stays " +
           Dotted(file ? version.FileVersion() : version.ProductVersion());
}

// Sets the strings (and numbers) in every language of version resource 1;
// returns the warnings.
std::vector<std::string> SetVersionInfo(ResourceTree& tree, const VersionOptions& versionInfo,
                                        const std::filesystem::path& stubFile) {
    // Only the first language is parsed. Its edited form is then written into every language of
    // the resource, so it replaces the other languages' own strings.
    ResourceData* data = tree.First(ResourceTree::kVersionType, kVersionName);
    std::optional<VersionInfo> version;
    if (data) version = VersionInfo::Parse(data->bytes);
    if (!version) throw PackError(stubFile, "--version-info: the stub has no readable version resource");
    if (version->Strings().empty())
        throw PackError(stubFile, "--version-info: the stub's version resource has no string table");
    std::vector<std::string> warnings;
    for (const auto& [key, value] : versionInfo) {
        // Keys come from VersionKeys and are ASCII, so widening each char is enough. The value was
        // already checked as UTF-8, so the decode succeeds.
        version->SetString(ToUtf16(std::wstring(key.begin(), key.end())),
                           ToUtf16(*riviru::DecodeUtf8(value)));
        if (key != "FileVersion" && key != "ProductVersion") continue;
        if (auto warning = SetVersionNumber(*version, key, value)) warnings.push_back(std::move(*warning));
    }
    // This cannot be nullptr, because First found data under the same type and name.
    for (ResourceEntry& language : tree.Languages(ResourceTree::kVersionType, kVersionName)->entries) {
        if (language.data) language.data->bytes = version->Serialize();
    }
    return warnings;
}

void SetExecutionLevel(ResourceTree& tree, const std::string& level, const std::filesystem::path& stubFile) {
    ResourceDirectory* manifests = tree.Languages(ResourceTree::kManifestType, kManifestName);
    if (!manifests || manifests->entries.empty()) {
        throw PackError(stubFile, "--execution-level: the stub has no application manifest (RT_MANIFEST 1)");
    }
    // Every language of manifest 1 must hold a level to rewrite. The first one that does not
    // throws, and the partly edited tree is discarded, so the stub stays as it was.
    for (ResourceEntry& language : manifests->entries) {
        if (!language.data || !ExecutionLevel::Rewrite(language.data->bytes, level)) {
            throw PackError(stubFile,
                            "--execution-level: the stub's manifest has no requestedExecutionLevel level");
        }
    }
}

}  // namespace

// Built once on the first call; the unknown-key message lists the keys in this order.
const std::vector<std::string>& StubIdentity::VersionKeys() {
    static const std::vector<std::string> keys = {"FileVersion",      "ProductVersion",  "ProductName",
                                                  "CompanyName",      "FileDescription", "LegalCopyright",
                                                  "OriginalFilename", "InternalName",    "Comments"};
    return keys;
}

// The version options are checked before the execution level, and only the first problem is
// returned. An empty level means the option was not given.
std::optional<std::string> StubIdentity::OptionsProblem(const StubIdentityOptions& options) {
    if (std::optional<std::string> problem = VersionOptionsProblem(options.versionInfo)) return problem;
    if (!options.executionLevel.empty() && !ExecutionLevel::IsKnown(options.executionLevel)) {
        return "--execution-level " + options.executionLevel +
               ": unknown level; give asInvoker, highestAvailable or requireAdministrator";
    }
    return std::nullopt;
}

std::vector<std::string> StubIdentity::Apply(std::vector<std::uint8_t>& stub,
                                             const StubIdentityOptions& options,
                                             const std::filesystem::path& stubFile,
                                             const std::filesystem::path& optionFile) {
    std::vector<std::string> warnings;
    // The options first: nothing is read from the stub for a wrong command.
    if (const std::optional<std::string> problem = OptionsProblem(options))
        throw PackError(optionFile, *problem);
    std::optional<IconFile> icon;
    // The icon file is read before the stub is parsed.
    if (!options.icon.empty()) icon = IconFile::Read(options.icon);
    if (options.Empty()) return warnings;

    ResourceTree tree = ResourceTree::Read(stub.data(), stub.size(), stubFile);
    // The edits run in a fixed order on the one tree: icon, then version, then manifest.
    if (icon) ReplaceIcon(tree, *icon, stubFile);
    if (!options.versionInfo.empty()) warnings = SetVersionInfo(tree, options.versionInfo, stubFile);
    if (!options.executionLevel.empty()) SetExecutionLevel(tree, options.executionLevel, stubFile);
    // The rebuild works on a copy, so stub changes only if Replace returns.
    std::vector<std::uint8_t> rebuilt = stub;
    ResourceSectionWriter::Replace(rebuilt, tree, stubFile);
    stub = std::move(rebuilt);
    return warnings;
}

void StubIdentity::Describe(const std::uint8_t* data, std::size_t size, const std::filesystem::path& file,
                            std::ostream& out) {
    std::optional<ResourceTree> tree;
    try {
        // emplace runs inside the try, so a PackError from a stub without readable resources
        // becomes one line of output.
        tree.emplace(ResourceTree::Read(data, size, file));
    } catch (const PackError& e) {
        out << "identity:      " << e.what() << '\n';
        return;
    }
    out << "icon 128:      ";
    // Only the first language of group 128 is shown. A group whose data yields no sizes prints as
    // damaged.
    const ResourceData* group = tree->First(ResourceTree::kGroupIconType, kIconGroup);
    if (!group) {
        out << "none\n";
    } else {
        std::string sizes;
        for (const auto& [w, h] : IconFile::GroupSizes(group->bytes)) {
            sizes += (sizes.empty() ? "" : ", ") + std::to_string(w) + "x" + std::to_string(h);
        }
        out << (sizes.empty() ? "damaged" : sizes) << '\n';
    }
    const ResourceData* versionData = tree->First(ResourceTree::kVersionType, kVersionName);
    const auto version = versionData ? VersionInfo::Parse(versionData->bytes) : std::nullopt;
    if (!version) {
        out << "version:       none\n";
    } else {
        out << "version:       file " << Dotted(version->FileVersion()) << ", product "
            << Dotted(version->ProductVersion()) << '\n';
        for (const auto& [key, value] : version->Strings()) {
            out << "               " << ToUtf8(key) << " = " << Quoted(value) << '\n';
        }
    }
    const ResourceData* manifest = tree->First(ResourceTree::kManifestType, kManifestName);
    // A missing manifest and a manifest with no level print the same fallback text.
    const auto level = manifest ? ExecutionLevel::Read(manifest->bytes) : std::nullopt;
    out << "execution:     " << (level ? *level : std::string("not requested (no manifest level)")) << '\n';
}

}  // namespace sfxpack
