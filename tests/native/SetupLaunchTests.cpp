// How the setup is started without the shell: the program CreateProcessW
// runs by its full path, its command line and working folder, and when a
// refused start goes to the shell's elevation prompt.
#include <gtest/gtest.h>

#include <string>

#include "sfx/SetupLaunch.h"

namespace {

using sfx::PlanSetupLaunch;
using sfx::ShouldAskShellToElevate;

const std::wstring kSystem = L"C:\\Windows\\system32";
const std::wstring kDir = L"C:\\Users\\Ann Lee\\AppData\\Local\\Temp\\kvrabc12345\\";

struct LaunchCase {
    const char* name;
    std::wstring setupFile;
    std::wstring params;
    std::wstring applicationName;
    std::wstring commandLine;
    std::wstring workingFolder;
};

class SetupLaunchTest : public testing::TestWithParam<LaunchCase> {};

TEST_P(SetupLaunchTest, NamesTheProgramItsCommandLineAndFolder) {
    const LaunchCase& c = GetParam();
    const sfx::SetupLaunch launch = PlanSetupLaunch(c.setupFile, c.params, kSystem);
    EXPECT_EQ(launch.applicationName, c.applicationName);
    EXPECT_EQ(launch.commandLine, c.commandLine);
    EXPECT_EQ(launch.workingFolder, c.workingFolder);
    // The shell, when it is asked at all, gets the same program and the
    // command line after it.
    const std::wstring quoted = L"\"" + launch.applicationName + L"\"";
    EXPECT_EQ(launch.commandLine, launch.arguments.empty() ? quoted : quoted + L" " + launch.arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupLaunchTest,
    testing::Values(
        LaunchCase{"ProgramInAFolderWithBlanksIsQuoted", kDir + L"product\\setup.exe",
                   L"-m \"" + kDir + L"SetupValues.dat\" /q", kDir + L"product\\setup.exe",
                   L"\"" + kDir + L"product\\setup.exe\" -m \"" + kDir + L"SetupValues.dat\" /q",
                   kDir + L"product\\"},
        LaunchCase{"NoParametersNoTrailingBlank", L"C:\\T\\kvr1\\setup.exe", L"", L"C:\\T\\kvr1\\setup.exe",
                   L"\"C:\\T\\kvr1\\setup.exe\"", L"C:\\T\\kvr1\\"},
        LaunchCase{"MsiexecRunsFromTheSystemFolder", kSystem + L"\\msiexec.exe",
                   L"/i \"" + kDir + L"a b.msi\"", kSystem + L"\\msiexec.exe",
                   L"\"" + kSystem + L"\\msiexec.exe\" /i \"" + kDir + L"a b.msi\"", kSystem + L"\\"},
        LaunchCase{"AnyExtensionButABatchFileRunsAsAProgram", L"C:\\T\\kvr1\\Setup.Com", L"/a",
                   L"C:\\T\\kvr1\\Setup.Com", L"\"C:\\T\\kvr1\\Setup.Com\" /a", L"C:\\T\\kvr1\\"},
        LaunchCase{"BatchFileRunsInTheCommandProcessorInItsOwnFolder", kDir + L"hold.cmd", L"/q \"x y\"",
                   kSystem + L"\\cmd.exe",
                   L"\"" + kSystem + L"\\cmd.exe\" /d /s /c \"\"" + kDir + L"hold.cmd\" /q \"x y\"\"", kDir},
        LaunchCase{"BatExtensionInCapitalsWithoutParameters", L"C:\\T\\kvr1\\RUN.BAT", L"",
                   kSystem + L"\\cmd.exe",
                   L"\"" + kSystem + L"\\cmd.exe\" /d /s /c \"\"C:\\T\\kvr1\\RUN.BAT\"\"", L"C:\\T\\kvr1\\"},
        LaunchCase{"RelativeSetupKeepsTheInheritedFolder", L"setup.exe", L"/q", L"setup.exe",
                   L"\"setup.exe\" /q", L""}),
    [](const testing::TestParamInfo<LaunchCase>& param) { return std::string(param.param.name); });

TEST(SetupLaunchElevationTest, OnlyAnUnelevatedStubAsksTheShellAndOnlyForElevation) {
    const struct {
        std::uint32_t error;
        bool elevated;
        bool asks;
    } cases[] = {
        {740, false, true}, {740, true, false},  {5, false, false},  // access denied is no elevation request
        {2, false, false},  {193, false, false}, {0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShouldAskShellToElevate(c.error, c.elevated), c.asks) << c.error << " " << c.elevated;
    }
    // At /q and /qm nobody may be there to answer the prompt.
    EXPECT_FALSE(ShouldAskShellToElevate(740, false, false));
}

}  // namespace
