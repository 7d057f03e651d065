/*
 * Looks up configuration keys by name and reads their values with each key's own default, with
 * language sections falling back to the main section.
 */
#include "sfx/ConfigKeys.h"

#include "riviru/localization/StringILess.h"

namespace sfx {

// Linear search ignoring case; the first match wins and an unknown name gives null.
const ConfigKeyInfo* FindConfigKey(std::wstring_view name) noexcept {
    for (const ConfigKeyInfo* key : kConfigKeys) {
        if (riviru::EqualsIgnoreCase(key->name, name)) return key;
    }
    return nullptr;
}

bool IsLanguageSection(std::wstring_view section) noexcept {
    // A section that is only the prefix also counts, leaving an empty culture after it.
    return section.size() >= kLanguageSectionPrefix.size() &&
           riviru::EqualsIgnoreCase(section.substr(0, kLanguageSectionPrefix.size()), kLanguageSectionPrefix);
}

std::wstring LanguageSection(std::wstring_view culture) {
    std::wstring section(kLanguageSectionPrefix);
    section.append(culture);
    return section;
}

std::wstring ReadText(const SfxConfig& config, std::wstring_view section, const ConfigKeyInfo& key) {
    return config.GetValue(section, key.name, key.defaultText);
}

std::int32_t ReadNumber(const SfxConfig& config, std::wstring_view section, const ConfigKeyInfo& key) {
    return config.GetInt(section, key.name, key.defaultNumber);
}

bool ReadOnOff(const SfxConfig& config, std::wstring_view section, const ConfigKeyInfo& key) {
    const std::int32_t value = ReadNumber(config, section, key);
    // A Switch key is on for any nonzero number, other kinds only for exactly 1: a value of 2 is
    // on for a Switch and off otherwise.
    return key.kind == ConfigValueKind::Switch ? value != 0 : value == 1;
}

std::wstring ReadLanguageText(const SfxConfig& config, std::wstring_view culture, const ConfigKeyInfo& key) {
    // Two levels of fallback: the language section's value, else the main section's value, else
    // the key's default text.
    return config.GetValue(LanguageSection(culture), key.name, ReadText(config, kMainSection, key));
}

std::int32_t ReadLanguageNumber(const SfxConfig& config, std::wstring_view culture,
                                const ConfigKeyInfo& key) {
    return config.GetInt(LanguageSection(culture), key.name, ReadNumber(config, kMainSection, key));
}

}  // namespace sfx
