/*
 * Turns an argument list into one of five commands and runs it. RunCli handles a leading --help or
 * --version itself, looks the first argument up in kCommands, and answers any later --help with
 * that command's usage text. Otherwise it hands the remaining arguments to the command's run
 * function. Each command parses its own arguments with ParseOptions against a table of KnownOption
 * entries, which sorts them into single values, repeated values, flags and positionals. For build,
 * ParseBuildRequest checks every value and every combination of options before anything is read
 * from standard input. RunCli catches each UsageError and prints it as one line with a hint to the
 * relevant help, exit code 2; any other std::exception gives exit code 1.
 */
#include "SfxPackCli.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <utility>

#include "InspectCommand.h"
#include "PackError.h"
#include "VerifyCommand.h"
#include "pe/StubIdentity.h"
#include "riviru/text/AsciiCase.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#ifndef SFX_VERSION_TEXT
#error "SFX_VERSION_TEXT (the project version) comes from sfxpack/CMakeLists.txt"
#endif

namespace sfxpack {

namespace {

// Printed by RunHelp when it gets no command name, which covers sfxpack --help, sfxpack -h and a
// bare sfxpack help; the exit codes it lists are kExitOk, kExitFailed and kExitUsage.
const char kOverview[] =
    "usage: sfxpack build --stub STUB --config CONFIG --from-dir DIR -o PACKAGE\n"
    "                     [OPTIONS]\n"
    "       sfxpack build --stub STUB --config CONFIG --archive ARCHIVE.7z -o PACKAGE\n"
    "                     [OPTIONS]\n"
    "       sfxpack inspect PACKAGE\n"
    "       sfxpack verify PACKAGE [--strict]\n"
    "       sfxpack --version\n"
    "       sfxpack COMMAND --help\n"
    "\n"
    "  build    packs DIR into a 7z archive (or takes ARCHIVE.7z), checks what the\n"
    "           stub will do with the package, and writes PACKAGE: the stub, the\n"
    "           enciphered configuration and the archive\n"
    "  inspect  shows where the pieces of PACKAGE lie and what they hold\n"
    "  verify   checks PACKAGE as the stub will: exit code 0 when the stub would\n"
    "           accept it\n"
    "\n"
    "sfxpack COMMAND --help describes the options of COMMAND. Exit codes: 0\n"
    "success, 1 failed (bad input, refused package, failed write), 2 wrong\n"
    "command line.\n";

// Printed for build --help or help build; the ranges it names (level 0-9, block size 1m to 1g,
// threads 1 to 256) are the ones ParseLevel, ParseBlockSize and ParseThreads enforce.
const char kBuildUsage[] =
    "usage: sfxpack build --stub STUB --config CONFIG --from-dir DIR -o PACKAGE\n"
    "                     [--method METHOD] [--level 0-9] [--block-size SIZE]\n"
    "                     [--solid-block SIZE] [--threads N] [OPTIONS]\n"
    "       sfxpack build --stub STUB --config CONFIG --archive ARCHIVE.7z -o PACKAGE\n"
    "                     [OPTIONS]\n"
    "\n"
    "Writes PACKAGE: the stub, the configuration (enciphered), the 7z archive\n"
    "and, with --data, a data trailer. The stub's resource _KVR_VERIFY receives\n"
    "the size of PACKAGE, which the stub checks before it extracts anything.\n"
    "First the package's contents are checked against what the stub will do\n"
    "with them (configuration keys, the setup program in the archive, methods\n"
    "the stub decodes): an error stops the build, a warning is printed.\n"
    "\n"
    "  --stub STUB          the unsigned stub (sfxstub.exe)\n"
    "  --config CONFIG      the configuration file (UTF-8); - reads it from\n"
    "                       standard input\n"
    "  --from-dir DIR       packs what DIR holds into the archive\n"
    "  --archive FILE.7z    takes an archive packed elsewhere (7zz a) instead\n"
    "  -o, --output PACKAGE the package to write; not one of the inputs\n"
    "\n"
    "Packing, only with --from-dir:\n"
    "  --method METHOD      lzma2 (default), lzma, ppmd or copy\n"
    "  --level 0-9          compression level, as 7-Zip's -mx (default 5)\n"
    "  --block-size SIZE    lzma2 only: an independent block every SIZE bytes\n"
    "                       (1m to 1g, default 64m), so that the stub decodes on\n"
    "                       every core; solid or 0: one block per stream\n"
    "  --solid-block SIZE   largest solid block (default: 7-Zip's for the\n"
    "                       level); off or 0: every file in a block of its own\n"
    "  --threads N          compression threads, 1 to 256 (default: every core)\n"
    "  SIZE is a number of bytes, or of KiB, MiB, GiB with k, m, g: 32m, 1g.\n"
    "\n"
    "The product's identity (each rebuilds the stub's resources; without them\n"
    "the stub is taken as it is):\n"
    "  --icon FILE.ico      replaces the stub's icon (group 128) with the images\n"
    "                       of FILE.ico, PNG-compressed ones included\n"
    "  --version-info KEY=VALUE\n"
    "                       sets a string of the version resource: FileVersion,\n"
    "                       ProductVersion, ProductName, CompanyName,\n"
    "                       FileDescription, LegalCopyright, OriginalFilename,\n"
    "                       InternalName or Comments. A FileVersion or\n"
    "                       ProductVersion of up to four numbers (0-65535) joined\n"
    "                       by dots sets the fixed version numbers too; other\n"
    "                       text is set as the string only. Repeatable.\n"
    "  --execution-level LEVEL\n"
    "                       the level the manifest requests: asInvoker,\n"
    "                       highestAvailable or requireAdministrator (default:\n"
    "                       the stub's own, requireAdministrator)\n"
    "\n"
    "OPTIONS:\n"
    "  --stamp NAME=VALUE   writes VALUE (UTF-8) into the stub's RCDATA resource\n"
    "                       NAME, filled up with zero bytes; NAME begins with KVR\n"
    "                       or KV_ (case-sensitive) and VALUE may fill the\n"
    "                       resource, not more. The stub passes these values to\n"
    "                       the setup. Repeatable.\n"
    "  --data KEY=VALUE     adds an item to the data trailer at the end of PACKAGE\n"
    "                       (at most 65536 bytes). The stub reads the trailer only\n"
    "                       when it carries no KVR or KV_ resource at all; the\n"
    "                       standard stub carries KVRID, KVRID2 and\n"
    "                       KV_ZORBIX_PHASH and ignores it. Repeatable.\n"
    "  --reproducible       the same inputs give the same bytes: the\n"
    "                       configuration's IV is derived from the inputs and the\n"
    "                       archive's entries are sorted\n"
    "  --strict             the checks' warnings are errors too\n"
    "  --force              writes PACKAGE even when the checks find errors,\n"
    "                       printed as warnings (for packages always run in a\n"
    "                       way the checks cannot see, such as with /x)\n"
    "  --quiet              no progress line and no summary line (the progress\n"
    "                       line is drawn only when standard error is a terminal)\n"
    "\n"
    "Environment:\n"
    "  SOURCE_DATE_EPOCH    seconds since 1970, in decimal digits: implies\n"
    "                       --reproducible, and packed files' times later than\n"
    "                       it are stored as it\n";

// inspect takes exactly one positional argument and no options, since RunInspect passes
// ParseOptions an empty option table.
const char kInspectUsage[] =
    "usage: sfxpack inspect PACKAGE\n"
    "\n"
    "Shows where the pieces of PACKAGE lie, the values stamped into its stub,\n"
    "its data trailer, its certificate table and the result of the stub's size\n"
    "check, the stub's icon sizes, version strings and numbers and requested\n"
    "execution level, and prints its configuration.\n";

// --strict is the only entry in the option table RunVerify hands to ParseOptions, so any other
// option is refused.
const char kVerifyUsage[] =
    "usage: sfxpack verify PACKAGE [--strict]\n"
    "\n"
    "Checks PACKAGE as the stub will: the size check (a signed PACKAGE must end\n"
    "with its certificate table, an unsigned one must have the size stamped into\n"
    "_KVR_VERIFY; signing after build keeps it valid) and the checks of build on\n"
    "its configuration and archive. Exit code 0 when the stub would accept\n"
    "PACKAGE, 1 when not.\n"
    "\n"
    "  --strict   the checks' warnings are errors too\n";

// Reached both as sfxpack version and as sfxpack --version; RunVersion refuses any further
// argument.
const char kVersionUsage[] =
    "usage: sfxpack --version\n"
    "\n"
    "Prints sfxpack's version.\n";

// help with more than one argument is a UsageError in RunHelp.
const char kHelpUsage[] =
    "usage: sfxpack help [COMMAND]\n"
    "\n"
    "Prints the overview, or the usage of COMMAND (as sfxpack COMMAND --help).\n";

using Args = std::vector<std::string>;

// Recognized as the first argument and anywhere after a command name; RunCli checks both places.
bool IsHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

// Empty text fails, so ParseUnsigned never reads an empty value as zero.
bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Decimal digits only; nullopt when there are none, others, or too many.
std::optional<std::uint64_t> ParseUnsigned(const std::string& text) {
    if (!AllDigits(text)) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The overflow test runs before multiplying. With max = 18446744073709551615, a value of
        // 1844674407370955161 may take a last digit of at most 5. So '18446744073709551615'
        // parses, and '18446744073709551616' is refused at its last digit.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Value takes one value and refuses a second; Repeated collects every value in order; Flag takes
// no value and may appear only once.
enum class OptionKind { Value, Repeated, Flag };

// One entry of a command's option table; two entries with different names and the same canonical
// name form an alias, such as -o for --output.
struct KnownOption {
    const char* name;       // as written on the command line
    const char* canonical;  // how the parsed result and messages name it
    OptionKind kind;
};

// The result of ParseOptions, keyed by canonical name. single holds Value options, repeated holds
// Repeated ones in command-line order, flags holds each Flag once, and positional holds the
// remaining arguments exactly as written.
struct ParsedOptions {
    std::map<std::string, std::string> single;
    std::map<std::string, std::vector<std::string>> repeated;
    std::vector<std::string> flags;
    std::vector<std::string> positional;

    // True for a given Value option or Flag; Repeated options are not seen here, so callers look
    // those up in repeated directly.
    bool Has(const std::string& name) const {
        if (single.count(name) != 0) return true;
        for (const auto& flag : flags) {
            if (flag == name) return true;
        }
        return false;
    }
    // Covers only Value options; a flag or a repeated option gives nullopt.
    std::optional<std::string> Find(const std::string& name) const {
        const auto it = single.find(name);
        if (it == single.end()) return std::nullopt;
        return it->second;
    }
};

// "--name value" and "--name=value"; aliases map to the canonical name. An
// argument that does not begin with "-" counts as positional when the
// command takes such arguments.
ParsedOptions ParseOptions(const std::string& command, const Args& args,
                           const std::vector<KnownOption>& knownOptions, bool takesPositional) {
    ParsedOptions parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Only an argument beginning with '--' is split, at its first '=': '--stamp=KVRID=abc'
        // gives the name '--stamp' and the value 'KVRID=abc'. '-o=x' stays whole and is then an
        // unexpected argument.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        const KnownOption* known = nullptr;
        // Matching is exact and case-sensitive; there is no prefix abbreviation of option names.
        for (const auto& candidate : knownOptions) {
            if (name == candidate.name) known = &candidate;
        }
        if (known == nullptr) {
            // An unknown argument that begins with '-' is always an error, so a positional file
            // name cannot start with '-'. Any non-option argument is also an error when the
            // command takes no positionals, as with build.
            if (takesPositional && !name.empty() && name[0] != '-') {
                parsed.positional.push_back(args[i]);
                continue;
            }
            throw UsageError(command, "unexpected argument '" + args[i] + "'");
        }
        const std::string canonical = known->canonical;
        if (known->kind == OptionKind::Flag) {
            if (hasValue) throw UsageError(command, canonical + " takes no value");
            // Has checks flags under the canonical name, so a repeated flag fails here.
            if (parsed.Has(canonical)) throw UsageError(command, canonical + " given twice");
            parsed.flags.push_back(canonical);
            continue;
        }
        if (!hasValue) {
            // The next argument is taken as the value whatever it looks like: '--level --quiet'
            // sets level to '--quiet', which ParseLevel then refuses.
            if (i + 1 >= args.size()) throw UsageError(command, canonical + " needs a value");
            value = args[++i];
        }
        // An empty value fails in both forms, '--method=' and '--method ""'.
        if (value.empty()) throw UsageError(command, canonical + " needs a value");
        if (known->kind == OptionKind::Repeated) {
            parsed.repeated[canonical].push_back(value);
        } else if (!parsed.single.emplace(canonical, value).second) {
            throw UsageError(command, canonical + " given twice");
        }
    }
    return parsed;
}

// The error names the option by its canonical name, as in 'missing --output' for a missing -o.
std::string Required(const ParsedOptions& parsed, const std::string& command, const std::string& name) {
    const auto value = parsed.Find(name);
    if (!value) throw UsageError(command, "missing " + name);
    return *value;
}

// Arguments are UTF-8 (Main converts them on Windows).
std::filesystem::path PathArgument(const std::string& text) {
    // u8path reads the bytes as UTF-8 whatever the platform's narrow encoding is.
    return std::filesystem::u8path(text);
}

// Splits each value of a repeated option at its first '=': 'KVRID=a=b' gives ('KVRID', 'a=b') and
// 'x=' gives an empty value. '=x', or a text with no '=', is a usage error. Items come back in
// command-line order, and errors are attributed to build.
std::vector<NamedValue> NamedValues(const ParsedOptions& parsed, const std::string& name, const char* form) {
    std::vector<NamedValue> values;
    const auto it = parsed.repeated.find(name);
    if (it == parsed.repeated.end()) return values;
    for (const std::string& item : it->second) {
        const auto eq = item.find('=');
        if (eq == std::string::npos || eq == 0) {
            throw UsageError("build", name + " expects " + form + ", not '" + item + "'");
        }
        values.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return values;
}

// Refuses a NAME given twice to a repeated NAME=VALUE option: the second
// value would silently replace the first, or fail later against the output.
void RefuseRepeatedNames(const std::vector<NamedValue>& values, const std::string& option) {
    // Pairwise comparison of every item with the ones before it; names compare exactly, so KVRID
    // and kvrid count as different names.
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (values[i].first == values[j].first)
                throw UsageError("build", option + " " + values[i].first + ": given twice");
        }
    }
}

// A byte count as 7-Zip writes them: digits, then b, k, m or g (any case)
// for bytes, KiB, MiB, GiB.
std::optional<std::uint64_t> ParseSize(const std::string& text) {
    static const std::string kUnits = "bkmg";  // shifts 0, 10, 20, 30
    std::string digits = text;
    unsigned shift = 0;
    if (!digits.empty()) {
        // Only the last character may be a unit, in either case. '32M' gives 32 << 20 = 33554432
        // and '5' gives 5 bytes. 'm' alone leaves no digits, and ParseUnsigned refuses it.
        const auto unit = kUnits.find(riviru::AsciiToLower(digits.back()));
        if (unit != std::string::npos) {
            shift = static_cast<unsigned>(unit) * 10;
            digits.pop_back();
        }
    }
    const auto value = ParseUnsigned(digits);
    // Refuses a value whose shift would lose high bits: with g (shift 30), anything above 2^34 - 1
    // is refused.
    if (!value || *value > (std::numeric_limits<std::uint64_t>::max() >> shift)) return std::nullopt;
    return *value << shift;
}

PackMethod ParseMethod(const std::string& text) {
    // Case-insensitive: 'LZMA2' and 'Lzma2' both select PackMethod::Lzma2.
    const std::string name = riviru::AsciiLower(text);
    if (name == "lzma2") return PackMethod::Lzma2;
    if (name == "lzma") return PackMethod::Lzma;
    if (name == "ppmd") return PackMethod::Ppmd;
    if (name == "copy") return PackMethod::Copy;
    throw UsageError(
        "build", "--method expects lzma2, lzma, ppmd or copy (what the stub decodes), not '" + text + "'");
}

int ParseLevel(const std::string& text) {
    // Exactly one digit, so '05' and '10' are refused along with any non-digit.
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') {
        throw UsageError("build", "--level expects a number from 0 to 9, not '" + text + "'");
    }
    return text[0] - '0';
}

