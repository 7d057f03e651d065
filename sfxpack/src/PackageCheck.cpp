/*
 * Looks over a package's archive listing, its stamped values and its configuration text for things
 * the stub would refuse or silently ignore. It returns them as errors and warnings, each with a
 * suggested remedy. Run checks decoder methods, entry names and stamped values, then decodes and
 * parses the configuration and collects its language sections. It then checks each section's name,
 * keys and values, and finally whether the setup program that any run could start is in the
 * archive. The language sections are gathered before any section is checked, because culture keys
 * and the setup lookup depend on them. Findings pile up in findings_ and are moved out at the end
 * of a run.
 */
#include "PackageCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "package/DataTrailer.h"
#include "package/EntryPath.h"
#include "riviru/io/PathText.h"
#include "riviru/localization/Culture.h"
#include "riviru/localization/CultureTables.h"
#include "riviru/localization/StringILess.h"
#include "riviru/shell/CommandLineText.h"
#include "riviru/text/Utf.h"
#include "sfx/ConfigBlock.h"
#include "sfx/ConfigKeys.h"
#include "sfx/DecoderMethods.h"
#include "sfx/SfxConfig.h"

namespace sfxpack {

namespace {

namespace keys = sfx::config_key;
using sfx::ConfigKeyInfo;
using sfx::ConfigValueKind;

// How many names a message lists at most.
constexpr std::size_t kNamesShown = 5;

std::string Utf8(std::wstring_view text) {
    return riviru::EncodeUtf8(text);
}

// The separator goes only between items, so an empty list gives an empty string and a single item
// has no separator.
std::string Joined(const std::vector<std::string>& items, const char* separator = ", ") {
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty()) joined += separator;
        joined += item;
    }
    return joined;
}

std::string Bracketed(std::wstring_view section) {
    return "[" + Utf8(section) + "]";
}

// Folds one UTF-16 unit at a time in place, so the folded string has the same length as the input.
std::wstring Folded(std::wstring_view text) {
    std::wstring folded(text);
    for (wchar_t& unit : folded) unit = riviru::FoldCase(unit);
    return folded;
}

