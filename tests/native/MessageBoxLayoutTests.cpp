// Layout of the message box: metrics at a DPI, the sizes that come from the
// text extent and the captions, the scrolling and growing cases, the default
// button.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "toolkit/MessageBoxLayout.h"
#include "toolkit/MessageBoxMetrics.h"

using toolkit::ComputeMessageBoxLayout;
using toolkit::LayoutRect;
using toolkit::MessageBoxLayoutInput;
using toolkit::MessageBoxMetrics;

namespace {

// A fixed scroll-bar width, so expected widths can add it as a plain number.
constexpr int kScrollBar = 17;

// Uses the base metrics at 96 DPI, so the expected sizes below are the unscaled ones; the icon is
// off unless asked for.
MessageBoxLayoutInput Input(int textWidth, int textHeight, std::vector<int> captions, bool icon = false) {
    MessageBoxLayoutInput input;
    input.metrics = MessageBoxMetrics::ForDpi(96);
    input.textWidth = textWidth;
    input.textHeight = textHeight;
    input.captionWidths = std::move(captions);
    input.hasIcon = icon;
    input.scrollBarWidth = kScrollBar;
    return input;
}

}  // namespace

// Each size is scaled by dpi/96. At 144 that factor is 1.5, turning 26 into 39 and 270 into 405.
// At 120, 26 × 1.25 = 32.5 gives 33. A DPI of 0 keeps the base sizes.
TEST(MessageBoxMetrics, ScalesEveryBaseSize) {
    const MessageBoxMetrics base = MessageBoxMetrics::ForDpi(96);
    EXPECT_EQ(base.marginX, 12);
    EXPECT_EQ(base.minWidth, 270);
    EXPECT_EQ(base.maxTextWidth, 600);
    EXPECT_EQ(base.maxTextHeight, 360);
    const MessageBoxMetrics large = MessageBoxMetrics::ForDpi(144);
    const int expected[] = {18, 18, 135, 39, 12, 12, 405, 90, 900, 540, 48, 48};
    const int actual[] = {large.marginX,      large.marginY,       large.buttonMinWidth, large.buttonHeight,
                          large.buttonGap,    large.buttonPadding, large.minWidth,       large.minTextHeight,
                          large.maxTextWidth, large.maxTextHeight, large.iconWidth,      large.iconHeight};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(actual[i], expected[i]) << "field " << i;
    EXPECT_EQ(MessageBoxMetrics::ForDpi(120).buttonHeight, 33);  // 32.5 rounds up
    EXPECT_EQ(MessageBoxMetrics::ForDpi(0).minWidth, 270);       // no device context
}

// The text starts at the margins and reaches the client's right edge, its height raised to
// minTextHeight 60. The band is the button height 26, two margins of 24 and a 1-unit separator, so
// the client height is 24 + 60 + 51 = 135. The width is the largest of the text with its margin,
// the button row with two margins, and 270.
TEST(MessageBoxLayout, OneLineTextTakesTheWidthOfTheButtonRowAndTheMinimumHeight) {
    struct Case {
        std::vector<int> captions;
        int clientWidth;
    };
    const Case cases[] = {
        {{20}, 270},                       // one OK button: 90 + 24 < 270
        {{20, 40}, 270},                   // 90 + 8 + 90 + 24 = 212
        {{30, 40, 50}, 24 + 3 * 90 + 16},  // 310: the row wins
        {{120}, 24 + 136},                 // a wide caption: 120 + 16 padding, still 270 minimum
    };
    for (const Case& c : cases) {
        const auto layout = ComputeMessageBoxLayout(Input(100, 16, c.captions));
        const int expectedWidth = std::max(c.clientWidth, 270);
        EXPECT_EQ(layout.clientWidth, expectedWidth);
        EXPECT_EQ(layout.text, (LayoutRect{12, 12, expectedWidth, 72}));  // 60 tall, to the right edge
        EXPECT_EQ(layout.bandHeight, 26 + 24 + 1);
        EXPECT_EQ(layout.clientHeight, 24 + 60 + 51);
        EXPECT_FALSE(layout.scrolls);
        ASSERT_EQ(layout.buttons.size(), c.captions.size());
        EXPECT_EQ(layout.buttons.back().right, expectedWidth - 12);  // right-aligned
        for (const auto& button : layout.buttons) {
            EXPECT_EQ(button.top, layout.clientHeight - 12 - 26);
            EXPECT_EQ(button.Height(), 26);
        }
        for (std::size_t i = 1; i < layout.buttons.size(); ++i) {
            EXPECT_EQ(layout.buttons[i].left, layout.buttons[i - 1].right + 8);
        }
    }
}

