// Reads the configuration block of a package file (normally the stub's own
// executable) and returns its deciphered text.
#pragma once
#include <cstdint>
#include <string>

#include "PackageFile.h"
#include "riviru/errors/HResult.h"

// 0 with the text (empty when the block holds no configuration) and the
// offset at which the archive begins (right after the block's end marker);
// the system error as an HRESULT when the file cannot be sized or mapped;
// 0x8007000D when there is no block or it does not decode (damaged package).
riviru::HResult ReadConfigBlock(const PackageFile& package, std::wstring& text, std::uint64_t& archiveOffset);
// The same, with where the block's start marker lies.
riviru::HResult ReadConfigBlock(const PackageFile& package, std::wstring& text, std::uint64_t& archiveOffset,
                                std::uint64_t& startMarkerOffset);

// The same for the file at path, opened as PackageFile::Open does.
riviru::HResult ReadConfigBlock(const std::wstring& path, std::wstring& text);
