// The message decoders and the handler dispatch of framework/MessageCrackers.h:
// parameters packed as the system packs them come out as typed values (signed
// points and hit-test codes included), and handler results become the
// LRESULT the procedure returns.
#include <gtest/gtest.h>

#include <windows.h>

#include <richedit.h>

#include <cstdint>
#include <tuple>

#include "framework/MessageCrackers.h"
#include "framework/RichEditCtrl.h"

namespace {

// Wraps the two parameters in an fw::Message with the id fixed at compile time. Each test then
// states only the packed wParam and lParam.
template <UINT Id>
auto DecodeOf(WPARAM wParam, LPARAM lParam) {
    return fw::Decode<Id>(fw::Message{Id, wParam, lParam});
}

// These handle values are only compared, never used as real windows.
HWND FakeWindow(std::uintptr_t value) {
    return reinterpret_cast<HWND>(value);
}

TEST(MessageCrackers, SizeGivesTheKindAndTheClientSize) {
    // MAKELPARAM puts the width in the low word and the height in the high word, so 640 and 480
    // come back unchanged.
    const auto [type, size] = DecodeOf<WM_SIZE>(SIZE_MAXIMIZED, MAKELPARAM(640, 480));
    EXPECT_EQ(type, static_cast<UINT>(SIZE_MAXIMIZED));
    EXPECT_EQ(size.cx, 640);
    EXPECT_EQ(size.cy, 480);
}

TEST(MessageCrackers, PointsLeftOfAndAboveThePrimaryMonitorAreNegative) {
    // MAKELPARAM(-1200, -5) stores the words 0xFB50 and 0xFFFB. The decoder must sign-extend them
    // back to -1200 and -5, not read them as 64336 and 65531.
    const auto [screen] = DecodeOf<WM_NCHITTEST>(0, MAKELPARAM(-1200, -5));
    EXPECT_EQ(screen.x, -1200);
    EXPECT_EQ(screen.y, -5);
    const auto [keys, client] = DecodeOf<WM_LBUTTONDOWN>(MK_LBUTTON | MK_CONTROL, MAKELPARAM(-3, 70));
    EXPECT_EQ(keys, static_cast<UINT>(MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(client.x, -3);
    EXPECT_EQ(client.y, 70);
}

TEST(MessageCrackers, SetCursorKeepsANegativeHitTestCode) {
    const HWND window = FakeWindow(0x1230);
    // HTERROR is -2 in the low word and must come back negative, while the mouse message in the
    // high word stays unsigned.
    const auto [under, hitTest, mouseMessage] =
        DecodeOf<WM_SETCURSOR>(reinterpret_cast<WPARAM>(window), MAKELPARAM(HTERROR, WM_LBUTTONDOWN));
    EXPECT_EQ(under, window);
    EXPECT_EQ(hitTest, HTERROR);
    EXPECT_EQ(mouseMessage, static_cast<UINT>(WM_LBUTTONDOWN));
}

TEST(MessageCrackers, CommandSplitsIdCodeAndControl) {
    const HWND control = FakeWindow(0x4560);
    const auto [id, code, from] =
        DecodeOf<WM_COMMAND>(MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    EXPECT_EQ(id, IDCANCEL);
    EXPECT_EQ(code, static_cast<UINT>(BN_CLICKED));
    EXPECT_EQ(from, control);
    // A low word of 0xFFFF must decode as the id 65535, not -1, and a zero lParam gives a null
    // control.
    const auto [accelerator, one, none] = DecodeOf<WM_COMMAND>(MAKEWPARAM(0xFFFF, 1), 0);
    EXPECT_EQ(accelerator, 0xFFFF);  // ids are words, never negative
    EXPECT_EQ(one, 1u);
    EXPECT_EQ(none, nullptr);
}

TEST(MessageCrackers, NcCalcSizeProposesTheFirstRectangleInBothForms) {
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = RECT{1, 2, 3, 4};
    // With wParam TRUE, lParam points at NCCALCSIZE_PARAMS and the first rectangle is returned.
    // With FALSE, it points at a plain RECT that is passed through. A null lParam with TRUE yields
    // null.
    const auto [valid, proposed] = DecodeOf<WM_NCCALCSIZE>(TRUE, reinterpret_cast<LPARAM>(&params));
    EXPECT_TRUE(valid);
    EXPECT_EQ(proposed, &params.rgrc[0]);
    RECT window{5, 6, 7, 8};
    const auto [plainValid, plain] = DecodeOf<WM_NCCALCSIZE>(FALSE, reinterpret_cast<LPARAM>(&window));
    EXPECT_FALSE(plainValid);
    EXPECT_EQ(plain, &window);
    EXPECT_EQ(std::get<1>(DecodeOf<WM_NCCALCSIZE>(TRUE, 0)), nullptr);
}

TEST(MessageCrackers, CtlColorGivesTheDeviceContextAndTheControl) {
    const auto dc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x7890));
    const HWND control = FakeWindow(0xABC0);
    const auto [staticDc, staticControl] =
        DecodeOf<WM_CTLCOLORSTATIC>(reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    EXPECT_EQ(staticDc, dc);
    EXPECT_EQ(staticControl, control);
    // The decoded result is a tuple, so the whole of it can be compared against std::make_tuple in
    // one check.
    EXPECT_EQ(DecodeOf<WM_CTLCOLORBTN>(reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)),
              std::make_tuple(dc, control));
}

TEST(MessageCrackers, HandlerResultsBecomeTheProcedureResult) {
    const fw::Message size{WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 20)};
    SIZE seen{};
    // A handler that returns void makes Crack return 0.
    EXPECT_EQ(fw::Crack<WM_SIZE>(size, [&](UINT, SIZE s) { seen = s; }), 0);  // nothing returned: 0
    EXPECT_EQ(seen.cx, 10);
    EXPECT_EQ(seen.cy, 20);

    const auto brush = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(0x5550));
    const fw::Message color{WM_CTLCOLORSTATIC, 0, 0};
    // A handle result becomes an LRESULT with the same bits.
    EXPECT_EQ(fw::Crack<WM_CTLCOLORSTATIC>(color, [&](HDC, HWND) { return brush; }),
              reinterpret_cast<LRESULT>(brush));