// The bounds of --block-size: 1 MiB and 1 GiB.
constexpr std::uint64_t kSmallestBlock = 1ull << 20;
constexpr std::uint64_t kLargestBlock = 1ull << 30;

std::uint64_t ParseBlockSize(const std::string& text) {
    // 'solid' and a size of 0 both give 0, one block per stream. Any other size must lie from
    // kSmallestBlock to kLargestBlock, so '512k' and '2g' are refused while '1m' and '1g' pass.
    if (riviru::AsciiLower(text) == "solid") return 0;
    const auto size = ParseSize(text);
    if (!size || (*size != 0 && (*size < kSmallestBlock || *size > kLargestBlock))) {
        throw UsageError("build",
                         "--block-size expects a size from 1m to 1g (32m, 64m, ...), or solid or 0 for "
                         "one block per stream, not '" +
                             text + "'");
    }
    return *size;
}

std::uint64_t ParseSolidBlock(const std::string& text) {
    // Unlike --block-size, any size that parses is accepted here; 0 means the same as 'off'.
    if (riviru::AsciiLower(text) == "off") return 0;
    const auto size = ParseSize(text);
    if (!size) {
        throw UsageError("build",
                         "--solid-block expects a size (64m, 1g, ...), or off or 0 for every file in a "
                         "block of its own, not '" +
                             text + "'");
    }
    return *size;
}

