/*
 * Computes a message box's pixel geometry from measured text and caption sizes and DPI-scaled
 * metrics. An optional icon sits at the top-left margin, the text to its right, and a
 * right-aligned button row in a bottom band. The client width is the larger of what icon plus text
 * need and what the button row needs.
 */
#include "toolkit/MessageBoxLayout.h"

#include <algorithm>

namespace toolkit {

bool MessageBoxTextNeedsWrap(int unwrappedWidth, const MessageBoxMetrics& metrics) noexcept {
    return unwrappedWidth > metrics.maxTextWidth;
}

MessageBoxLayout ComputeMessageBoxLayout(const MessageBoxLayoutInput& input) {
    const MessageBoxMetrics& m = input.metrics;
    MessageBoxLayout layout;
    layout.bandHeight = m.buttonHeight + 2 * m.marginY + input.separatorHeight;

    int textWidth = input.textWidth;
    int textHeight = input.textHeight;
    // Over-tall text either grows the box (growToText) or is clamped and scrolls; in both cases
    // the width gains room for a scroll bar.
    if (textHeight > m.maxTextHeight) {
        if (!input.growToText) {
            textHeight = m.maxTextHeight;
            layout.scrolls = true;
        }
        textWidth += input.scrollBarWidth;
    }
    textHeight = std::max(textHeight, m.minTextHeight);

    int rowWidth = 0;
    for (const int caption : input.captionWidths) {
        // Example: a caption of 40 with padding 6 gives 52, so a minimum width of 75 wins.
        const int width = std::max(caption + 2 * m.buttonPadding, m.buttonMinWidth);
        layout.buttonWidths.push_back(width);
        rowWidth += width;
    }
    if (!layout.buttonWidths.empty())
        rowWidth += static_cast<int>(layout.buttonWidths.size() - 1) * m.buttonGap;

    int iconOffset = 0;
    if (input.hasIcon) {
        layout.icon = {m.marginX, m.marginY, m.marginX + m.iconWidth, m.marginY + m.iconHeight};
        iconOffset = m.iconWidth + m.marginX;
        textHeight = std::max(textHeight, m.iconHeight);
    }
    const int textX = m.marginX + iconOffset;

    // The text control reaches the right edge; its own right margin keeps the
    // text off it.
    layout.clientWidth = textX + textWidth;
    const int rowClientWidth = std::max(rowWidth + 2 * m.marginX, m.minWidth);
    // A button row wider than icon plus text widens the text area out to the client's right edge.
    if (rowClientWidth > layout.clientWidth) {
        textWidth += rowClientWidth - layout.clientWidth;
        layout.clientWidth = rowClientWidth;
    }
    layout.clientHeight = 2 * m.marginY + textHeight + layout.bandHeight;
    layout.text = {textX, m.marginY, textX + textWidth, m.marginY + textHeight};

    int x = layout.clientWidth - m.marginX - rowWidth;
    const int y = layout.clientHeight - m.marginY - m.buttonHeight;
    for (const int width : layout.buttonWidths) {
        layout.buttons.push_back({x, y, x + width, y + m.buttonHeight});
        x += width + m.buttonGap;
    }
    return layout;
}

int DefaultButtonIndex(const std::vector<MessageBoxButton>& buttons) noexcept {
    if (buttons.empty()) return -1;
    // Scans from the end, so the last button marked default wins; with none marked the first is
    // used, and an empty list gives -1.
    for (std::size_t i = buttons.size(); i-- > 0;) {
        if (buttons[i].isDefault) return static_cast<int>(i);
    }
    return 0;
}

}  // namespace toolkit
