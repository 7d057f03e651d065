/*
 * Names extraction folders and places them: a random folder name, an executable's base name, and
 * the extract-only folder derived from /x and the current directory.
 */
#include "sfx/ExtractFolder.h"

#include <array>

#include "riviru/io/PathText.h"
#include "riviru/shell/CommandLineText.h"

namespace sfx {

std::wstring MakeRandomFolderName(const RandomBytes& random) {
    static constexpr wchar_t kAlphabet[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kCharacters = 8;
    // Taking byte % 36 only for bytes below this keeps the 36 characters equally likely; larger
    // bytes are skipped and more are drawn.
    constexpr unsigned kLimit = 252;  // the largest multiple of 36 a byte holds
    std::wstring name = L"kvr";
    std::array<std::uint8_t, 32> bytes{};
    while (name.size() < 3 + kCharacters) {
        // With no random source, or one that fails, the result is empty, never a shorter name.
        if (!random || !random(bytes.data(), bytes.size())) return {};
        for (std::uint8_t byte : bytes) {
            if (byte >= kLimit) continue;
            name.push_back(kAlphabet[byte % 36]);
            if (name.size() == 3 + kCharacters) break;
        }
    }
    return name;
}

bool IsAbsoluteFolderPath(std::wstring_view path) noexcept {
    return !riviru::IsRelativePath(path);
}

std::wstring ExecutableBaseName(std::wstring_view executablePath) {
    const std::size_t slash = executablePath.find_last_of(L'\\');
    const std::wstring_view fileName =
        slash == std::wstring_view::npos ? executablePath : executablePath.substr(slash + 1);
    const std::size_t dot = fileName.find_last_of(L'.');
    // Only the last dot counts, and a name without one gives an empty string: "C:\dl\pkg.tar.exe"
    // gives "pkg.tar", "C:\dl\setup" gives "".
    return dot == std::wstring_view::npos ? std::wstring() : std::wstring(fileName.substr(0, dot));
}

std::wstring ExtractOnlyFolder(std::wstring_view extractDir, std::wstring_view currentDirectory,
                               std::wstring_view executablePath) {
    // With no /x folder, the folder is named after the executable inside the current directory; a
    // relative /x folder is also taken from there.
    if (extractDir.empty()) return riviru::JoinPath(currentDirectory, ExecutableBaseName(executablePath));
    if (IsAbsoluteFolderPath(extractDir)) return std::wstring(extractDir);
    return riviru::JoinPath(currentDirectory, extractDir);
}

}  // namespace sfx
