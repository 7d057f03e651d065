/*
 * Turns a message-box type word into buttons. Bits 0–3 choose one of seven fixed button sets, and
 * bits 8–11 give the zero-based index of the default button. Each caption comes from the string
 * resources. Example: type 0x0103 gives Yes, No and Cancel, with No as the default; a default
 * index past the last button leaves no button marked.
 */
#include "toolkit/MessageBoxButtonSet.h"

#include <string>

namespace toolkit {
namespace {

struct ButtonSpec {
    int id;
    const wchar_t* captionId;
};

// Result ids follow the system's IDOK ... IDCONTINUE.
std::vector<ButtonSpec> ButtonSet(unsigned set) {
    switch (set) {
        case 0:
            return {{1, L"OK"}};
        case 1:
            return {{1, L"OK"}, {2, L"Cancel"}};
        case 2:
            return {{3, L"Cancel"}, {4, L"Retry"}, {5, L"Ignore"}};
        case 3:
            return {{6, L"Yes"}, {7, L"No"}, {2, L"Cancel"}};
        case 4:
            return {{6, L"Yes"}, {7, L"No"}};
        case 5:
            return {{4, L"Retry"}, {2, L"Cancel"}};
        case 6:
            return {{2, L"Cancel"}, {10, L"Retry"}, {11, L"Ignore"}};
        default:
            return {};
    }
}

// An empty lookup result falls back to the caption id itself, so L"Retry" shows as Retry when the
// resources lack it.
std::wstring Caption(const riviru::IStringResources& strings, const wchar_t* id) {
    std::wstring text = strings.GetString(id);
    return text.empty() ? std::wstring(id) : text;
}

}  // namespace

std::vector<MessageBoxButton> MessageBoxButtonsForType(unsigned type,
                                                       const riviru::IStringResources& strings) {
    const unsigned defaultIndex = (type >> 8) & 0x0F;
    std::vector<MessageBoxButton> buttons;
    unsigned index = 0;
    for (const ButtonSpec& spec : ButtonSet(type & 0x0F)) {
        buttons.push_back({spec.id, index == defaultIndex, Caption(strings, spec.captionId), 0});
        ++index;
    }
    // A set number above 6 yields no specs, so the box gets a lone OK with id 1, marked default
    // whatever bits 8–11 say.
    if (buttons.empty()) buttons.push_back({1, true, Caption(strings, L"OK"), 0});
    return buttons;
}

}  // namespace toolkit