unsigned ParseThreads(const std::string& text) {
    // The range 1 to 256 is checked on the 64-bit value before it is narrowed to unsigned.
    const auto count = ParseUnsigned(text);
    if (!count || *count < 1 || *count > 256) {
        throw UsageError("build", "--threads expects a number from 1 to 256, not '" + text + "'");
    }
    return static_cast<unsigned>(*count);
}

// SOURCE_DATE_EPOCH as reproducible builds define it: decimal digits, seconds
// since 1970-01-01 00:00 UTC.
std::int64_t ParseSourceDateEpoch(const std::string& text) {
    // Values above the largest int64_t are refused, so the cast to a signed count cannot wrap.
    const auto seconds = ParseUnsigned(text);
    if (!seconds || *seconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw UsageError("build", "the environment variable SOURCE_DATE_EPOCH is '" + text +
                                      "', not a number of seconds since 1970: set it to decimal digits "
                                      "(as date +%s prints them) or unset it");
    }
    return static_cast<std::int64_t>(*seconds);
}

std::vector<std::uint8_t> ReadStandardInput(const CliEnvironment& environment) {
    // A default CliEnvironment has no input, so a caller that builds its own environment gets a
    // usage error instead of a read from the process's console.
    if (environment.in == nullptr) {
        throw UsageError("build", "--config - reads standard input, and there is none here; name a file");
    }
    std::istream& in = *environment.in;
    std::vector<std::uint8_t> bytes;
    // istreambuf_iterator skips no whitespace, so the bytes come through unchanged up to the end
    // of the stream.
    for (auto it = std::istreambuf_iterator<char>(in); it != std::istreambuf_iterator<char>(); ++it) {
        bytes.push_back(static_cast<std::uint8_t>(*it));
    }
    // Only bad() counts as failure; reaching the end of the stream is the expected stop.
    if (in.bad()) {
        throw PackError("-", "the configuration could not be read from standard input; give it as a file");
    }
    return bytes;
}

