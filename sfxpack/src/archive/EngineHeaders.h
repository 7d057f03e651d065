// The 7-Zip engine's COM-style headers for sfxpack's archive code. On Windows
// they need the OLE types (BSTR, PROPVARIANT), which WIN32_LEAN_AND_MEAN keeps
// out of <windows.h>; elsewhere the engine defines them itself. Include this
// before any other header of the engine.
#pragma once
#ifdef _WIN32
#include <windows.h>

#include <ole2.h>
#endif

#include "7zip/Archive/IArchive.h"
#include "7zip/IStream.h"
#include "Common/MyCom.h"
#include "Common/MyString.h"
#include "Windows/PropVariant.h"
