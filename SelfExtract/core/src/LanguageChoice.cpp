/*
 * Offers the cultures of the configuration's language sections, with their display names, and
 * picks the default among them.
 */
#include "sfx/LanguageChoice.h"

#include <string_view>
#include <utility>
#include <vector>

#include "sfx/ConfigKeys.h"

namespace sfx {

std::optional<LanguageChoice> GetAvailableLanguages(const SfxConfig& config, const std::wstring& wanted,
                                                    const std::function<std::wstring()>& userCulture) {
    LanguageChoice choice;
    std::vector<std::wstring> offered;
    for (const std::wstring& section : config.GetSectionNames()) {
        if (!IsLanguageSection(section)) continue;
        std::wstring culture = section.substr(kLanguageSectionPrefix.size());
        choice.cultures[culture] = riviru::GetCultureDisplayName(culture);
        offered.push_back(std::move(culture));
    }
    if (offered.empty()) return std::nullopt;

    // userCulture is asked only when no culture was requested; with no match, the first language
    // section in file order is the default.
    const std::wstring wantedCulture = wanted.empty() ? userCulture() : wanted;
    choice.defaultCulture = riviru::FindBestCulture(offered, wantedCulture);
    if (choice.defaultCulture.empty()) choice.defaultCulture = offered.front();
    return choice;
}

}  // namespace sfx
