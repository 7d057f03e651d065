// File-system helpers of the Windows tests.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>

#include "riviru/win/UniqueResource.h"

namespace test {

using Bytes = std::string;

inline Bytes ReadAll(const std::wstring& path) {
    riviru::win::unique_file file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    Bytes bytes;
    if (!file) return bytes;
    char buffer[1 << 16];
    DWORD got = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got != 0)
        bytes.append(buffer, got);
    return bytes;
}

inline void WriteAll(const std::wstring& path, const Bytes& bytes) {
    riviru::win::unique_file file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(file);
    ASSERT_TRUE(::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
}

// Relative paths with backslashes.
struct Tree {
    std::map<std::wstring, Bytes> files;
    std::set<std::wstring> folders;
};

// root ends with a backslash; rel is empty or ends with one.
inline void ReadTree(const std::wstring& root, const std::wstring& rel, Tree& tree) {
    WIN32_FIND_DATAW found{};
    riviru::win::unique_find find(::FindFirstFileW((root + rel + L"*").c_str(), &found));
    if (!find) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree.folders.insert(rel + name);
            ReadTree(root, rel + name + L"\\", tree);
        } else {
            tree.files[rel + name] = ReadAll(root + rel + name);
        }
    } while (::FindNextFileW(find.get(), &found));
}

// Removes dir (ending with a backslash) with everything below it, read-only
// files included; the tests' own clean-up, independent of the code under test.
inline void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW found{};
    {
        riviru::win::unique_find find(::FindFirstFileW((dir + L"*").c_str(), &found));
        if (find) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring path = dir + name;
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(path + L"\\");
                else
                    ::DeleteFileW(path.c_str());
            } while (::FindNextFileW(find.get(), &found));
        }
    }
    ::RemoveDirectoryW(dir.c_str());
}

// A folder of a test's own below base (the temporary folder when base is
// empty), named prefix + process id + "-" + a counter, so that neither two test
// programs nor two instances share one. It is made at once or, for the tests
// that need a folder that does not exist yet, only by Create(); at the end it
// is removed with everything in it.
class TempFolder {
public:
    enum Creation { CreateNow, CreateLater };

    explicit TempFolder(const std::wstring& prefix, Creation creation = CreateNow, std::wstring base = {}) {
        static std::atomic<unsigned> counter{0};
        if (base.empty()) {
            wchar_t temp[MAX_PATH];
            ::GetTempPathW(MAX_PATH, temp);
            base = temp;
        }
        if (base.back() != L'\\') base += L'\\';
        path_ = base + prefix + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) +
                L"\\";
        if (creation == CreateNow) Create();
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { RemoveTree(path_); }

    const std::wstring& path() const noexcept { return path_; }  // with a trailing backslash
    // The path without its trailing backslash, as GetCurrentDirectoryW gives it.
    std::wstring bare() const { return path_.substr(0, path_.size() - 1); }
    void Create() const { ::CreateDirectoryW(path_.c_str(), nullptr); }

private:
    std::wstring path_;
};

}  // namespace test
