// Command-line front end of sfxpack: parses the subcommand and its options,
// runs it, and turns failures into one line on err and an exit code.
// Holds: CliEnvironment, ProcessEnvironment, UsageError, ParseBuildCommand, RunCli.
#pragma once
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BuildCommand.h"

namespace sfxpack {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // bad input or a failed write
inline constexpr int kExitUsage = 2;   // bad command line

// What a command takes from its process besides the arguments. The default
// is a process of its own: no standard input, no terminal, no environment,
// so that a caller (a test) sees the same result wherever it runs.
struct CliEnvironment {
    std::istream* in = nullptr;                  // standard input, for --config -; null: none
    bool errIsTerminal = false;                  // err shows a terminal: build draws its progress line there
    std::optional<std::string> sourceDateEpoch;  // the variable SOURCE_DATE_EPOCH, when set
};

// This process's: std::cin (switched to binary on Windows), whether stderr
// is a terminal, SOURCE_DATE_EPOCH.
CliEnvironment ProcessEnvironment();

// A wrong command line: what is wrong, and the command whose --help tells
// more (empty: the overview).
class UsageError : public std::runtime_error {
public:
    UsageError(std::string command, const std::string& problem);
    const std::string& Command() const noexcept { return command_; }

private:
    std::string command_;
};

// The options of "sfxpack build" (args after "build"), checked as far as the
// command line can be; progress is err when err is a terminal and --quiet is
// not given. Reads standard input for --config -. UsageError when the command
// line is wrong (also for a bad SOURCE_DATE_EPOCH).
BuildOptions ParseBuildCommand(const std::vector<std::string>& args, const CliEnvironment& environment,
                               std::ostream& err);

// args without the program name.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const CliEnvironment& environment = {});

}  // namespace sfxpack