// The option table of build: each Value option may appear once, --stamp, --data and --version-info
// repeat, and -o is an alias of --output.
const std::vector<KnownOption> kBuildOptions = {
    {"--stub", "--stub", OptionKind::Value},
    {"--config", "--config", OptionKind::Value},
    {"--archive", "--archive", OptionKind::Value},
    {"--from-dir", "--from-dir", OptionKind::Value},
    {"-o", "--output", OptionKind::Value},
    {"--output", "--output", OptionKind::Value},
    {"--method", "--method", OptionKind::Value},
    {"--level", "--level", OptionKind::Value},
    {"--block-size", "--block-size", OptionKind::Value},
    {"--solid-block", "--solid-block", OptionKind::Value},
    {"--threads", "--threads", OptionKind::Value},
    {"--stamp", "--stamp", OptionKind::Repeated},
    {"--data", "--data", OptionKind::Repeated},
    {"--icon", "--icon", OptionKind::Value},
    {"--version-info", "--version-info", OptionKind::Repeated},
    {"--execution-level", "--execution-level", OptionKind::Value},
    {"--reproducible", "--reproducible", OptionKind::Flag},
    {"--strict", "--strict", OptionKind::Flag},
    {"--force", "--force", OptionKind::Flag},
    {"--quiet", "--quiet", OptionKind::Flag},
};

