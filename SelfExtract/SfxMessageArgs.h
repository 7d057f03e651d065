// The typed parameters of the private messages between the progress dialog
// and its workers (SfxMessages.h), for the dialog's message handlers
// (framework/MessageCrackers.h).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <tuple>

#include "SfxMessages.h"
#include "framework/MessageCrackers.h"

struct ExtractionError;

namespace fw {

template <>
struct MessageArgs<WM_SFX_START> : NoArgs {};
template <>
struct MessageArgs<WM_SFX_HIDE> : NoArgs {};
// The setup's exit code or an error code, and whether it is the setup's.
template <>
struct MessageArgs<WM_SFX_SETUP_DONE> {
    static std::tuple<std::uint32_t, bool> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {static_cast<std::uint32_t>(wParam), lParam != 0};
    }
};
template <>
struct MessageArgs<WM_SFX_EXTRACT_DONE> : NoArgs {};
template <>
struct MessageArgs<WM_SFX_EXTRACT_CANCELLED> : NoArgs {};
template <>
struct MessageArgs<WM_SFX_EXTRACT_FAILED> : NoArgs {};
// The failure; it lives on the worker's stack while the message is handled.
template <>
struct MessageArgs<WM_SFX_EXTRACT_ERROR> {
    static std::tuple<const ExtractionError&> Decode(WPARAM wParam, LPARAM) noexcept {
        return {*reinterpret_cast<const ExtractionError*>(wParam)};
    }
};
// Per mille, 0-1000.
template <>
struct MessageArgs<WM_SFX_PROGRESS> {
    static std::tuple<int> Decode(WPARAM, LPARAM lParam) noexcept { return {static_cast<int>(lParam)}; }
};
// The full path of the file that exists.
template <>
struct MessageArgs<WM_SFX_ASK_OVERWRITE> {
    static std::tuple<const wchar_t*> Decode(WPARAM, LPARAM lParam) noexcept {
        return {reinterpret_cast<const wchar_t*>(lParam)};
    }
};
template <>
struct MessageArgs<WM_SFX_DELETING> : NoArgs {};
// The buffer for the password and its capacity in characters.
template <>
struct MessageArgs<WM_SFX_ASK_PASSWORD> {
    static std::tuple<wchar_t*, std::size_t> Decode(WPARAM wParam, LPARAM lParam) noexcept {
        return {reinterpret_cast<wchar_t*>(wParam), static_cast<std::size_t>(lParam)};
    }
};

}  // namespace fw
