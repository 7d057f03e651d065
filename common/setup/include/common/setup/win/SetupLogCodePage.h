// Standard output's text of the setup log on Windows: the code page of the C
// runtime's locale, as the logging library's output wrote it.
#pragma once
#include <string>
#include <string_view>

namespace kvmsi {

// The text as standard output receives it: in the given code page (0: the
// C locale, where a character above U+00FF has no byte), a character that
// the code page cannot hold as '?', up to the text's first null character.
std::string EncodeSetupLogText(std::wstring_view text, unsigned codePage);

// The code page of the C runtime's current locale (0 in the C locale).
unsigned SetupLogCodePage();

}  // namespace kvmsi
