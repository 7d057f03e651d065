// Typed message handlers. A window procedure hands each message it handles to
// a member function that takes the message's parameters as typed values, one
// line per message:
//
//     switch (message) {
//         FW_HANDLE(WM_SIZE, OnSize);              // void OnSize(UINT type, SIZE size)
//         FW_HANDLE(WM_ERASEBKGND, OnEraseBkgnd);  // BOOL OnEraseBkgnd(HDC dc)
//         default: return Base::WindowProc(message, wParam, lParam);
//     }
//
// Holds: Message, MessageArgs (the decoders of the standard messages),
// NoArgs, Decode, ToResult, Crack, NotificationType and Notification, and the
// macro FW_HANDLE.
//
// MessageArgs<Id>::Decode turns wParam and lParam into a tuple of typed values
// in the order the handler takes them; Crack calls the handler with them and
// turns what it returns into the LRESULT. A handler takes every value of its
// message (unused ones unnamed) and decides itself whether and when to call
// Default() or its base class's handler. The application's own messages get
// a specialisation of MessageArgs beside their definitions; a message value
// is specialised once in the whole program.
//
// A handler that only its own WindowProc calls is declared inline and defined
// in the window's source file: it is compiled into the procedure and costs
// the stub no function of its own (code and unwind record).
#pragma once
#include <windows.h>

#include <tuple>
#include <type_traits>
#include <utility>

namespace fw {

// A message as a window procedure receives it.
struct Message {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
};

// The typed parameters of message Id: a static Decode(WPARAM, LPARAM) that
// returns them as a std::tuple.
template <UINT Id>
struct MessageArgs;

// The decoder of a message that carries nothing.
struct NoArgs {
    static std::tuple<> Decode(WPARAM, LPARAM) noexcept { return {}; }
};

namespace detail {

// A point packed into the two words of lParam; each coordinate is signed, as
// screen points left of or above the primary monitor are negative.
constexpr POINT PointFromLParam(LPARAM lParam) noexcept {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// A handle or pointer carried in wParam or lParam.
template <class Pointer, class Param>
Pointer PointerParam(Param value) noexcept {
    static_assert(std::is_pointer_v<Pointer> && sizeof(Param) == sizeof(Pointer));
    return reinterpret_cast<Pointer>(value);
}

// WM_CTLCOLOR*: the control's device context and the control.
struct CtlColorArgs {
    static std::tuple<HDC, HWND> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {PointerParam<HDC>(wParam), PointerParam<HWND>(lParam)};
    }
};

// Mouse messages of the client area: the keys and buttons held (MK_*) and
// the point in client coordinates.
struct MouseArgs {
    static std::tuple<UINT, POINT> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {static_cast<UINT>(wParam), PointFromLParam(lParam)};
    }
};

// WM_SETFOCUS and WM_KILLFOCUS: the window that lost or gets the focus (may
// be null).
struct FocusArgs {
    static std::tuple<HWND> Decode(WPARAM wParam, LPARAM) noexcept { return {PointerParam<HWND>(wParam)}; }
};

}  // namespace detail

// Control id, notification code (0 for a menu item, 1 for an accelerator)
// and the control's window (null for menu items and accelerators).
template <>
struct MessageArgs<WM_COMMAND> {
    static std::tuple<int, UINT, HWND> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {LOWORD(wParam), HIWORD(wParam), detail::PointerParam<HWND>(lParam)};
    }
};

// Control id and the notification's header (the first member of the
// notification's own structure, see Notification).
template <>
struct MessageArgs<WM_NOTIFY> {
    static std::tuple<int, NMHDR*> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {static_cast<int>(wParam), detail::PointerParam<NMHDR*>(lParam)};
    }
};