// The options that shape the archive sfxpack packs itself.
const char* const kPackOptionNames[] = {"--method", "--level", "--block-size", "--solid-block", "--threads"};

// Fields that are not given keep PackOptions' own defaults. --method is read first, so
// --block-size is refused unless the method, given or default, is lzma2.
PackOptions ParsePackOptions(const ParsedOptions& parsed) {
    PackOptions pack;
    if (const auto method = parsed.Find("--method")) pack.method = ParseMethod(*method);
    if (const auto level = parsed.Find("--level")) pack.level = ParseLevel(*level);
    if (const auto blockSize = parsed.Find("--block-size")) {
        if (pack.method != PackMethod::Lzma2) {
            throw UsageError("build", "--block-size works only with --method lzma2");
        }
        pack.blockSize = ParseBlockSize(*blockSize);
    }
    if (const auto solid = parsed.Find("--solid-block")) pack.solidBlockSize = ParseSolidBlock(*solid);
    if (const auto threads = parsed.Find("--threads")) pack.threads = ParseThreads(*threads);
    return pack;
}

// quiet only suppresses the summary and progress output, so it stays outside the BuildOptions
// handed to BuildPackage.
struct BuildRequest {
    BuildOptions options;
    bool quiet = false;  // no progress line, no summary line
};

