/*
 * Maps bits 4–7 of a message-box type to an icon kind, and an icon kind to an integer system icon
 * resource id, with 0 for none; CBigMessageBox::CreateIcon loads that id from a null module.
 */
#include "toolkit/MessageBoxIcon.h"

namespace toolkit {

MessageBoxIcon MessageBoxIconFromType(unsigned type) noexcept {
    // Any other value in these bits, such as 0x50, gives None.
    switch (type & 0xF0) {
        case 0x10:
            return MessageBoxIcon::Error;
        case 0x20:
            return MessageBoxIcon::Question;
        case 0x30:
            return MessageBoxIcon::Warning;
        case 0x40:
            return MessageBoxIcon::Info;
        default:
            return MessageBoxIcon::None;
    }
}

int SystemIconId(MessageBoxIcon icon) noexcept {
    switch (icon) {
        case MessageBoxIcon::Info:
            return 32516;
        case MessageBoxIcon::Warning:
            return 32515;
        case MessageBoxIcon::Error:
            return 32513;
        case MessageBoxIcon::Question:
            return 32514;
        case MessageBoxIcon::None:
            break;
    }
    return 0;
}

}  // namespace toolkit