template <>
struct MessageArgs<WM_CTLCOLORBTN> : detail::CtlColorArgs {};
template <>
struct MessageArgs<WM_CTLCOLORDLG> : detail::CtlColorArgs {};
template <>
struct MessageArgs<WM_CTLCOLOREDIT> : detail::CtlColorArgs {};
template <>
struct MessageArgs<WM_CTLCOLORLISTBOX> : detail::CtlColorArgs {};
template <>
struct MessageArgs<WM_CTLCOLORSCROLLBAR> : detail::CtlColorArgs {};
template <>
struct MessageArgs<WM_CTLCOLORSTATIC> : detail::CtlColorArgs {};

// The kind of change (SIZE_RESTORED, SIZE_MAXIMIZED, ...) and the new size
// of the client area.
template <>
struct MessageArgs<WM_SIZE> {
    static std::tuple<UINT, SIZE> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {static_cast<UINT>(wParam), SIZE{LOWORD(lParam), HIWORD(lParam)}};
    }
};

template <>
struct MessageArgs<WM_GETMINMAXINFO> {
    static std::tuple<MINMAXINFO*> Decode(WPARAM, LPARAM lParam) noexcept {
        return {detail::PointerParam<MINMAXINFO*>(lParam)};
    }
};

template <>
struct MessageArgs<WM_WINDOWPOSCHANGING> {
    static std::tuple<WINDOWPOS*> Decode(WPARAM, LPARAM lParam) noexcept {
        return {detail::PointerParam<WINDOWPOS*>(lParam)};
    }
};

template <>
struct MessageArgs<WM_WINDOWPOSCHANGED> {
    static std::tuple<const WINDOWPOS*> Decode(WPARAM, LPARAM lParam) noexcept {
        return {detail::PointerParam<const WINDOWPOS*>(lParam)};
    }
};

// GWL_STYLE or GWL_EXSTYLE, and the old and new styles.
template <>
struct MessageArgs<WM_STYLECHANGED> {
    static std::tuple<int, const STYLESTRUCT*> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {static_cast<int>(wParam), detail::PointerParam<const STYLESTRUCT*>(lParam)};
    }
};

template <>
struct MessageArgs<WM_ERASEBKGND> {
    static std::tuple<HDC> Decode(WPARAM wParam, LPARAM) noexcept {
        return {detail::PointerParam<HDC>(wParam)};
    }
};

// The device context to draw into and what to draw (PRF_*).
template <>
struct MessageArgs<WM_PRINTCLIENT> {
    static std::tuple<HDC, UINT> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {detail::PointerParam<HDC>(wParam), static_cast<UINT>(lParam)};
    }
};

// Whether the rectangles of NCCALCSIZE_PARAMS are valid, and the proposed
// client rectangle (the first rectangle in either form of the message), which
// the handler turns into the new one.
template <>
struct MessageArgs<WM_NCCALCSIZE> {
    static std::tuple<bool, RECT*> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        if (lParam == 0) return {wParam != 0, nullptr};
        return {wParam != 0, wParam != 0 ? &detail::PointerParam<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                         : detail::PointerParam<RECT*>(lParam)};
    }
};

// The update region of the frame; 1 stands for the whole frame.
template <>
struct MessageArgs<WM_NCPAINT> {
    static std::tuple<HRGN> Decode(WPARAM wParam, LPARAM) noexcept {
        return {detail::PointerParam<HRGN>(wParam)};
    }
};

// The point in screen coordinates.
template <>
struct MessageArgs<WM_NCHITTEST> {
    static std::tuple<POINT> Decode(WPARAM, LPARAM lParam) noexcept {
        return {detail::PointFromLParam(lParam)};
    }
};

// The window under the cursor, the hit-test code (HTERROR is negative) and
// the mouse message that caused it (0 while a menu is open).
template <>
struct MessageArgs<WM_SETCURSOR> {
    static std::tuple<HWND, int, UINT> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {detail::PointerParam<HWND>(wParam), static_cast<short>(LOWORD(lParam)), HIWORD(lParam)};
    }
};