TEST(MessageBoxLayout, ButtonWidthIsTheCaptionWithPaddingAtLeastTheMinimum) {
    // A button is its caption plus 8 padding on each side, and at least 90 wide: 74 + 16 = 90, and
    // 75 + 16 = 91.
    const auto layout = ComputeMessageBoxLayout(Input(500, 40, {10, 74, 75, 200}));
    EXPECT_EQ(layout.buttonWidths, (std::vector<int>{90, 90, 91, 216}));
    EXPECT_EQ(layout.buttons.front().left, layout.clientWidth - 12 - (90 + 90 + 91 + 216 + 3 * 8));
}

// Wrapping starts only above the maximum width of 600, and the text's right edge is 12 + 600 =
// 612.
TEST(MessageBoxLayout, WrappedParagraphKeepsTheMaximumWidth) {
    EXPECT_FALSE(toolkit::MessageBoxTextNeedsWrap(600, MessageBoxMetrics::ForDpi(96)));
    EXPECT_TRUE(toolkit::MessageBoxTextNeedsWrap(601, MessageBoxMetrics::ForDpi(96)));
    // After wrapping the control reports its own width, 600.
    const auto layout = ComputeMessageBoxLayout(Input(600, 120, {20}));
    EXPECT_EQ(layout.text, (LayoutRect{12, 12, 612, 132}));
    EXPECT_EQ(layout.clientWidth, 612);
    EXPECT_FALSE(layout.scrolls);
}

// Text taller than 360 is cut to 360 and scrolls. Its rectangle widens by the scroll bar to 617,
// and the client height is 24 + 360 + 51.
TEST(MessageBoxLayout, TallTextScrollsAtTheMaximumHeightWithRoomForTheScrollBar) {
    const auto layout = ComputeMessageBoxLayout(Input(600, 2000, {20}));
    EXPECT_TRUE(layout.scrolls);
    EXPECT_EQ(layout.text.Height(), 360);
    EXPECT_EQ(layout.text.Width(), 600 + kScrollBar);
    EXPECT_EQ(layout.clientHeight, 24 + 360 + 51);
}

// Growing drops scrolling but still widens the text by the scroll bar once it is taller than 360;
// at exactly 360 the width stays 600.
TEST(MessageBoxLayout, GrowToTextKeepsTheWholeHeightAndAddsTheScrollBarWidth) {
    auto input = Input(600, 2000, {20});
    input.growToText = true;
    const auto layout = ComputeMessageBoxLayout(input);
    EXPECT_FALSE(layout.scrolls);
    EXPECT_EQ(layout.text.Height(), 2000);
    EXPECT_EQ(layout.text.Width(), 600 + kScrollBar);
    // Text up to the maximum height is not touched.
    input.textHeight = 360;
    EXPECT_EQ(ComputeMessageBoxLayout(input).text.Width(), 600);
}

// The 32-unit icon sits at the margins, and the text starts one margin to its right, at 44 + 12 =
// 56. The text's height is at least the icon's 32, ending at 44 even with minTextHeight 20. The
// client width is 56 + 300 = 356.
TEST(MessageBoxLayout, IconShiftsTheTextAndSetsItsLeastHeight) {
    auto input = Input(300, 16, {20}, true);
    input.metrics.minTextHeight = 20;  // below the icon's height
    const auto layout = ComputeMessageBoxLayout(input);
    EXPECT_EQ(layout.icon, (LayoutRect{12, 12, 44, 44}));
    EXPECT_EQ(layout.text, (LayoutRect{56, 12, 356, 44}));
    EXPECT_EQ(layout.clientWidth, 356);
    EXPECT_EQ(ComputeMessageBoxLayout(Input(300, 16, {20})).icon, (LayoutRect{}));
}

// At 144 DPI the band is the 39 button height, 36 for two margins and the 2-unit separator. The
// client height is 36 + 90 + 77 = 203.
TEST(MessageBoxLayout, HighDpiSeparatorMakesTheBandTaller) {
    auto input = Input(100, 16, {20});
    input.metrics = MessageBoxMetrics::ForDpi(144);
    input.separatorHeight = 2;
    const auto layout = ComputeMessageBoxLayout(input);
    EXPECT_EQ(layout.bandHeight, 39 + 36 + 2);
    EXPECT_EQ(layout.clientWidth, 405);
    EXPECT_EQ(layout.clientHeight, 36 + 90 + 77);
}

// No buttons give -1, none marked gives 0, and when several are marked the last one counts.
TEST(MessageBoxLayout, DefaultButtonIsTheLastMarkedOrTheFirst) {
    using toolkit::DefaultButtonIndex;
    using toolkit::MessageBoxButton;
    EXPECT_EQ(DefaultButtonIndex({}), -1);
    EXPECT_EQ(DefaultButtonIndex({{6, false, L"Yes", 0}, {7, false, L"No", 0}}), 0);
    EXPECT_EQ(DefaultButtonIndex({{6, false, L"Yes", 0}, {7, true, L"No", 0}}), 1);
    EXPECT_EQ(DefaultButtonIndex({{1, true, L"A", 0}, {2, true, L"B", 0}, {3, false, L"C", 0}}), 1);
}