BuildRequest ParseBuildRequest(const Args& args, const CliEnvironment& environment, std::ostream& err) {
    // build takes no positional arguments, so a stray file name is an unexpected argument.
    const auto parsed = ParseOptions("build", args, kBuildOptions, false);
    BuildRequest request;
    BuildOptions& options = request.options;
    options.stub = PathArgument(Required(parsed, "build", "--stub"));
    options.output = PathArgument(Required(parsed, "build", "--output"));

    const auto archive = parsed.Find("--archive");
    const auto fromDir = parsed.Find("--from-dir");
    // Exactly one source must be given: equal presence means both or neither, and the message says
    // which.
    if (archive.has_value() == fromDir.has_value()) {
        throw UsageError("build", archive ? "give either --archive or --from-dir, not both"
                                          : "missing --from-dir DIR or --archive FILE.7z (give one of them)");
    }
    if (archive) {
        options.archive = PathArgument(*archive);
        // Packing options given together with --archive are refused rather than ignored.
        for (const char* name : kPackOptionNames) {
            if (parsed.Has(name))
                throw UsageError("build", std::string(name) +
                                              " works only with --from-dir: an --archive is taken "
                                              "as it is");
        }
    } else {
        options.fromDir = PathArgument(*fromDir);
        options.pack = ParsePackOptions(parsed);
    }

    options.stamps = NamedValues(parsed, "--stamp", "NAME=VALUE");
    RefuseRepeatedNames(options.stamps, "--stamp");
    options.data = NamedValues(parsed, "--data", "KEY=VALUE");
    RefuseRepeatedNames(options.data, "--data");
    if (const auto icon = parsed.Find("--icon")) options.identity.icon = PathArgument(*icon);
    options.identity.versionInfo = NamedValues(parsed, "--version-info", "KEY=VALUE");
    if (const auto level = parsed.Find("--execution-level")) options.identity.executionLevel = *level;
    // Checking the identity options here makes a bad --version-info or --execution-level a usage
    // error (exit code 2) instead of a failure during the build.
    if (const std::optional<std::string> problem = StubIdentity::OptionsProblem(options.identity))
        throw UsageError("build", *problem);
    options.reproducible = parsed.Has("--reproducible");
    options.strict = parsed.Has("--strict");
    options.force = parsed.Has("--force");
    // SOURCE_DATE_EPOCH also turns on reproducible output for an --archive build; timeLimit is set
    // on the pack options in both cases.
    if (environment.sourceDateEpoch) {
        options.pack.timeLimit = ParseSourceDateEpoch(*environment.sourceDateEpoch);
        options.reproducible = true;
    }
    request.quiet = parsed.Has("--quiet");
    // A progress line redrawn in place is only for a person watching.
    if (environment.errIsTerminal && !request.quiet) options.progress = &err;

    // Standard input last: nothing is read for a command line that is wrong.
    const std::string config = Required(parsed, "build", "--config");
    // For '-' the path is the literal '-', and the configuration bytes are in configText.
    options.config = PathArgument(config);
    if (config == "-") options.configText = ReadStandardInput(environment);
    return request;
}