    const fw::Message erase{WM_ERASEBKGND, 0, 0};
    // A bool result of true becomes TRUE.
    EXPECT_EQ(fw::Crack<WM_ERASEBKGND>(erase, [](HDC) { return true; }), TRUE);
    const fw::Message hit{WM_NCHITTEST, 0, 0};
    EXPECT_EQ(fw::Crack<WM_NCHITTEST>(hit, [](POINT) -> LRESULT { return HTBOTTOMRIGHT; }), HTBOTTOMRIGHT);
    // An enum class result is returned as its underlying value, so Cancel gives 4.
    enum class Answer : std::int32_t { Yes = 0, Cancel = 4 };
    EXPECT_EQ(fw::Crack<WM_THEMECHANGED>(fw::Message{WM_THEMECHANGED, 0, 0}, [] { return Answer::Cancel; }),
              4);
}

// A procedure written the way the windows write theirs.
class Handlers {
public:
    // Each FW_HANDLE line answers its message with the handler's result, and a void handler yields
    // 0, as the test below checks. The default of -1 marks a message that no handler took.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            FW_HANDLE(WM_SIZE, OnSize);
            FW_HANDLE(WM_TIMER, OnTimer);
            default:
                return -1;
        }
    }
    SIZE size{};
    UINT_PTR timer = 0;

private:
    void OnSize(UINT, SIZE newSize) { size = newSize; }
    // Its return value 7 is passed through WindowProc unchanged.
    LRESULT OnTimer(UINT_PTR id) {
        timer = id;
        return 7;
    }
};

TEST(MessageCrackers, HandleDispatchesToTheMemberHandlers) {
    Handlers handlers;
    EXPECT_EQ(handlers.WindowProc(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200)), 0);
    EXPECT_EQ(handlers.size.cx, 300);
    EXPECT_EQ(handlers.size.cy, 200);
    EXPECT_EQ(handlers.WindowProc(WM_TIMER, 42, 0), 7);
    EXPECT_EQ(handlers.timer, 42u);
    EXPECT_EQ(handlers.WindowProc(WM_PAINT, 0, 0), -1);
}

TEST(MessageCrackers, NotificationIsTheStructureAroundItsHeader) {
    ENLINK link{};
    link.nmhdr.code = EN_LINK;
    link.chrg = CHARRANGE{3, 9};
    // Element 1 of the WM_NOTIFY decode is the NMHDR pointer carried in lParam.
    NMHDR* header = std::get<1>(DecodeOf<WM_NOTIFY>(1001, reinterpret_cast<LPARAM>(&link)));
    ASSERT_EQ(header, &link.nmhdr);
    // Maps the header back to its enclosing ENLINK. The address check holds because nmhdr is
    // ENLINK's first member.
    const ENLINK& decoded = fw::Notification<EN_LINK>(*header);
    EXPECT_EQ(&decoded, &link);
    EXPECT_EQ(decoded.chrg.cpMax, 9);
}

}  // namespace
