// The configuration keys the stub reads: each key's name, how its value is
// read, its default and the sections that may hold it. The stub reads its
// configuration only through this table and sfxpack checks configurations
// against it, so the two cannot disagree about a key.
// Holds: ConfigValueKind, ConfigKeyInfo, the keys, kConfigKeys and the
// readers that take their defaults from the table.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sfx/SfxConfig.h"

namespace sfx {

inline constexpr std::wstring_view kMainSection = L"main";
// A language section is this prefix followed by a culture ("LANG_de-DE").
inline constexpr std::wstring_view kLanguageSectionPrefix = L"LANG_";

enum class ConfigValueKind {
    Text,    // taken as written; an empty value is the empty text, not the default
    Number,  // read as "%d" reads it (SfxConfig::GetInt); an empty value is the default
    Flag,    // a number that is on only when it is 1
    Switch,  // a number that is off only when it is 0
};

struct ConfigKeyInfo {
    std::wstring_view name;
    ConfigValueKind kind = ConfigValueKind::Text;
    std::wstring_view defaultText;   // Text keys
    std::int32_t defaultNumber = 0;  // Number, Flag and Switch keys
    bool inMain = true;              // read from [main]
    bool inLanguage = false;         // read from the language sections
};

namespace config_key {

using K = ConfigValueKind;

// [main] only.
inline constexpr ConfigKeyInfo Culture{L"Culture", K::Text, L"", 0, true, false};
inline constexpr ConfigKeyInfo ShowUnzipLanguageDlg{L"ShowUnzipLanguageDlg", K::Flag, L"", 1, true, false};
inline constexpr ConfigKeyInfo ExtractOnly{L"ExtractOnly", K::Switch, L"", 0, true, false};
inline constexpr ConfigKeyInfo DefaultExtractDir{
    L"DefaultExtractDir", K::Text, L"[PersonalFolder]", 0, true, false};
inline constexpr ConfigKeyInfo SfxProgressVisible{L"SfxProgressVisible", K::Switch, L"", 1, true, false};
inline constexpr ConfigKeyInfo SfxProgressPretty{L"SfxProgressPretty", K::Flag, L"", 0, true, false};
inline constexpr ConfigKeyInfo ForwardResourceDataFromSFX{
    L"ForwardResourceDataFromSFX", K::Flag, L"", 0, true, false};
inline constexpr ConfigKeyInfo LogFile{L"LogFile", K::Text, L"", 0, true, false};
inline constexpr ConfigKeyInfo WaitForAllProcesses{L"WaitForAllProcesses", K::Flag, L"", 0, true, false};

// [main] and the language sections. A language section's ProductName counts
// only when it is not empty; the setup keys of a language section replace
// those of [main] whenever they are given (see ReadLanguageText).
inline constexpr ConfigKeyInfo ProductName{L"ProductName", K::Text, L"", 0, true, true};
inline constexpr ConfigKeyInfo SetupShow{L"SetupShow", K::Number, L"", 1, true, true};
inline constexpr ConfigKeyInfo SetupFileName{L"SetupFileName", K::Text, L"setup.exe", 0, true, true};
inline constexpr ConfigKeyInfo SetupFileName64{L"SetupFileName64", K::Text, L"", 0, true, true};
inline constexpr ConfigKeyInfo SetupParams{L"SetupParams", K::Text, L"", 0, true, true};

// The language sections only: texts that replace the stub's own strings
// when they are not empty.
inline constexpr ConfigKeyInfo ProgressTitle{L"ProgressTitle", K::Text, L"", 0, false, true};
inline constexpr ConfigKeyInfo ProgressText{L"ProgressText", K::Text, L"", 0, false, true};
inline constexpr ConfigKeyInfo StartSetup{L"StartSetup", K::Text, L"", 0, false, true};

}  // namespace config_key

// Every key, in the order of the packaging guide's tables.
inline constexpr std::array<const ConfigKeyInfo*, 17> kConfigKeys = {
    &config_key::ProductName,
    &config_key::Culture,
    &config_key::ShowUnzipLanguageDlg,
    &config_key::ExtractOnly,
    &config_key::DefaultExtractDir,
    &config_key::SfxProgressVisible,
    &config_key::SfxProgressPretty,
    &config_key::ForwardResourceDataFromSFX,
    &config_key::SetupShow,
    &config_key::SetupFileName,
    &config_key::SetupFileName64,
    &config_key::SetupParams,
    &config_key::WaitForAllProcesses,
    &config_key::LogFile,
    &config_key::ProgressTitle,
    &config_key::ProgressText,
    &config_key::StartSetup,
};

// The table's row for a key name compared ignoring case, as the parser
// compares keys; nullptr for a key the stub does not read.
const ConfigKeyInfo* FindConfigKey(std::wstring_view name) noexcept;

// True for "LANG_" followed by anything (also nothing), the prefix compared
// ignoring case: the sections whose rest the stub offers as cultures.
bool IsLanguageSection(std::wstring_view section) noexcept;
std::wstring LanguageSection(std::wstring_view culture);

// The key's value in the section, else its default.
std::wstring ReadText(const SfxConfig& config, std::wstring_view section, const ConfigKeyInfo& key);
// The key's number in the section; its default when missing or empty.
std::int32_t ReadNumber(const SfxConfig& config, std::wstring_view section, const ConfigKeyInfo& key);
// A Flag is on at 1 only, a Switch off at 0 only (the default when missing).
bool ReadOnOff(const SfxConfig& config, std::wstring_view section, const ConfigKeyInfo& key);

// A key that a language section can override: its value in the culture's
// section when given there (an empty text too), else its value in [main],
// else the default.
std::wstring ReadLanguageText(const SfxConfig& config, std::wstring_view culture, const ConfigKeyInfo& key);
// As ReadLanguageText, but an empty value counts as not given, as for every number.
std::int32_t ReadLanguageNumber(const SfxConfig& config, std::wstring_view culture, const ConfigKeyInfo& key);

}  // namespace sfx