// RunBuild itself always returns kExitOk. Any failure leaves as an exception, which RunCli turns
// into an exit code. Warnings reach err even with --quiet; only the summary line is dropped.
int RunBuild(const Args& args, std::ostream& out, std::ostream& err, const CliEnvironment& environment) {
    const BuildRequest request = ParseBuildRequest(args, environment, err);
    const BuildOptions& options = request.options;
    const BuildResult result = BuildPackage(options);
    for (const std::string& warning : result.warnings) err << "sfxpack: warning: " << warning << '\n';
    if (request.quiet) return kExitOk;
    const PackageLayout& layout = result.layout;
    // Example summary: 'pkg.exe: 5000 bytes (stub 3000, configuration block 200, archive 1800)'.
    // The trailer size, and then the padding size, are added only when there is a trailer.
    out << options.output.u8string() << ": " << layout.fileSize << " bytes (stub " << layout.stubSize
        << ", configuration block " << layout.blockSize << ", archive " << layout.archiveSize;
    if (layout.trailerSize > 0) {
        out << ", data trailer " << layout.trailerSize;
        if (layout.paddingSize > 0) out << " after " << layout.paddingSize << " bytes of padding";
    }
    out << ")\n";
    return kExitOk;
}

// Refuses both zero and more than one positional argument.
std::filesystem::path OnePackage(const std::string& command, const ParsedOptions& parsed) {
    if (parsed.positional.size() != 1) throw UsageError(command, "expects one package file");
    return PathArgument(parsed.positional[0]);
}

int RunInspect(const Args& args, std::ostream& out, std::ostream&, const CliEnvironment&) {
    // With an empty option table, every argument that begins with '-' is refused; the single
    // positional argument names the package.
    InspectPackage(OnePackage("inspect", ParseOptions("inspect", args, {}, true)), out);
    return kExitOk;
}

int RunVerify(const Args& args, std::ostream& out, std::ostream& err, const CliEnvironment&) {
    const auto parsed = ParseOptions("verify", args, {{"--strict", "--strict", OptionKind::Flag}}, true);
    // The exit code is whatever VerifyPackage returns.
    return VerifyPackage(OnePackage("verify", parsed), parsed.Has("--strict"), out, err);
}

int RunVersion(const Args& args, std::ostream& out, std::ostream&, const CliEnvironment&) {
    if (!args.empty()) throw UsageError("version", "unexpected argument '" + args[0] + "'");
    // SFX_VERSION_TEXT must expand to a string literal, since it is joined with the neighbouring
    // literals at compile time.
    out << "sfxpack " SFX_VERSION_TEXT "\n";
    return kExitOk;
}

// Declared ahead because kCommands refers to it, and its body uses FindCommand, which is defined
// after the table.
int RunHelp(const Args& args, std::ostream& out, std::ostream& err, const CliEnvironment& environment);

