/*
 * Wants scans the entries linearly and matches an entry name ignoring ASCII case only.
 */
#include "ExtractedFileHolds.h"

#include "riviru/text/AsciiCase.h"

bool ExtractedFileHolds::Wants(const std::wstring& entry) const {
    for (const std::wstring& wanted : entries) {
        if (riviru::AsciiEqualsIgnoreCase(std::wstring_view(wanted), std::wstring_view(entry))) return true;
    }
    return false;
}