// The same six characters that isspace accepts in the C locale, which is the set "%d" skips before
// a number.
bool IsSpace(wchar_t c) noexcept {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// Edit distance with adjacent transpositions counting as one edit (so "mian"
// is one edit from "main"), ignoring case.
std::size_t EditDistance(std::wstring_view a, std::wstring_view b) {
    // Both names are folded first, so "Main" and "main" are at distance 0.
    const std::wstring x = Folded(a);
    const std::wstring y = Folded(b);
    // d[i][j] is the distance between the first i units of x and the first j units of y. Row 0 and
    // column 0 count insertions and deletions from an empty string. The table holds
    // (x.size()+1)*(y.size()+1) entries.
    std::vector<std::vector<std::size_t>> d(x.size() + 1, std::vector<std::size_t>(y.size() + 1));
    for (std::size_t i = 0; i <= x.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= y.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const std::size_t cost = x[i - 1] == y[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Transposition: "mian" against "main" at i = j = 3 has x[2] == y[1] == 'a' and x[1]
            // == y[2] == 'i'. The cost from two steps back plus one then beats two substitutions,
            // giving 1.
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[x.size()][y.size()];
}

// Close enough to be a slip of the keyboard: two edits, or a quarter of the
// longer name.
bool IsNear(std::size_t distance, std::wstring_view a, std::wstring_view b) {
    // The threshold grows with the longer name. Names of up to 11 units allow 2 edits, a 12-unit
    // name allows 3, and a 16-unit name allows 4.
    return distance <= std::max<std::size_t>(2, std::max(a.size(), b.size()) / 4);
}

// The nearest candidate that is near, the first of equally near ones.
std::optional<std::wstring> Nearest(std::wstring_view name, const std::vector<std::wstring>& candidates) {
    std::optional<std::wstring> best;
    // bestDistance is read only once best is set, so its initial zero never wins a comparison.
    std::size_t bestDistance = 0;
    for (const std::wstring& candidate : candidates) {
        const std::size_t distance = EditDistance(name, candidate);
        if (!IsNear(distance, name, candidate)) continue;
        // The strict < keeps the earlier candidate on ties, so the order of candidates sets the
        // preference.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// A value as "%d" reads it: white space, one sign, digits. The number itself
// comes from SfxConfig::GetInt, the stub's own reader; this only tells
// whether there were digits and what followed them.
struct NumberText {
    bool hasDigits = false;
    std::wstring_view rest;  // the text after the digits
};

// Only the span of the number is found, not its value, so a run of digits too long for an int
// still counts as digits. For example, " +12abc" gives hasDigits true and rest "abc", while "-"
// alone gives hasDigits false.
NumberText ScanNumber(std::wstring_view value) {
    std::size_t i = 0;
    while (i < value.size() && IsSpace(value[i])) ++i;
    if (i < value.size() && (value[i] == L'+' || value[i] == L'-')) ++i;
    const std::size_t digits = i;
    while (i < value.size() && value[i] >= L'0' && value[i] <= L'9') ++i;
    return NumberText{i > digits, value.substr(i)};
}

// What the stub makes of the number: "0" or "2, which turns ShowUnzipLanguageDlg off".
std::string NumberMeaning(const ConfigKeyInfo& key, std::int32_t number) {
    std::string meaning = std::to_string(number);
    // Flag and Switch differ only in what counts as on. A Switch is on for any nonzero number, and
    // a Flag only for exactly 1, so 2 turns a Switch on but a Flag off.
    if (key.kind == ConfigValueKind::Flag || key.kind == ConfigValueKind::Switch) {
        const bool on = key.kind == ConfigValueKind::Switch ? number != 0 : number == 1;
        meaning += ", which turns " + Utf8(key.name) + (on ? " on" : " off");
    }
    return meaning;
}

// Number and Text share the fallback advice. CheckValue returns before scanning Text values, so
// they do not come here from it.
std::string HowToWrite(const ConfigKeyInfo& key) {
    switch (key.kind) {
        case ConfigValueKind::Flag:
            return "Write " + Utf8(key.name) + "=1 for on or " + Utf8(key.name) +
                   "=0 for off (only 1 is on).";
        case ConfigValueKind::Switch:
            return "Write " + Utf8(key.name) + "=1 for on or " + Utf8(key.name) +
                   "=0 for off (only 0 is off).";
        case ConfigValueKind::Number:
        case ConfigValueKind::Text:
            break;
    }
    return "Write a whole number, e.g. " + Utf8(key.name) + "=" + std::to_string(key.defaultNumber) + ".";
}

// The archive's entries by path, compared ignoring case as Windows compares
// file names; folders that only appear inside entry paths count as folders.
class ArchiveNames {
public:
    enum class Kind { None, File, Folder };

    // Each entry also records every parent prefix as a folder, so "a\b\c.txt" makes "a" and "a\b"
    // folders even without entries of their own.
    explicit ArchiveNames(const ArchiveListing& listing) {
        for (const ArchiveEntry& entry : listing.entries) {
            const std::wstring path = WidePath(entry.path);
            // A name that is empty, or that reduces to empty once trailing separators are
            // stripped, is left out.
            if (path.empty()) continue;
            for (std::size_t slash = path.find(L'\\'); slash != std::wstring::npos;
                 slash = path.find(L'\\', slash + 1)) {
                // emplace leaves any kind already recorded for that prefix in place, while the
                // entry's own path overwrites through insert_or_assign.
                kinds.emplace(Folded(path.substr(0, slash)), Kind::Folder);
            }
            kinds.insert_or_assign(Folded(path), entry.isFolder ? Kind::Folder : Kind::File);
            // files keeps the stored case and the archive order, for use in the names that
            // messages suggest.
            if (!entry.isFolder) files.push_back(path);
        }
    }

    Kind Find(std::wstring_view path) const {
        const auto found = kinds.find(Folded(path));
        return found == kinds.end() ? Kind::None : found->second;
    }

    const std::vector<std::wstring>& Files() const noexcept { return files; }

private:
    static std::wstring WidePath(const std::string& utf8) {
        // Invalid UTF-8 falls back to widening the raw bytes, so every entry still gets a path to
        // compare.
        std::wstring path = riviru::DecodeUtf8(utf8).value_or(riviru::WidenBytes(utf8));
        // Forward slashes become backslashes and trailing ones are stripped, so "dir/" and "dir"
        // find the same folder.
        std::replace(path.begin(), path.end(), L'/', L'\\');
        while (!path.empty() && path.back() == L'\\') path.pop_back();
        return path;
    }

    std::map<std::wstring, Kind> kinds;  // folded path
    std::vector<std::wstring> files;     // as stored, in archive order
};

// A relative setup path as Windows resolves it below the extraction folder:
// either separator, "." and ".." steps, trailing dots and blanks of a name
// dropped. nullopt when ".." leaves the folder.
std::optional<std::wstring> ResolveBelowFolder(std::wstring_view value) {
    std::vector<std::wstring> parts;
    std::wstring part;
    const auto take = [&]() -> bool {
        // Trailing dots and blanks are dropped from each name, but "." and ".." stay as steps. For
        // example, "setup.exe. " becomes "setup.exe", and "... " shrinks to "..", which then acts
        // as a step up.
        while (!part.empty() && (part.back() == L'.' || part.back() == L' ') && part != L"." &&
               part != L"..") {
            part.pop_back();
        }
        if (part == L"..") {
            // A ".." with no part left to remove would leave the folder, which ends the resolution
            // with nullopt.
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (const wchar_t c : value) {
        if (c == L'\\' || c == L'/') {
            if (!take()) return std::nullopt;
        } else {
            part.push_back(c);
        }
    }
    // The last part has no separator after it, so it is taken here. An empty value therefore
    // resolves to an empty path, which stands for the folder itself.
    if (!take()) return std::nullopt;
    std::wstring path;
    for (const std::wstring& p : parts) path += (path.empty() ? L"" : L"\\") + p;
    return path;
}

std::wstring FileNamePart(std::wstring_view path) {
    // Only backslashes are searched for: the callers pass archive paths and resolved values, and
    // both already use backslashes.
    const std::size_t slash = path.rfind(L'\\');
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

bool IsProgram(std::wstring_view path) {
    // Extensions are compared folded, so "SETUP.EXE" counts as a program.
    const std::wstring ext = Folded(riviru::FileExtension(path));
    return ext == L".exe" || ext == L".msi" || ext == L".ms_" || ext == L".bat" || ext == L".cmd" ||
           ext == L".com";
}

std::vector<std::string> FirstNames(const std::vector<std::wstring>& names) {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) shown.push_back(Utf8(names[i]));
    // An ellipsis follows when there are more than kNamesShown names, so seven names show as five
    // and "...".
    if (names.size() > kNamesShown) shown.push_back("...");
    return shown;
}

// A line that points at what the value may have meant: files of the same
// name elsewhere, files of a near name, else the archive's programs or files.
std::string NearbyNamesLine(const ArchiveNames& names, std::wstring_view path) {
    // The four kinds of hint are tried in order, and the first that has any names is returned, so
    // the order of the returns sets the precedence.
    const std::wstring fileName = Folded(FileNamePart(path));
    std::vector<std::wstring> sameName;
    std::vector<std::pair<std::size_t, std::wstring>> near;
    std::vector<std::wstring> programs;
    // The value is also compared as if it lay under "product", because CheckSetupFile accepts the
    // file there too. The smaller of the two distances counts.
    const std::wstring product = L"product\\" + std::wstring(path);
    for (const std::wstring& file : names.Files()) {
        if (Folded(FileNamePart(file)) == fileName) sameName.push_back(file);
        const std::size_t distance = std::min(EditDistance(file, path), EditDistance(file, product));
        if (IsNear(distance, file, path)) near.emplace_back(distance, file);
        if (IsProgram(file)) programs.push_back(file);
    }
    if (!sameName.empty()) return "Files of that name in the archive: " + Joined(FirstNames(sameName)) + ".";
    if (!near.empty()) {
        // stable_sort keeps archive order among names at equal distance.
        std::stable_sort(near.begin(), near.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::wstring> nearNames;
        for (const auto& item : near) nearNames.push_back(item.second);
        return "Similar names in the archive: " + Joined(FirstNames(nearNames)) + ".";
    }
    if (!programs.empty()) return "Programs in the archive: " + Joined(FirstNames(programs)) + ".";
    if (!names.Files().empty()) return "Files in the archive: " + Joined(FirstNames(names.Files())) + ".";
    return "The archive holds no files.";
}

class PackageChecker {
public:
    explicit PackageChecker(const PackageCheckInput& input) : input_(input) {}

    // Runs only the stamp check. The archive and configuration fields of input_ are never read on
    // this path.
    std::vector<CheckFinding> RunStampsOnly() {
        CheckStamps();
        return std::move(findings_);
    }

    std::vector<CheckFinding> Run() {
        CheckMethods();
        CheckEntryNames();
        CheckStamps();
        // The configuration is decoded only after the archive and stamp checks, so their findings
        // come first even when the text is not UTF-8.
        const std::optional<std::wstring> text = riviru::DecodeUtf8(input_.configText);
        if (!text) {
            Error(input_.configName +
                  ": the configuration is not valid UTF-8, so the stub would not read it.\n"
                  "Save it as UTF-8 without a byte-order mark.");
            return std::move(findings_);
        }
        config_.Parse(*text);
        // The language sections are collected in a first pass, because CheckCultureKey and
        // SetupValues need the full list while earlier sections are checked.
        for (const std::wstring& section : config_.GetSectionNames()) {
            if (sfx::IsLanguageSection(section)) languageSections_.push_back(section);
        }
        for (const std::wstring& section : config_.GetSectionNames()) CheckSection(section);
        CheckSetupFiles();
        return std::move(findings_);
    }

private:
    void Error(std::string message) {
        findings_.push_back(CheckFinding{CheckFinding::Severity::Error, std::move(message)});
    }
    void Warning(std::string message) {
        findings_.push_back(CheckFinding{CheckFinding::Severity::Warning, std::move(message)});
    }

    std::string Where(std::wstring_view section) const {
        return input_.configName + ", " + Bracketed(section);
    }

    bool HasKey(std::wstring_view section, std::wstring_view key) const {
        const std::vector<std::wstring> names = config_.GetKeyNames(section);
        // Key names are compared ignoring case, so "setupfilename" counts as present for
        // SetupFileName.
        return std::any_of(names.begin(), names.end(),
                           [&](const std::wstring& name) { return riviru::EqualsIgnoreCase(name, key); });
    }

    void CheckMethods() {
        std::vector<std::string> decoded;
        // The decodable methods are copied to strings only to list them in the error message.
        for (const std::string_view method : sfx::kDecoderMethods) decoded.emplace_back(method);
        for (const std::string& method : input_.archive.methods) {
            // The enciphering warning is given whatever the outcome of the known-method test
            // below.
            if (riviru::CompareIgnoreCase(std::string_view(method), std::string_view("7zAES")) == 0) {
                Warning(input_.archiveName +
                        ": the archive's data is enciphered (7zAES), so the stub asks for its password "
                        "in a window. A run at /q or /qm asks nothing: it ends with 1602 (cancelled) "
                        "and installs nothing.\n"
                        "Pack the archive without a password for packages that are installed "
                        "unattended.");
            }
            const bool known = std::any_of(
                sfx::kDecoderMethods.begin(), sfx::kDecoderMethods.end(), [&](std::string_view m) {
                    return riviru::CompareIgnoreCase(m, std::string_view(method)) == 0;
                });
            if (known) continue;
            const std::string name = DescribeMethod(method);
            // An id made only of hex digits that DescribeMethod hands back unchanged was not
            // recognised, so the message words it as an id rather than a name.
            const bool hexId = std::all_of(method.begin(), method.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            });
            // DescribeMethod names the well-known methods and hands other ids back as they are.
            const std::string what = hexId && name == method ? "the method with id " + method : name;
            Error(input_.archiveName + ": the archive is packed with " + what +
                  ", which the stub cannot decode: its extraction would fail.\n"
                  "The stub decodes " +
                  Joined(decoded) +
                  ".\n"
                  "Repack the files with LZMA2, LZMA, PPMd or Copy: let sfxpack pack them "
                  "(sfxpack build --from-dir FOLDER ...) or use 7-Zip's -m0=LZMA2 "
                  "(7zz a -m0=LZMA2 ARCHIVE.7z FILES).");
        }
    }

    // The stub refuses an entry whose name it may not write (the shared rule,
    // package::IsSafeEntryPath) as damaged data, before anything of it exists.
    void CheckEntryNames() {
        // Each refused name is appended on its own indented line, so one error lists them all, and
        // count chooses the singular or plural wording.
        std::string refused;
        std::size_t count = 0;
        for (const ArchiveEntry& entry : input_.archive.entries) {
            // An entry without a name takes one after the package's (the
            // stub's default name), which is no name of the archive's.
            if (entry.path.empty()) continue;
            // Non-UTF-8 names are widened byte by byte, so they are still checked against the path
            // rules.
            const std::wstring path = riviru::DecodeUtf8(entry.path).value_or(riviru::WidenBytes(entry.path));
            const package::EntryPathProblem problem = package::FindEntryPathProblem(path);
            if (problem == package::EntryPathProblem::None) continue;
            refused += "\n  " + entry.path + ": " + package::DescribeEntryPathProblem(problem);
            ++count;
        }
        if (count == 0) return;
        Error(input_.archiveName + ": the archive holds " +
              (count == 1 ? std::string("an entry whose name")
                          : std::to_string(count) + " entries whose names") +
              " the stub may not write, so it refuses the archive as damaged when it comes to " +
              (count == 1 ? "it" : "the first") + " (exit code 0x20001004):" + refused +
              "\nRename the files and pack the archive again.");
    }

    void CheckStamps() {
        const auto start = sfx::BuildStartMarker();
        const auto end = sfx::BuildEndMarker();
        const struct {
            std::string text;
            const char* marks;
        } markers[] = {
            {std::string(start.begin(), start.end()), "the start of the configuration block"},
            {std::string(end.begin(), end.end()), "the end of the configuration block"},
            {package::DataTrailerStartText(), "the start of the data trailer"},
            {package::DataTrailerEndText(), "the end of the data trailer"},
        };
        // Each of the four marker texts is searched for as a plain substring of each stamped
        // value, so one value can raise up to four errors.
        for (const auto& [name, value] : input_.stamped) {
            for (const auto& marker : markers) {
                if (value.find(marker.text) == std::string::npos) continue;
                Error("stamped value " + name + ": it holds the text " + marker.text + ", which marks " +
                      marker.marks +
                      ". The stub finds the pieces of its package by these texts, so it would take the "
                      "value for that mark and misread the package.\n"
                      "Stamp a value without this text.");
            }
        }
    }

    void CheckSection(const std::wstring& section) {
        const std::vector<std::wstring> keyNames = config_.GetKeyNames(section);
        // An empty section name carries the pairs before any header. They get one warning that
        // names up to five of them, and no key checks.
        if (section.empty()) {
            Warning(input_.configName + ": the pairs before the first section header (" +
                    Joined(FirstNames(keyNames)) +
                    ") belong to no section and have no effect.\n"
                    "Put them under [main] or a [LANG_<culture>] section.");
            return;
        }
        // [main] is matched ignoring case, and its keys are checked as main keys.
        if (riviru::EqualsIgnoreCase(section, sfx::kMainSection)) {
            CheckKeys(section, keyNames, false);
            return;
        }
        if (sfx::IsLanguageSection(section)) {
            CheckLanguageName(section);
            CheckKeys(section, keyNames, true);
            return;
        }
        // The candidates for the hint are [main] first, so it wins ties, then a repaired language
        // name when the section starts with "lang", then the section of every known culture.
        std::vector<std::wstring> candidates{std::wstring(sfx::kMainSection)};
        const std::wstring folded = Folded(section);
        // Only names longer than the prefix get a repaired candidate. The culture is taken from
        // the original section after any run of '-', ' ', '.' or '_', so "Lang de-DE" suggests the
        // language section for de-DE.
        if (folded.size() > 4 && folded.compare(0, 4, L"lang") == 0) {
            // "LANG-de-DE", "Lang de-DE", "LANGde-DE": the culture after the prefix.
            std::size_t rest = 4;
            while (rest < section.size() && (section[rest] == L'-' || section[rest] == L' ' ||
                                             section[rest] == L'.' || section[rest] == L'_')) {
                ++rest;
            }
            candidates.push_back(sfx::LanguageSection(section.substr(rest)));
        }
        for (const riviru::CultureDisplayNameRow& row : riviru::kCultureDisplayNames) {
            candidates.push_back(sfx::LanguageSection(row.culture));
        }
        const std::optional<std::wstring> meant = Nearest(section, candidates);
        std::string message = input_.configName + ": the stub reads no section " + Bracketed(section) +
                              ", so its " + std::to_string(keyNames.size()) +
                              (keyNames.size() == 1 ? " key has" : " keys have") + " no effect.\n";
        message += meant ? "Did you mean " + Bracketed(*meant) + "?"
                         : "The stub reads [main] and one [LANG_<culture>] section per language, e.g. "
                           "[LANG_de-DE].";
        Warning(std::move(message));
    }

    void CheckKeys(const std::wstring& section, const std::vector<std::wstring>& keyNames, bool language) {
        for (const std::wstring& name : keyNames) {
            const ConfigKeyInfo* key = sfx::FindConfigKey(name);
            // The tests run in order: an unknown key, a known key in the wrong kind of section,
            // else the value is checked. So a value is checked only where the stub reads it.
            if (key == nullptr) {
                WarnUnknownKey(section, name, language);
            } else if (language && !key->inLanguage) {
                Warning(Where(section) + ": " + Utf8(name) +
                        " has no effect here: the stub reads it from [main] only.\nMove it to [main].");
            } else if (!language && !key->inMain) {
                Warning(Where(section) + ": " + Utf8(name) +
                        " has no effect here: the stub reads it from the [LANG_<culture>] sections only.\n"
                        "Move it into each language section that should use it.");
            } else {
                CheckValue(section, name, *key);
            }
        }
    }

    void WarnUnknownKey(const std::wstring& section, const std::wstring& name, bool language) {
        std::vector<std::wstring> candidates;
        // The candidates are all known keys, whatever the section, so the hint may name a key that
        // is not read here, and the message then says where it is read.
        for (const ConfigKeyInfo* key : sfx::kConfigKeys) candidates.emplace_back(key->name);
        const std::optional<std::wstring> meant = Nearest(name, candidates);
        std::string message =
            Where(section) + ": the stub reads no key " + Utf8(name) + ", so it has no effect.\n";
        if (meant) {
            // meant is one of the names taken from kConfigKeys, and is looked up again to learn
            // where that key is read.
            const ConfigKeyInfo* key = sfx::FindConfigKey(*meant);
            const bool fits = language ? key->inLanguage : key->inMain;
            message += "Did you mean " + Utf8(*meant) + "?";
            if (!fits)
                message += language ? " (read from [main] only)" : " (read from [LANG_<culture>] only)";
        } else {
            // Without a hint, only the keys read in this kind of section are listed.
            std::vector<std::string> known;
            for (const ConfigKeyInfo* key : sfx::kConfigKeys) {
                if (language ? key->inLanguage : key->inMain) known.push_back(Utf8(key->name));
            }
            message += "The keys of " + std::string(language ? "a language section" : "[main]") +
                       " are: " + Joined(known) + ".";
        }
        Warning(std::move(message));
    }

    void CheckValue(const std::wstring& section, const std::wstring& name, const ConfigKeyInfo& key) {
        const std::wstring value = config_.GetValue(section, name, L"");
        // The Culture key is recognised by its address, since FindConfigKey returns pointers to
        // the key objects themselves.
        if (&key == &keys::Culture) {
            CheckCultureKey(section, name, value);
            return;
        }
        if (key.kind == ConfigValueKind::Text || value.empty()) return;  // an empty number is the default
        const NumberText number = ScanNumber(value);
        // read is the stub's own reading, while ScanNumber only classifies the text, so the
        // messages quote the value the stub would really use.
        const std::int32_t read = config_.GetInt(section, name, key.defaultNumber);
        const std::string pair = Utf8(name) + "=" + Utf8(value);
        // The cases are tested in order. "x1" has no digits; "1x" or "1 " leaves text after the
        // digits; a Flag of "2" is read as off. A Switch of "2" needs no warning.
        if (!number.hasDigits) {
            Warning(Where(section) + ": " + pair + " does not begin with a number, so the stub reads it as " +
                    NumberMeaning(key, read) + ".\n" + HowToWrite(key));
        } else if (!number.rest.empty()) {
            Warning(Where(section) + ": " + pair + ": the stub reads only the number at the front, " +
                    NumberMeaning(key, read) + ", and ignores \"" + Utf8(number.rest) + "\".\n" +
                    HowToWrite(key));
        } else if (key.kind == ConfigValueKind::Flag && read != 0 && read != 1) {
            Warning(Where(section) + ": " + pair + ": the stub reads " + NumberMeaning(key, read) + ".\n" +
                    HowToWrite(key));
        }
    }

    // The culture a malformed name stands for ("de_DE" -> "de-DE"), when
    // that one is a culture the stub knows; empty otherwise.
    static std::wstring RepairedCulture(std::wstring_view culture) {
        // All white space is dropped and underscores become hyphens, so "de_DE " becomes "de-DE".
        std::wstring repaired;
        for (const wchar_t c : culture) {
            if (IsSpace(c)) continue;
            repaired.push_back(c == L'_' ? L'-' : c);
        }
        // Empty both when nothing changed and when the result is still unknown, so callers need
        // only one test.
        if (repaired == culture || riviru::GetCultureDisplayName(repaired).empty()) return {};
        return repaired;
    }

    // The known cultures of the culture's language, else all of them.
    static std::string KnownCulturesLine(std::wstring_view culture) {
        // The language is the part before the first hyphen or underscore, folded, so "DE_xx" gives
        // "de". Known cultures are split at the hyphen only.
        const std::wstring language = Folded(culture.substr(0, culture.find_first_of(L"-_")));
        std::vector<std::string> sameLanguage;
        std::vector<std::string> all;
        for (const riviru::CultureDisplayNameRow& row : riviru::kCultureDisplayNames) {
            all.push_back(Utf8(row.culture));
            if (Folded(row.culture.substr(0, row.culture.find(L'-'))) == language) {
                sameLanguage.push_back(Utf8(row.culture));
            }
        }
        return sameLanguage.empty() ? "The cultures it knows: " + Joined(all) + "."
                                    : "The cultures of that language it knows: " + Joined(sameLanguage) + ".";
    }

    void CheckLanguageName(const std::wstring& section) {
        // The culture is whatever follows the prefix's length, taken as it stands.
        const std::wstring culture = section.substr(sfx::kLanguageSectionPrefix.size());
        if (culture.empty()) {
            Warning(Where(section) +
                    ": the section names no culture, yet the stub offers it as a language with an empty "
                    "name.\nName it [LANG_<culture>], e.g. [LANG_en-US].");
            return;
        }
        // A culture with a display name is known, so there is nothing to report.
        if (!riviru::GetCultureDisplayName(culture).empty()) return;
        const std::wstring repaired = RepairedCulture(culture);
        // A name that becomes known once repaired gets the hyphen hint; any other unknown name
        // gets the list of known cultures.
        if (!repaired.empty()) {
            Warning(Where(section) + ": the stub does not recognise the culture \"" + Utf8(culture) +
                    "\": no user's language selects it, the language dialog shows no name for it, and its "
                    "texts follow the user's Windows language.\n"
                    "Cultures are written with a hyphen: did you mean " +
                    Bracketed(sfx::LanguageSection(repaired)) + "?");
            return;
        }
        Warning(Where(section) + ": the stub does not know the culture \"" + Utf8(culture) +
                "\": the language dialog shows an empty line for it.\n" + KnownCulturesLine(culture));
    }

    void CheckCultureKey(const std::wstring& section, const std::wstring& name, const std::wstring& value) {
        // When there are language sections, the message reports the key as having no effect; its
        // value is checked only when there are none.
        if (!languageSections_.empty()) {
            Warning(Where(section) + ": " + Utf8(name) + "=" + Utf8(value) +
                    " has no effect: with [LANG_<culture>] sections the stub chooses among them "
                    "(by /l or the user's language).\n"
                    "Remove it, or make the first language section the one to fall back to.");
            return;
        }
        // Only a value that repairs to a known culture is reported here.
        const std::wstring repaired = RepairedCulture(value);
        if (!repaired.empty()) {
            Warning(Where(section) + ": " + Utf8(name) + "=" + Utf8(value) +
                    ": the stub does not recognise this culture, so the texts follow the user's Windows "
                    "language.\nCultures are written with a hyphen: did you mean " +
                    Utf8(name) + "=" + Utf8(repaired) + "?");
        }
    }

    struct SetupValue {
        std::wstring section;
        const ConfigKeyInfo* key;
        std::wstring value;
        // False when [main] lacks the key, so the value is what the stub would use without it.
        bool given;  // false: the key's default
    };

    // The SetupFileName and SetupFileName64 values that some run can start:
    // those of the language sections, and those of [main] unless every
    // language section gives its own.
    std::vector<SetupValue> SetupValues() const {
        std::vector<SetupValue> values;
        const std::wstring main(sfx::kMainSection);
        for (const ConfigKeyInfo* key : {&keys::SetupFileName, &keys::SetupFileName64}) {
            // An empty SetupFileName64 leaves SetupFileName in force.
            const bool emptyCounts = key == &keys::SetupFileName;
            // [main]'s value can be started when there are no language sections, or when at least
            // one lacks its own key. If every language section sets SetupFileName, [main]'s is
            // never checked.
            const bool mainUsed = std::any_of(languageSections_.begin(), languageSections_.end(),
                                              [&](const std::wstring& s) { return !HasKey(s, key->name); }) ||
                                  languageSections_.empty();
            if (mainUsed) {
                // ReadText reads [main] through the key's description, so a missing key may still
                // give a value; given records whether [main] actually had it.
                const std::wstring value = sfx::ReadText(config_, main, *key);
                if (!value.empty() || emptyCounts)
                    values.push_back({main, key, value, HasKey(main, key->name)});
            }
            for (const std::wstring& section : languageSections_) {
                if (!HasKey(section, key->name)) continue;
                // The language section has the key here, so its raw value is taken.
                const std::wstring value = config_.GetValue(section, key->name, L"");
                if (!value.empty() || emptyCounts) values.push_back({section, key, value, true});
            }
        }
        return values;
    }

    // Placeholders are filled in and absolute paths looked up only on the
    // user's machine.
    static bool IsCheckable(std::wstring_view value) {
        // A "[" marks a placeholder filled in on the user's machine, and absolute or rooted paths
        // point outside the archive, so neither can be looked up here. The empty test guards
        // front().
        if (value.find(L'[') != std::wstring_view::npos) return false;
        if (!riviru::IsRelativePath(value)) return false;
        return value.empty() || (value.front() != L'\\' && value.front() != L'/');
    }

    void CheckSetupFiles() {
        // With ExtractOnly on, nothing is started, so no setup file needs to exist.
        if (sfx::ReadOnOff(config_, sfx::kMainSection, keys::ExtractOnly)) return;  // starts nothing
        std::vector<SetupValue> checked;
        for (SetupValue& value : SetupValues()) {
            if (IsCheckable(value.value)) checked.push_back(std::move(value));
        }
        if (checked.empty()) return;
        // Enciphered names leave no listing to search, so one warning lists every value that would
        // have been checked.
        if (input_.archive.encryptedNames) {
            std::vector<std::string> listed;
            for (const SetupValue& value : checked) {
                listed.push_back(Bracketed(value.section) + " " + Utf8(value.key->name) + "=" +
                                 Utf8(value.value) + (value.given ? "" : " (the default)"));
            }
            Warning(
                input_.archiveName +
                ": the archive's file names are enciphered, so sfxpack cannot check that it holds the "
                "setup program (" +
                Joined(listed, "; ") +
                ").\n"
                "Make sure it does, or pack the archive without enciphering its names (7-Zip's -mhe=off).");
            return;
        }
        const ArchiveNames names(input_.archive);
        for (const SetupValue& value : checked) CheckSetupFile(names, value);
    }

    void CheckSetupFile(const ArchiveNames& names, const SetupValue& setup) {
        const std::string keyName = Utf8(setup.key->name);
        const std::string subject =
            Where(setup.section) + ": " +
            (setup.given ? keyName + "=" + Utf8(setup.value)
                         : keyName + " is not given, so the stub starts " + Utf8(setup.value));
        const std::string fix =
            setup.given ? "Correct " + keyName + " in " + Bracketed(setup.section) +
                              ", or add the file to the archive."
                        : "Set " + keyName + " in [main] to the program to start, add " + Utf8(setup.value) +
                              " to the archive, or set ExtractOnly=1 for a package that only "
                              "extracts.";
        if (setup.value.empty()) {
            Error(subject + ": the value is empty, so the stub would have no program to start.\n" + fix);
            return;
        }
        // A value that climbs out of the folder resolves to nullopt and is skipped, since it
        // cannot name a file of the archive.
        const std::optional<std::wstring> path = ResolveBelowFolder(setup.value);
        if (!path) return;  // leaves the extraction folder: nothing of the archive's
        // The file may lie directly below the folder or under "product" in the archive, and a file
        // at either place passes. An empty resolved path is the extraction folder itself, so it
        // counts as a folder.
        const std::wstring product = path->empty() ? L"product" : L"product\\" + *path;
        const ArchiveNames::Kind direct = path->empty() ? ArchiveNames::Kind::Folder : names.Find(*path);
        const ArchiveNames::Kind below = names.Find(product);
        if (direct == ArchiveNames::Kind::File || below == ArchiveNames::Kind::File) return;

        const std::string shown = path->empty() ? "the extraction folder" : Utf8(*path);
        // A folder of that name gets its own message; otherwise the name is missing entirely.
        if (direct == ArchiveNames::Kind::Folder || below == ArchiveNames::Kind::Folder) {
            Error(subject + ": " + shown + " is a folder in the archive " + input_.archiveName +
                  ", not a file, so the stub could not start it (exit code 0x20001005).\n" +
                  NearbyNamesLine(names, *path) + "\n" + fix);
            return;
        }
        Error(subject + ": the archive " + input_.archiveName + " holds no file " + shown + ", nor " +
              Utf8(product) +
              ", so the stub would extract it and then fail to start the setup "
              "(exit code 0x20001005).\n" +
              NearbyNamesLine(names, *path) + "\n" + fix);
    }

    // Held by reference, so the input must outlive the checker; both public functions keep it
    // alive for the whole run.
    const PackageCheckInput& input_;
    sfx::SfxConfig config_;
    // Filled in Run before any section is checked; it stays empty in a stamps-only run.
    std::vector<std::wstring> languageSections_;
    // Moved out once at the end of a run, leaving it moved-from.
    std::vector<CheckFinding> findings_;
};

}  // namespace

std::vector<CheckFinding> CheckPackageContents(const PackageCheckInput& input) {
    // A temporary checker runs once per call, so no findings carry over between calls.
    return PackageChecker(input).Run();
}

std::vector<CheckFinding> CheckStampedValues(
    const std::vector<std::pair<std::string, std::string>>& stamped) {
    // Only stamped is filled, and RunStampsOnly reads nothing else of the input.
    PackageCheckInput input;
    input.stamped = stamped;
    return PackageChecker(input).RunStampsOnly();
}

}  // namespace sfxpack
