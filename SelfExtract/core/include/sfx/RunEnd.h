// How a run tells its end: the last record of the log file names the exit
// code and the reason, and the records name the user-interface level the way
// the command line gives it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "sfx/SfxTypes.h"

namespace sfx {

// "/q", "/qm", "/qb", "/qx" or "normal"; "?" for a value outside the enumeration.
const wchar_t* UiLevelSwitch(UiLevel level) noexcept;

// Whether a run at this level asks the user anything: at /q and /qm nobody
// may be there to answer, so every question takes its preset answer.
bool AsksQuestions(UiLevel level) noexcept;

// "The run ends with exit code 1602 (0x00000642): " + reason + ".": the code
// as the process returns it, unsigned in decimal and in hex. The record is
// one line: the reason's line breaks become blanks, and a full stop that
// ends it is not doubled.
std::wstring FormatRunEndRecord(std::int32_t exitCode, std::wstring_view reason);

// An overwrite answer as the command line writes it: "Yes", "YesToAll", ...
const wchar_t* OverwriteAnswerName(OverwriteAnswer answer) noexcept;

}  // namespace sfx
