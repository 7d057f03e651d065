#include "SetupLogPlatform.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "riviru/text/Utf.h"

namespace kvmsi::platform {

namespace {

// Usable before static construction and after static destruction, as the
// Windows lock is: std::mutex is constant-initialised and, in libstdc++ over
// POSIX threads, has nothing to do when destroyed.
std::mutex logLock;

std::FILE* Stream(LogFileHandle file) noexcept {
    return static_cast<std::FILE*>(file);
}

}  // namespace

void LockLog() {
    logLock.lock();
}

void UnlockLog() {
    logLock.unlock();
}

LogFileHandle OpenLogFileForAppending(const std::wstring& path, std::wstring& refusal) {
    refusal.clear();
    if (path.empty()) {
        refusal = L"it is no absolute path of a file";
        return nullptr;
    }
    return std::fopen(riviru::EncodeUtf8(path).c_str(), "ab");
}

bool WriteLogFile(LogFileHandle file, const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), Stream(file)) == bytes.size() &&
           std::fflush(Stream(file)) == 0;
}

void CloseLogFile(LogFileHandle file) noexcept {
    if (file != nullptr) std::fclose(Stream(file));
}

std::string StandardOutputText(std::wstring_view text) {
    return riviru::EncodeUtf8(text);
}

bool ToLocalTime(std::time_t seconds, std::tm& local) noexcept {
    return ::localtime_r(&seconds, &local) != nullptr;
}

std::uint32_t CurrentThreadId() noexcept {
    return static_cast<std::uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

}  // namespace kvmsi::platform