// The key that was pressed, and its message (null when the dialog manager
// only asks).
template <>
struct MessageArgs<WM_GETDLGCODE> {
    static std::tuple<UINT, MSG*> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {static_cast<UINT>(wParam), detail::PointerParam<MSG*>(lParam)};
    }
};

template <>
struct MessageArgs<WM_SETFOCUS> : detail::FocusArgs {};
template <>
struct MessageArgs<WM_KILLFOCUS> : detail::FocusArgs {};

template <>
struct MessageArgs<WM_MOUSEMOVE> : detail::MouseArgs {};
template <>
struct MessageArgs<WM_LBUTTONDOWN> : detail::MouseArgs {};
template <>
struct MessageArgs<WM_LBUTTONUP> : detail::MouseArgs {};
template <>
struct MessageArgs<WM_LBUTTONDBLCLK> : detail::MouseArgs {};
template <>
struct MessageArgs<WM_MOUSEHOVER> : detail::MouseArgs {};
template <>
struct MessageArgs<WM_MOUSELEAVE> : NoArgs {};

template <>
struct MessageArgs<WM_THEMECHANGED> : NoArgs {};

// The timer's id.
template <>
struct MessageArgs<WM_TIMER> {
    static std::tuple<UINT_PTR> Decode(WPARAM wParam, LPARAM) noexcept { return {wParam}; }
};

// The typed parameters of message Id.
template <UINT Id>
auto Decode(const Message& message) noexcept {
    return MessageArgs<Id>::Decode(message.wParam, message.lParam);
}

// A handler's result as the window procedure returns it: integers and
// enumerations as they are, bool as TRUE or FALSE, handles (the HBRUSH of
// WM_CTLCOLOR*) and pointers as their value.
template <class Result>
LRESULT ToResult(Result value) noexcept {
    if constexpr (std::is_pointer_v<Result>) {
        return reinterpret_cast<LRESULT>(value);
    } else if constexpr (std::is_same_v<Result, bool>) {
        return value ? TRUE : FALSE;
    } else {
        return static_cast<LRESULT>(value);
    }
}

// Calls handler with the typed parameters of message Id and returns its
// result as an LRESULT; 0 for a handler that returns nothing.
template <UINT Id, class Handler>
LRESULT Crack(const Message& message, Handler&& handler) {
    auto args = Decode<Id>(message);
    if constexpr (std::is_void_v<decltype(std::apply(std::forward<Handler>(handler), std::move(args)))>) {
        std::apply(std::forward<Handler>(handler), std::move(args));
        return 0;
    } else {
        return ToResult(std::apply(std::forward<Handler>(handler), std::move(args)));
    }
}

// The same with a member function of object as the handler.
template <UINT Id, class Object, class Member>
LRESULT Crack(const Message& message, Object* object, Member member) {
    return Crack<Id>(message, [object, member](auto&&... args) -> decltype(auto) {
        return (object->*member)(std::forward<decltype(args)>(args)...);
    });
}

// The structure that comes with a WM_NOTIFY of notification code Code; its
// first member is the NMHDR. Specialised beside the controls' wrappers.
template <UINT Code>
struct NotificationType;

// The whole notification whose header this is, for a header of code Code.
template <UINT Code>
auto& Notification(NMHDR& header) noexcept {
    return reinterpret_cast<typename NotificationType<Code>::type&>(header);
}

template <UINT Code>
const auto& Notification(const NMHDR& header) noexcept {
    return reinterpret_cast<const typename NotificationType<Code>::type&>(header);
}

}  // namespace fw

// One case of a window procedure whose parameters are named message, wParam
// and lParam: message id goes to the member function handler with its typed
// parameters, and the procedure returns the handler's result.
#define FW_HANDLE(id, handler)                                                                               \
    case id:                                                                                                 \
        return ::fw::Crack<id>(::fw::Message{id, wParam, lParam}, [this](auto&&... args) -> decltype(auto) { \
            return handler(std::forward<decltype(args)>(args)...);                                           \
        })
