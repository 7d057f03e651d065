// Resource streams over the tests' own resources (TestStrings.rc): lookup
// with and without language, the exception mask, and the failures with the
// location description.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <system_error>

#include <boost/exception/get_error_info.hpp>

#include "riviru/errors/ErrorInfo.h"
#include "riviru/errors/ExceptionDetails.h"
#include "riviru/resources/win/ResourceUtils.h"

namespace {

using riviru::AppResourceError;
using riviru::CreateStreamFromResource;
using riviru::ResourceId;
using riviru::ResourceLocation;

// A resource type given by name; a failure's location description shows a named type as it is,
// e.g. "resType:KV_XML_STRING".
const ResourceId kStringType(L"KV_XML_STRING");
// A numeric id shows in the location description with a '#' before it, as "resType:#10" in
// MissingTypeAndName.
const ResourceId kRcData(10);      // RT_RCDATA
// Numeric id 101, the same one that StreamCoversTheModuleImage passes to FindResourceW through
// MAKEINTRESOURCEW(101).
const ResourceId kTestBytes(101);  // "0123456789"

// Reads to the end through istreambuf_iterator, so the bytes come through unformatted with no
// whitespace skipped, and the stream is left at end of file.
std::string ReadAll(std::istream& stream) {
    return std::string{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The full path of the test executable, which the location description begins with; the string
// takes the length the call returns, so no terminating null enters it.
std::wstring OwnFileName() {
    wchar_t buffer[520];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 520);
    return std::wstring(buffer, length);
}

// Returns the AppResourceError thrown for location. With the goodbit mask the stream itself throws
// nothing, so any exception comes from the lookup. If nothing is thrown, a non-fatal failure is
// recorded and an error with an empty error_code is returned, so the caller's checks still run.
AppResourceError Failure(const ResourceLocation& location) {
    try {
        CreateStreamFromResource(location, std::ios_base::goodbit);
    } catch (const AppResourceError& e) {
        return e;
    }
    ADD_FAILURE() << "no AppResourceError";
    return AppResourceError("none", std::error_code());
}

// A null module in ResourceLocation stands for the executable's own handle, which ProgramModule
// also returns; an explicit handle is kept as given.
TEST(ResourceLocation, NullModuleIsTheProgramsOwn) {
    const ResourceLocation location(nullptr, kStringType, ResourceId(1));
    EXPECT_EQ(location.module, GetModuleHandleW(nullptr));
    EXPECT_EQ(riviru::ProgramModule(), GetModuleHandleW(nullptr));
    const ResourceLocation explicitModule(GetModuleHandleW(L"kernel32.dll"), kStringType, ResourceId(1));
    EXPECT_EQ(explicitModule.module, GetModuleHandleW(L"kernel32.dll"));
}

// The stream yields exactly the resource's ten bytes, with nothing added after them.
TEST(CreateStreamFromResource, ReadsExactlyTheResourceBytes) {
    const auto stream =
        CreateStreamFromResource(ResourceLocation(nullptr, kRcData, kTestBytes), std::ios_base::goodbit);
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadAll(*stream), "0123456789");
}

// The stream reads straight from the locked resource in the module image: its input sequence
// starts at the pointer LockResource returns, and its length equals SizeofResource.
TEST(CreateStreamFromResource, StreamCoversTheModuleImage) {
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(10));
    ASSERT_NE(found, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    const auto stream =
        CreateStreamFromResource(ResourceLocation(nullptr, kRcData, kTestBytes), std::ios_base::goodbit);
    const auto sequence = (*stream)->input_sequence();
    EXPECT_EQ(sequence.first, bytes);
    EXPECT_EQ(sequence.second - sequence.first, static_cast<std::ptrdiff_t>(SizeofResource(nullptr, found)));
}

// With a language given, that language's resource is loaded. The LANG_GERMAN one starts with
// "<?xml", the one for 1041 has a three-byte prefix before "<?xml", and the one for id 9 holds the
// English text.
TEST(CreateStreamFromResource, FindsTheResourceOfTheGivenLanguage) {
    const std::string german = ReadAll(*CreateStreamFromResource(
        ResourceLocation(nullptr, kStringType, ResourceId(1), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)),
        std::ios_base::badbit));
    // rfind(x, 0) looks only at position 0, so comparing it with 0 is a prefix test.
    EXPECT_EQ(german.rfind("<?xml", 0), 0u);
    EXPECT_NE(german.find("<String Id=\"TestLanguage\">Deutsch</String>"), std::string::npos);