using CommandRun = int (*)(const Args&, std::ostream&, std::ostream&, const CliEnvironment&);

// One row of kCommands: the function that runs the command and the usage text printed for its
// --help.
struct Command {
    CommandRun run;
    const char* usage;
};

// Lookup is exact and case-sensitive, so 'Build' is an unknown command.
const std::map<std::string, Command> kCommands = {
    {"build", {RunBuild, kBuildUsage}},    {"inspect", {RunInspect, kInspectUsage}},
    {"verify", {RunVerify, kVerifyUsage}}, {"version", {RunVersion, kVersionUsage}},
    {"help", {RunHelp, kHelpUsage}},
};

// An unknown name is a UsageError with an empty command, so the hint printed by RunCli points at
// sfxpack --help.
const Command& FindCommand(const std::string& name) {
    const auto command = kCommands.find(name);
    if (command == kCommands.end()) throw UsageError("", "unknown command '" + name + "'");
    return command->second;
}

int RunHelp(const Args& args, std::ostream& out, std::ostream&, const CliEnvironment&) {
    if (args.empty()) {
        out << kOverview;
        return kExitOk;
    }
    if (args.size() > 1) throw UsageError("help", "expects at most one command");
    // 'help help' prints kHelpUsage; an unknown command name fails through FindCommand.
    out << FindCommand(args[0]).usage;
    return kExitOk;
}

}  // namespace

// With an empty command, the message is the problem alone; otherwise it is prefixed, as in 'build:
// missing --stub'.
UsageError::UsageError(std::string command, const std::string& problem)
    : std::runtime_error(command.empty() ? problem : command + ": " + problem),
      command_(std::move(command)) {}

CliEnvironment ProcessEnvironment() {
    CliEnvironment environment;
    // Unlike a default CliEnvironment, this one has standard input available.
    environment.in = &std::cin;
#ifdef _WIN32
    // The configuration's bytes as they are: no CR LF translation, no end at
    // a Ctrl-Z.
    _setmode(_fileno(stdin), _O_BINARY);
    environment.errIsTerminal = _isatty(_fileno(stderr)) != 0;
#else
    // Descriptor 2 is standard error.
    environment.errIsTerminal = ::isatty(2) == 1;
#endif
    // Only presence is recorded here; the text is checked later by ParseSourceDateEpoch, and only
    // for build.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) environment.sourceDateEpoch = epoch;
    return environment;
}

// Runs build's parsing without building. The quiet flag itself is dropped, and only its effect on
// options.progress remains.
BuildOptions ParseBuildCommand(const Args& args, const CliEnvironment& environment, std::ostream& err) {
    return ParseBuildRequest(args, environment, err).options;
}

int RunCli(const Args& args, std::ostream& out, std::ostream& err, const CliEnvironment& environment) {
    try {
        if (args.empty()) throw UsageError("", "no command given");
        // --help and --version are special only as the first argument; after a command name,
        // --help prints that command's usage instead.
        if (IsHelp(args[0])) return RunHelp(Args(args.begin() + 1, args.end()), out, err, environment);
        if (args[0] == "--version")
            return RunVersion(Args(args.begin() + 1, args.end()), out, err, environment);
        const Command& command = FindCommand(args[0]);
        const Args rest(args.begin() + 1, args.end());
        // A --help anywhere after the command wins over everything else, even a broken command
        // line: 'build --bogus --help' prints the usage with exit code 0.
        for (const std::string& arg : rest) {
            if (IsHelp(arg)) {
                out << command.usage;
                return kExitOk;
            }
        }
        return command.run(rest, out, err, environment);
    } catch (const UsageError& e) {
        // Example: a missing --stub prints 'sfxpack: build: missing --stub (see sfxpack build
        // --help)'.
        const std::string see = e.Command().empty() ? "sfxpack --help" : "sfxpack " + e.Command() + " --help";
        err << "sfxpack: " << e.what() << " (see " << see << ")\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        // PackError and the rest: the text names the file at fault.
        err << "sfxpack: " << e.what() << '\n';
        return kExitFailed;
    }
}

}  // namespace sfxpack
