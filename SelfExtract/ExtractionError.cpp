/*
 * Turns the exception a failed extraction run is handling into an ExtractionError report. Describe
 * rethrows the active exception and sorts it by type: CSystemException codes are mapped through
 * sfx::ClassifyFailureCode, and each other type the engine throws becomes an EngineError.
 * DescribeExtractionException wraps Describe, so a throw while copying a text still ends in a
 * report and never leaves the call. Both must run inside a catch handler, because the rethrow
 * needs an active exception.
 */
#include "ExtractionError.h"

#include "engine/SevenZipEngine.h"  // first: it prepares <windows.h> for the engine's headers

#include <new>

#include "7zip/UI/Common/ExitCode.h"
#include "Common/MyException.h"
#include "Common/MyString.h"
#include "riviru/errors/ExceptionDetails.h"
#include "sfx/ExtractRules.h"

namespace {

// Converts a narrow text in the thread's ANSI code page in two calls: the first asks for the
// length, the second converts into a buffer of that size.
std::wstring FromThreadAnsi(const char* text) {
    if (text == nullptr || *text == '\0') return {};
    const int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
    // The length counts the terminating null, so 1 means an empty text and 0 means the conversion
    // failed.
    if (length <= 1) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide.data(), length);
    // Drops the terminating null the conversion wrote; for example "abc" gives a length of 4 and
    // keeps 3 characters.
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

// May throw while it copies a text (out of memory).
bool Describe(ExtractionError& error, const std::wstring& currentItem, std::uint64_t totalSize) {
    try {
        throw;
    } catch (const CSystemException& e) {
        const riviru::HResult code = e.ErrorCode;
        error.code = static_cast<std::uint32_t>(e.ErrorCode);
        switch (sfx::ClassifyFailureCode(code)) {
            case sfx::FailureClass::Cancelled:
                return false;
            case sfx::FailureClass::BadArchive:
                error.kind = ExtractionErrorKind::BadArchive;
                break;
            case sfx::FailureClass::WrongPassword:
                error.kind = ExtractionErrorKind::WrongPassword;
                break;
            case sfx::FailureClass::SystemError:
                error.kind = ExtractionErrorKind::SystemError;
                error.item = currentItem;
                // Only disk full records the unpacked size; other system errors leave requiredSize
                // at 0.
                if (code == riviru::kDiskFull) error.requiredSize = totalSize;
                break;
        }
    } catch (NExitCode::EEnum exitCode) {
        error.kind = ExtractionErrorKind::EngineError;
        error.code = static_cast<std::uint32_t>(exitCode);
    } catch (const UString& text) {
        error.kind = ExtractionErrorKind::EngineError;
        error.message = text.Ptr();
    } catch (const AString& text) {
        error.kind = ExtractionErrorKind::EngineError;
        error.message = FromThreadAnsi(text.Ptr());
    } catch (const char* text) {
        error.kind = ExtractionErrorKind::EngineError;
        error.message = FromThreadAnsi(text);
    } catch (int number) {
        error.kind = ExtractionErrorKind::EngineError;
        error.code = static_cast<std::uint32_t>(number);
    } catch (const std::bad_alloc&) {
        error.kind = ExtractionErrorKind::EngineError;
        error.message = L"Out of memory.";
    } catch (...) {
        // Not one of the engine's types: still one report with what is known.
        error.kind = ExtractionErrorKind::EngineError;
        error.message = riviru::ExceptionDetails(0);
    }
    return true;
}

}  // namespace

bool DescribeExtractionException(ExtractionError& error, const std::wstring& currentItem,
                                 std::uint64_t totalSize) noexcept {
    try {
        return Describe(error, currentItem, totalSize);
    } catch (...) {
        // Not even the report could be built: a plain one that needs no memory.
        error.kind = ExtractionErrorKind::EngineError;
        // Resets the fields a partly finished Describe may have filled, so the report holds only
        // this code.
        error.code = static_cast<std::uint32_t>(E_OUTOFMEMORY);
        error.message.clear();
        error.item.clear();
        error.requiredSize = 0;
        return true;
    }
}
