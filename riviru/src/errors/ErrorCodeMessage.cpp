/*
 * Turns an error code into wide text: codes of the given Windows category get the system's
 * message, and any other code, or an empty system message, gets the category's own message.
 */
#include "riviru/errors/ErrorCodeMessage.h"

#include "riviru/errors/SystemMessage.h"
#include "riviru/text/Utf.h"

namespace riviru {

std::wstring ErrorCodeMessage(const std::error_code& code, const std::error_category& windowsCategory) {
    std::wstring text;
    if (code.category() == windowsCategory) text = SystemMessage(code.value());
    // The fallback widens each byte to one unit (Latin-1); it does not decode UTF-8.
    if (text.empty()) text = WidenBytes(code.message());
    return text;
}

std::wstring ErrorCodeMessage(const boost::system::error_code& code,
                              const boost::system::error_category& windowsCategory) {
    std::wstring text;
    if (code.category() == windowsCategory) text = SystemMessage(code.value());
    if (text.empty()) text = WidenBytes(code.message());
    return text;
}

}  // namespace riviru