    const std::string japanese = ReadAll(*CreateStreamFromResource(
        ResourceLocation(nullptr, kStringType, ResourceId(1), 1041), std::ios_base::badbit));
    EXPECT_EQ(japanese.rfind("\xEF\xBB\xBF<?xml", 0), 0u);
    EXPECT_NE(japanese.find("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), std::string::npos);

    const std::string english = ReadAll(*CreateStreamFromResource(
        ResourceLocation(nullptr, kStringType, ResourceId(1), 9), std::ios_base::badbit));
    EXPECT_NE(english.find(">English<"), std::string::npos);
}

// Without a language, the system's lookup picks one of the three resources according to the
// machine's settings, so any of their texts is accepted.
TEST(CreateStreamFromResource, WithoutLanguageTheSystemChooses) {
    const std::string chosen = ReadAll(*CreateStreamFromResource(
        ResourceLocation(nullptr, kStringType, ResourceId(1)), std::ios_base::badbit));
    const bool known = chosen.find(">English<") != std::string::npos ||
                       chosen.find(">Deutsch<") != std::string::npos ||
                       chosen.find("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E") != std::string::npos;
    EXPECT_TRUE(known) << chosen;
}

// No resource of this type and id exists for 1049, so the load fails with
// ERROR_RESOURCE_LANG_NOT_FOUND. The path attached to the exception is the module's file name,
// followed by the type, id and lcid parts.
TEST(CreateStreamFromResource, MissingLanguageNamesTheLocation) {
    const ResourceLocation location(nullptr, kStringType, ResourceId(1), 1049);
    const AppResourceError error = Failure(location);
    EXPECT_EQ(error.code(), std::error_code(ERROR_RESOURCE_LANG_NOT_FOUND, std::system_category()));
    EXPECT_EQ(std::string(error.what()).rfind("Failed to load resource: ", 0), 0u) << error.what();
    // ASSERT, so that a missing path stops the test before the dereference below.
    ASSERT_NE(boost::get_error_info<riviru::tag_errinfo_path>(error), nullptr);
    EXPECT_EQ(boost::get_error_info<riviru::tag_errinfo_path>(error)->native(),
              OwnFileName() + L"\\resType:KV_XML_STRING\\resID:#1\\lcid:1049");
}

// ExceptionDetails is called inside the catch block and describes the exception in flight: a first
// line, the error text with its category and code, and then the quoted location after "Path:".
TEST(CreateStreamFromResource, MissingLanguageDetails) {
    try {
        CreateStreamFromResource(ResourceLocation(nullptr, kStringType, ResourceId(1), 1049),
                                 std::ios_base::badbit);
        FAIL() << "found a missing language";
    } catch (...) {
        const std::wstring details = riviru::ExceptionDetails();
        EXPECT_EQ(details.rfind(L"Failed to load resource.\n\nError details:\n", 0), 0u) << details;
        EXPECT_NE(details.find(L" (system:1815)\n\nPath:\n'" + OwnFileName() + L"\\resType:"),
                  std::wstring::npos)
            << details;
        // The details end with the quoted location, so the closing quote is part of the tail.
        const std::wstring tail = L"\\resType:KV_XML_STRING\\resID:#1\\lcid:1049'";
        // Guards the substr below against a start position past the end.
        ASSERT_GE(details.size(), tail.size());
        EXPECT_EQ(details.substr(details.size() - tail.size()), tail) << details;
    }
}

// A missing type and a missing name give different system codes. A location built without a
// language has no lcid part, while an explicit language 0 still shows as "lcid:0".
TEST(CreateStreamFromResource, MissingTypeAndName) {
    AppResourceError error = Failure(ResourceLocation(nullptr, ResourceId(L"NO_SUCH_TYPE"), ResourceId(1)));
    EXPECT_EQ(error.code().value(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(boost::get_error_info<riviru::tag_errinfo_path>(error)->native(),
              OwnFileName() + L"\\resType:NO_SUCH_TYPE\\resID:#1");

    error = Failure(ResourceLocation(nullptr, kStringType, ResourceId(99)));
    EXPECT_EQ(error.code().value(), ERROR_RESOURCE_NAME_NOT_FOUND);

    error = Failure(ResourceLocation(nullptr, kRcData, ResourceId(L"NO_SUCH_NAME"), 0));
    EXPECT_EQ(error.code().value(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(boost::get_error_info<riviru::tag_errinfo_path>(error)->native(),
              OwnFileName() + L"\\resType:#10\\resID:NO_SUCH_NAME\\lcid:0");
}

// AppResourceError can be caught as riviru::FileException, and its code is in the system category.
TEST(CreateStreamFromResource, IsAFileException) {
    try {
        CreateStreamFromResource(ResourceLocation(nullptr, kStringType, ResourceId(99)),
                                 std::ios_base::goodbit);
        FAIL() << "found a missing name";
    } catch (const riviru::FileException& e) {
        EXPECT_EQ(e.code().category(), std::system_category());
    }
}

TEST(CreateStreamFromResource, DataFileModule) {
    // The same executable mapped as a data file: resources are found, the
    // module has no file name, so the description starts with the type.
    const HMODULE data = LoadLibraryExW(OwnFileName().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Streaming GetLastError shows the loader's error if the mapping fails.
    ASSERT_NE(data, nullptr) << GetLastError();
    {
        const auto stream =
            CreateStreamFromResource(ResourceLocation(data, kRcData, kTestBytes), std::ios_base::goodbit);
        EXPECT_EQ(ReadAll(*stream), "0123456789");
        // Only the end of the path is compared, so the check holds whatever comes before
        // "resType:".
        const AppResourceError error = Failure(ResourceLocation(data, kStringType, ResourceId(1), 1049));
        const std::wstring path = boost::get_error_info<riviru::tag_errinfo_path>(error)->native();
        const std::wstring tail = L"resType:KV_XML_STRING\\resID:#1\\lcid:1049";
        ASSERT_GE(path.size(), tail.size());
        EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
    }
    // The stream reads from the module image, so it lives in the block above and is destroyed
    // before the mapping is freed.
    FreeLibrary(data);
}

// The mask becomes the stream's exception mask. Reading 16 bytes from ten sets eofbit and failbit:
// goodbit and badbit throw nothing then, while eofbit throws std::ios_base::failure.
TEST(CreateStreamFromResource, ExceptionMask) {
    const ResourceLocation location(nullptr, kRcData, kTestBytes);
    char buffer[16];

    const auto quiet = CreateStreamFromResource(location, std::ios_base::goodbit);
    EXPECT_EQ(quiet->exceptions(), std::ios_base::goodbit);
    quiet->read(buffer, sizeof buffer);
    EXPECT_EQ(quiet->gcount(), 10);
    EXPECT_TRUE(quiet->eof());

    // The loader's mask: reading past the end is not an error.
    const auto bad = CreateStreamFromResource(location, std::ios_base::badbit);
    EXPECT_EQ(bad->exceptions(), std::ios_base::badbit);
    EXPECT_NO_THROW(bad->read(buffer, sizeof buffer));
    EXPECT_TRUE(bad->eof());

    const auto eof = CreateStreamFromResource(location, std::ios_base::eofbit);
    EXPECT_THROW(eof->read(buffer, sizeof buffer), std::ios_base::failure);

    // Bits beyond the three state bits are ignored.
    const auto extra = CreateStreamFromResource(
        location, std::ios_base::badbit | static_cast<std::ios_base::iostate>(0x100));
    // The 0x100 bit is dropped and only badbit stays in the mask.
    EXPECT_EQ(extra->exceptions(), std::ios_base::badbit);
}

}  // namespace
