// The XML string-table loader over the tests' own tables (TestStrings.rc:
// English 9, German 1031, Japanese 1041), alone and inside a string table.
#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

#include <boost/exception/get_error_info.hpp>

#include "riviru/errors/ErrorInfo.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/localization/MemStringResources.h"
#include "riviru/localization/win/XmlAppStringResourceLoader.h"
#include "riviru/resources/AppResourceError.h"

namespace {

using riviru::AppResourceError;
using riviru::StringMap;
using riviru::XmlAppStringResourceLoader;

// The running program's path, used to build the paths in the error details that the loader
// reports.
std::wstring OwnFileName() {
    wchar_t buffer[520];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 520);
    return std::wstring(buffer, length);
}

// What mlang makes of a culture name on this system, 0 for nothing. Wine's
// mlang knows only bare language names ("de" gives 1031, "de-DE" fails),
// Windows' the full tags; the tests take the name that works here.
LCID MlangLcid(const std::wstring& culture) {
    // mlang.dll is loaded from System32 only and freed again before returning. Any failure along
    // the way gives 0.
    const HMODULE mlang = LoadLibraryExW(L"mlang.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!mlang) return 0;
    using Convert = HRESULT(WINAPI*)(LCID*, LPCWSTR);
    // GetProcAddress's result passes through a plain function pointer type before the cast to the
    // converter's signature.
    const auto convert =
        reinterpret_cast<Convert>(reinterpret_cast<void (*)()>(GetProcAddress(mlang, "Rfc1766ToLcidW")));
    LCID lcid = 0;
    if (!convert || FAILED(convert(&lcid, culture.c_str()))) lcid = 0;
    FreeLibrary(mlang);
    return lcid;
}

// The first name that mlang turns into the language, or empty.
std::wstring CultureFor(LANGID language, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) {
        // LANGIDFROMLCID keeps the low 16 bits. A failed conversion gives 0, which matches none of
        // the languages asked for.
        if (LANGIDFROMLCID(MlangLcid(name)) == language) return name;
    }
    return std::wstring();
}

// A name that mlang turns into a language none of the test tables serves.
std::wstring UnservedCulture(LANGID& language) {
    // Language is an output: the language of the first name that converts, or 0 when none does.
    for (const wchar_t* name : {L"fr-FR", L"fr", L"ru-RU", L"ru"}) {
        language = LANGIDFROMLCID(MlangLcid(name));
        if (language != 0) return name;
    }
    return std::wstring();
}

// A new loader and an empty map each time, so the map holds only what one load adds.
StringMap Load(const std::wstring& culture) {
    XmlAppStringResourceLoader loader;
    StringMap strings;
    loader.LoadStrings(strings, culture);
    return strings;
}

TEST(XmlAppStringResourceLoader, DefaultMembers) {
    const XmlAppStringResourceLoader loader;
    EXPECT_EQ(loader.RootElement(), L"");
    // By default the loader reads resource id 1 of type KV_XML_STRING from the executable, with no
    // fixed language.
    EXPECT_EQ(loader.Location().module, GetModuleHandleW(nullptr));
    EXPECT_EQ(loader.Location().type.ToString(), L"KV_XML_STRING");
    EXPECT_EQ(loader.Location().name.ToString(), L"#1");
    EXPECT_FALSE(loader.Location().hasLanguage);
}

TEST(XmlAppStringResourceLoader, GetAllCulturesIsNotImplemented) {
    XmlAppStringResourceLoader loader;
    try {
        loader.GetAllCultures();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The whole message is compared, including its prefix.
        EXPECT_STREQ(e.what(), "Cannot get available cultures: Function not implemented yet");
    }
}

TEST(XmlAppStringResourceLoader, LoadsTheGermanTable) {
    // The name is chosen by what mlang on this system converts, and the test skips when it
    // converts neither.
    const std::wstring culture = CultureFor(1031, {L"de-DE", L"de"});
    if (culture.empty()) GTEST_SKIP() << "mlang knows no name for 1031";
    const StringMap strings = Load(culture);
    EXPECT_EQ(strings.at(L"TestLanguage"), L"Deutsch");
    EXPECT_EQ(strings.at(L"Yes"), L"&Ja");
    EXPECT_EQ(strings.at(L"VerifyCancel"), L"M\u00F6chten Sie die Installation wirklich abbrechen?");
    EXPECT_EQ(strings.at(L"ErrorSize"),
              L"Erwartete Dateigr\u00F6\u00DFe: %I64d\nTats\u00E4chliche Dateigr\u00F6\u00DFe: %I64d");
}

TEST(XmlAppStringResourceLoader, LoadsTheJapaneseTable) {
    const std::wstring culture = CultureFor(1041, {L"ja-JP", L"ja"});
    if (culture.empty()) GTEST_SKIP() << "mlang knows no name for 1041";
    const StringMap strings = Load(culture);
    EXPECT_EQ(strings.at(L"TestLanguage"), L"\u65E5\u672C\u8A9E");
    EXPECT_EQ(strings.at(L"Yes"), L"\u306F\u3044(&Y)");
    // A character outside the BMP is stored as a surrogate pair of two UTF-16 units.
    EXPECT_EQ(strings.at(L"Astral"), std::wstring({wchar_t(0xD83D), wchar_t(0xDE00)}));
}

TEST(XmlAppStringResourceLoader, CultureNamesIgnoreLetterCase) {
    const std::wstring culture = CultureFor(1031, {L"DE-de", L"DE"});
    if (culture.empty()) GTEST_SKIP() << "mlang knows no name for 1031";
    EXPECT_EQ(Load(culture).at(L"TestLanguage"), L"Deutsch");
}

