/*
 * Tests the table of configuration keys and how values are read through it from a parsed
 * SfxConfig. Parsed builds a configuration from text. The reader functions take the configuration,
 * a section or culture, and a key entry, and give the key's default where no usable value is
 * present. The language readers look first in the LANG_ section named for the culture, matched
 * ignoring case, and then in main.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "riviru/localization/StringILess.h"
#include "riviru/text/Utf.h"
#include "sfx/ConfigKeys.h"
#include "sfx/SfxConfig.h"

namespace {

namespace keys = sfx::config_key;

sfx::SfxConfig Parsed(const std::wstring& text) {
    sfx::SfxConfig config;
    config.Parse(text);
    return config;
}

TEST(ConfigKeys, NamesAreUniqueAndFoundIgnoringCase) {
    std::set<std::wstring, riviru::wstring_iless> names;
    // Each name must be new in a case-insensitive set, so two names that differ only in case fail.
    // Each key must belong to main or to a language section, and a lookup by its own name must
    // return that same entry's address.
    for (const sfx::ConfigKeyInfo* key : sfx::kConfigKeys) {
        EXPECT_TRUE(names.insert(std::wstring(key->name)).second) << riviru::EncodeUtf8(key->name);
        EXPECT_TRUE(key->inMain || key->inLanguage);
        EXPECT_EQ(sfx::FindConfigKey(key->name), key);
    }
    // Lookup ignores case but needs the whole name: a prefix or the empty name finds nothing.
    EXPECT_EQ(sfx::FindConfigKey(L"setupFILEname"), &keys::SetupFileName);
    EXPECT_EQ(sfx::FindConfigKey(L"SetupFileNam"), nullptr);
    EXPECT_EQ(sfx::FindConfigKey(L""), nullptr);
}

TEST(ConfigKeys, DefaultsOfAnEmptyConfiguration) {
    // A default-constructed configuration has no sections, so every read gives the key's default;
    // SetupFileName64's default is empty text.
    const sfx::SfxConfig none;
    EXPECT_EQ(sfx::ReadText(none, sfx::kMainSection, keys::SetupFileName), L"setup.exe");
    EXPECT_EQ(sfx::ReadText(none, sfx::kMainSection, keys::DefaultExtractDir), L"[PersonalFolder]");
    EXPECT_EQ(sfx::ReadText(none, sfx::kMainSection, keys::SetupFileName64), L"");
    EXPECT_EQ(sfx::ReadNumber(none, sfx::kMainSection, keys::SetupShow), 1);
    EXPECT_TRUE(sfx::ReadOnOff(none, sfx::kMainSection, keys::ShowUnzipLanguageDlg));
    EXPECT_TRUE(sfx::ReadOnOff(none, sfx::kMainSection, keys::SfxProgressVisible));
    EXPECT_FALSE(sfx::ReadOnOff(none, sfx::kMainSection, keys::ExtractOnly));
    EXPECT_FALSE(sfx::ReadOnOff(none, sfx::kMainSection, keys::SfxProgressPretty));
    EXPECT_FALSE(sfx::ReadOnOff(none, sfx::kMainSection, keys::ForwardResourceDataFromSFX));
    EXPECT_FALSE(sfx::ReadOnOff(none, sfx::kMainSection, keys::WaitForAllProcesses));
    // A language lookup of an empty configuration ends at the same defaults.
    EXPECT_EQ(sfx::ReadLanguageText(none, L"de-DE", keys::SetupFileName), L"setup.exe");
    EXPECT_EQ(sfx::ReadLanguageNumber(none, L"de-DE", keys::SetupShow), 1);
}

TEST(ConfigKeys, FlagsAreOnAtOneOnlySwitchesOffAtZeroOnly) {
    // ExtractOnly and WaitForAllProcesses both default to off but read 2 differently: the first is
    // on for any value but zero, the second only at 1. ShowUnzipLanguageDlg defaults to on, and 2
    // turns it off. A value that is not a number reads as 0, and an empty value keeps the default.
    const auto config = Parsed(
        L"[main]\nShowUnzipLanguageDlg=2\nSfxProgressPretty=1\nExtractOnly=2\nSfxProgressVisible=yes\n"
        L"ForwardResourceDataFromSFX=\nWaitForAllProcesses=2\n");
    EXPECT_FALSE(sfx::ReadOnOff(config, sfx::kMainSection, keys::ShowUnzipLanguageDlg));
    EXPECT_TRUE(sfx::ReadOnOff(config, sfx::kMainSection, keys::SfxProgressPretty));
    EXPECT_TRUE(sfx::ReadOnOff(config, sfx::kMainSection, keys::ExtractOnly));
    EXPECT_FALSE(sfx::ReadOnOff(config, sfx::kMainSection, keys::SfxProgressVisible));  // "yes" reads 0
    EXPECT_FALSE(
        sfx::ReadOnOff(config, sfx::kMainSection, keys::ForwardResourceDataFromSFX));  // empty: default
    EXPECT_FALSE(sfx::ReadOnOff(config, sfx::kMainSection, keys::WaitForAllProcesses));
    EXPECT_TRUE(sfx::ReadOnOff(Parsed(L"[main]\nWaitForAllProcesses=1\n"), sfx::kMainSection,
                               keys::WaitForAllProcesses));
}

TEST(ConfigKeys, LanguageSectionOverridesMain) {
    // The sections lang_DE-de and LANG_fr-FR are found from the cultures de-DE and fr-FR. In
    // de-DE, the empty SetupShow falls back to main's 3, while the empty SetupParams is kept as
    // empty text.
    const auto config = Parsed(
        L"[main]\nSetupFileName=main.exe\nSetupShow=3\nSetupParams=/main\n"
        L"[lang_DE-de]\nSetupFileName=de.exe\nSetupShow=\nSetupParams=\n"
        L"[LANG_fr-FR]\nSetupShow=7\n");
    // The section is found ignoring case, as the culture's section is named
    // from the culture the stub chose.
    EXPECT_EQ(sfx::ReadLanguageText(config, L"de-DE", keys::SetupFileName), L"de.exe");
    // An empty text is given and replaces main's; an empty number is not.
    EXPECT_EQ(sfx::ReadLanguageText(config, L"de-DE", keys::SetupParams), L"");
    EXPECT_EQ(sfx::ReadLanguageNumber(config, L"de-DE", keys::SetupShow), 3);
    // Missing in the language section: main's value.
    EXPECT_EQ(sfx::ReadLanguageText(config, L"fr-FR", keys::SetupFileName), L"main.exe");
    EXPECT_EQ(sfx::ReadLanguageNumber(config, L"fr-FR", keys::SetupShow), 7);
    // No such language section (also the empty culture): main's value.
    EXPECT_EQ(sfx::ReadLanguageText(config, L"it-IT", keys::SetupParams), L"/main");
    EXPECT_EQ(sfx::ReadLanguageText(config, L"", keys::SetupFileName), L"main.exe");
}

TEST(ConfigKeys, LanguageSections) {
    // A section is a language section when its name begins with LANG_ in any case, even with
    // nothing after it. LANG alone and LANG- are not.
    EXPECT_TRUE(sfx::IsLanguageSection(L"LANG_de-DE"));
    EXPECT_TRUE(sfx::IsLanguageSection(L"lang_x"));
    EXPECT_TRUE(sfx::IsLanguageSection(L"LANG_"));
    EXPECT_FALSE(sfx::IsLanguageSection(L"LANG"));
    EXPECT_FALSE(sfx::IsLanguageSection(L"LANG-de-DE"));
    EXPECT_FALSE(sfx::IsLanguageSection(L"main"));
    EXPECT_EQ(sfx::LanguageSection(L"de-DE"), L"LANG_de-DE");
}

TEST(SfxConfig, KeyNamesInFirstAppearanceOrder) {
    // [main] and [MAIN] form one section, and b and B are one key. Names come in order of first
    // appearance with the first spelling kept, while the later value 3 replaces 1; the section is
    // also found as Main.
    const auto config = Parsed(L"[main]\nb=1\nA=2\nB=3\n[other]\nz=1\n[MAIN]\nc=4\n");
    EXPECT_EQ(config.GetKeyNames(L"Main"), (std::vector<std::wstring>{L"b", L"A", L"c"}));
    EXPECT_EQ(config.GetValue(L"main", L"b", L""), L"3");
    EXPECT_TRUE(config.GetKeyNames(L"missing").empty());
}

}  // namespace