TEST(XmlAppStringResourceLoader, EmptyCultureLetsTheSystemChoose) {
    // Which table comes back depends on the system's languages, so any of the three is accepted.
    const std::wstring language = Load(L"").at(L"TestLanguage");
    EXPECT_TRUE(language == L"English" || language == L"Deutsch" || language == L"\u65E5\u672C\u8A9E")
        << language;
}

TEST(XmlAppStringResourceLoader, UnknownCultureLoadsLikeTheEmptyOne) {
    // The maps are compared as a whole: an unknown name falls back to the same table as an empty
    // culture.
    EXPECT_EQ(Load(L"not a culture"), Load(L""));
}

TEST(XmlAppStringResourceLoader, AddsToTheGivenMap) {
    const std::wstring culture = CultureFor(1031, {L"de-DE", L"de"});
    if (culture.empty()) GTEST_SKIP() << "mlang knows no name for 1031";
    XmlAppStringResourceLoader loader;
    // Keys the table also has are overwritten, and the other keys stay.
    StringMap strings{{L"Yes", L"old"}, {L"Extra", L"kept"}};
    loader.LoadStrings(strings, culture);
    EXPECT_EQ(strings.at(L"Yes"), L"&Ja");
    EXPECT_EQ(strings.at(L"Extra"), L"kept");
}

TEST(XmlAppStringResourceLoader, MissingLanguageNamesTheLocation) {
    LANGID language = 0;
    const std::wstring culture = UnservedCulture(language);
    if (culture.empty()) GTEST_SKIP() << "mlang converts none of the names";
    // The path in the error is the module path followed by type, id and the converted language id.
    const std::wstring location = L"\\resType:KV_XML_STRING\\resID:#1\\lcid:" + std::to_wstring(language);
    XmlAppStringResourceLoader loader;
    StringMap strings{{L"Old", L"text"}};
    try {
        loader.LoadStrings(strings, culture);
        FAIL() << "found a table for " << language;
    } catch (const AppResourceError& e) {
        EXPECT_EQ(e.code(), std::error_code(ERROR_RESOURCE_LANG_NOT_FOUND, std::system_category()));
        // Error details start with the fixed heading and end with the same system error, followed
        // by the quoted path.
        EXPECT_EQ(boost::get_error_info<riviru::tag_errinfo_path>(e)->native(), OwnFileName() + location);
        const std::wstring details = riviru::ExceptionDetails();
        EXPECT_EQ(details.rfind(L"Failed to load resource.\n\nError details:\n", 0), 0u) << details;
        const std::wstring tail = L" (system:1815)\n\nPath:\n'" + OwnFileName() + location + L"'";
        ASSERT_GE(details.size(), tail.size());
        EXPECT_EQ(details.substr(details.size() - tail.size()), tail) << details;
    }
    // A failed load leaves the given map as it was.
    EXPECT_EQ(strings, (StringMap{{L"Old", L"text"}}));
}

// Full tags reach their table also where mlang knows only bare language
// names: the system's own conversion stands in for it.
TEST(XmlAppStringResourceLoader, FullTagsLoadTheirLanguage) {
    // operator[] yields an empty string for a missing key, so a miss fails the comparison instead
    // of throwing.
    EXPECT_EQ(Load(L"de-DE")[L"SfxAppTitle"], L"Setup-Selbstentpacker");
    EXPECT_EQ(Load(L"ja-JP")[L"SfxAppTitle"], L"\u30BB\u30C3\u30C8\u30A2\u30C3\u30D7");
}

TEST(XmlAppStringResourceLoader, MlangIsUnloadedAfterTheLoad) {
    // If mlang.dll is already loaded, a lingering reference could not be told apart from another
    // user's, so the test skips.
    if (GetModuleHandleW(L"mlang.dll")) GTEST_SKIP() << "mlang.dll is loaded by something else";
    Load(L"de-DE");
    // Both a full tag and a bare name are loaded, so neither conversion path may leave mlang
    // loaded.
    Load(L"de");
    EXPECT_EQ(GetModuleHandleW(L"mlang.dll"), nullptr);
}

TEST(XmlAppStringResourceLoader, InAStringTable) {
    const std::wstring german = CultureFor(1031, {L"de-DE", L"de"});
    const std::wstring japanese = CultureFor(1041, {L"ja-JP", L"ja"});
    LANGID unservedLanguage = 0;
    const std::wstring unserved = UnservedCulture(unservedLanguage);
    if (german.empty() || japanese.empty() || unserved.empty()) GTEST_SKIP() << "mlang lacks the names";
    riviru::MemStringResources table;
    // The table's load goes through this loader.
    table.AddLoader(std::make_shared<XmlAppStringResourceLoader>());
    table.Load(german);
    EXPECT_EQ(table.GetCulture(), german);
    EXPECT_EQ(table.GetString(L"SfxAppTitle"), L"Setup-Selbstentpacker");

    // A failing load keeps the German texts and culture.
    EXPECT_THROW(table.Load(unserved), AppResourceError);
    // After the failure the culture and the strings are still the German ones.
    EXPECT_EQ(table.GetCulture(), german);
    EXPECT_EQ(table.GetString(L"Yes"), L"&Ja");

    table.Load(japanese);
    EXPECT_EQ(table.GetString(L"SfxAppTitle"), L"\u30BB\u30C3\u30C8\u30A2\u30C3\u30D7");
    // ErrorSize exists in the German table. It is empty here, so a successful load replaces the
    // earlier strings rather than adding to them.
    EXPECT_EQ(table.GetString(L"ErrorSize"), L"");
}

}  // namespace
