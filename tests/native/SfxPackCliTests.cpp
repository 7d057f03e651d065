// sfxpack's command line: help and version, the usage errors and what they
// point to, the build options as BuildPackage receives them, and the
// configuration read from standard input.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SfxPackCli.h"
#include "SfxPackTestSupport.h"
#include "archive/PackOptions.h"

namespace {

using sfxpack::BuildOptions;
using sfxpack::CliEnvironment;
using sfxpack::PackMethod;

// The fixture adds two helpers to the shared sfxpack test support, which provides the folder, the
// file paths and Write used below.
class SfxPackCliTest : public sfxtest::SfxPackTest {
protected:
    // Runs the command line with in-memory stdout and stderr and returns the exit code. Both texts
    // are kept in out_ and err_ for the assertions that follow, and each call replaces the texts
    // of the call before.
    int RunWith(const std::vector<std::string>& args, const CliEnvironment& environment) {
        std::ostringstream out, err;
        const int code = sfxpack::RunCli(args, out, err, environment);
        out_ = out.str();
        err_ = err.str();
        return code;
    }

    // Builds an environment with only the epoch set, as if SOURCE_DATE_EPOCH held that value.
    // Every other field keeps its default.
    CliEnvironment WithEpoch(const std::string& value) {
        CliEnvironment environment;
        environment.sourceDateEpoch = value;
        return environment;
    }
};

// "sfxpack 1.6.2.0\n": four numbers separated by dots.
bool IsVersionLine(const std::string& text) {
    const std::string prefix = "sfxpack ";
    // The prefix is checked first, so the text is not empty by the time back() is read.
    if (text.rfind(prefix, 0) != 0 || text.back() != '\n') return false;
    int numbers = 0;
    bool inNumber = false;
    for (std::size_t i = prefix.size(); i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (!inNumber) ++numbers;
            inNumber = true;
        } else if (c == '.' && inNumber) {
            inNumber = false;
        } else {
            return false;
        }
    }
    return numbers == 4 && inNumber;
}

// The head is taken by value and returned with the tail appended, so the caller's lists stay
// unchanged.
std::vector<std::string> Joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(SfxPackCliTest, HelpVersionAndUsageErrors) {
    // Both lists carry every required option and differ only in the source, so a case can append
    // one extra option and see that option's error alone.
    const std::vector<std::string> fromDir = {"build", "--stub", "s.exe",      "--config", "c.txt",
                                              "-o",    "p.exe",  "--from-dir", "product"};
    const std::vector<std::string> withArchive = {"build", "--stub", "s.exe",     "--config", "c.txt",
                                                  "-o",    "p.exe",  "--archive", "a.7z"};
    struct Case {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> texts;  // all expected in stdout (code 0) or stderr
        CliEnvironment environment;
    };
    // Help exits with 0 on stdout. Usage errors exit with 2 and failures of an input file exit
    // with 1, both on stderr.
    const Case cases[] = {
        // Help: the overview, and each command's own usage, on stdout.
        {{"--help"}, 0, {"usage: sfxpack build", "sfxpack COMMAND --help", "2 wrong"}, {}},
        {{"-h"}, 0, {"usage: sfxpack build", "sfxpack verify PACKAGE [--strict]"}, {}},
        {{"help"}, 0, {"usage: sfxpack build", "  inspect  "}, {}},
        {{"build", "--help"},
         0,
         {"usage: sfxpack build", "--from-dir DIR", "--block-size SIZE", "solid or 0", "SOURCE_DATE_EPOCH",
          "--config CONFIG", "- reads it from", "--quiet", "--strict", "--reproducible"},
         {}},
        {{"build", "--stub", "s.exe", "-h"}, 0, {"usage: sfxpack build"}, {}},
        {{"help", "build"}, 0, {"usage: sfxpack build"}, {}},
        {{"inspect", "--help"}, 0, {"usage: sfxpack inspect PACKAGE\n"}, {}},
        {{"verify", "-h"}, 0, {"usage: sfxpack verify PACKAGE [--strict]\n", "--strict"}, {}},
        {{"version", "--help"}, 0, {"usage: sfxpack --version\n"}, {}},
        {{"help", "pack"}, 2, {"unknown command 'pack' (see sfxpack --help)"}, {}},

        // Usage errors name the problem and the command's help.
        {{}, 2, {"sfxpack: no command given (see sfxpack --help)"}, {}},
        {{"pack"}, 2, {"unknown command 'pack' (see sfxpack --help)"}, {}},
        {{"version", "now"}, 2, {"version: unexpected argument 'now' (see sfxpack version --help)"}, {}},
        {{"build", "--stub", "s", "--config", "c", "--archive", "a"},
         2,
         {"build: missing --output (see sfxpack build --help)"},
         {}},
        {{"build", "--stub", "s", "--config", "c", "-o", "p"},
         2,
         {"build: missing --from-dir DIR or --archive FILE.7z", "(see sfxpack build --help)"},
         {}},
        {Joined(fromDir, {"--archive", "a.7z"}), 2, {"either --archive or --from-dir, not both"}, {}},
        {{"build", "--stub", "a", "--stub=b"}, 2, {"build: --stub given twice"}, {}},
        {{"build", "--stub"}, 2, {"build: --stub needs a value"}, {}},
        {{"build", "--verbose"}, 2, {"build: unexpected argument '--verbose'"}, {}},
        {Joined(fromDir, {"--strict=yes"}), 2, {"build: --strict takes no value"}, {}},
        {Joined(fromDir, {"--quiet", "--quiet"}), 2, {"build: --quiet given twice"}, {}},
        {Joined(fromDir, {"--level", "10"}), 2, {"--level expects a number from 0 to 9, not '10'"}, {}},
        {Joined(fromDir, {"--level=x"}), 2, {"--level expects a number from 0 to 9, not 'x'"}, {}},
        // Values that can be judged without the stub are refused here,
        // naming the option, and not later against the output file.
        {Joined(fromDir, {"--version-info", "Bogus=1"}),
         2,
         {"build: --version-info Bogus: unknown key; give one of", "(see sfxpack build --help)"},
         {}},
        {Joined(fromDir, {"--version-info", "FileVersion=1.2", "--version-info", "FileVersion=1.3"}),
         2,
         {"build: --version-info FileVersion: given twice"},
         {}},
        {Joined(fromDir, {"--version-info", "FileVersion=1.70000"}), 2, {"is no version number"}, {}},
        {Joined(fromDir, {"--execution-level", "admin"}),
         2,
         {"build: --execution-level admin: unknown level; give asInvoker, highestAvailable or "
          "requireAdministrator"},
         {}},
        {Joined(fromDir, {"--data", "a=1", "--data", "a=2"}), 2, {"build: --data a: given twice"}, {}},
        {Joined(fromDir, {"--stamp", "KVRID=x", "--stamp", "KVRID=y"}),
         2,
         {"build: --stamp KVRID: given twice"},
         {}},
        {Joined(fromDir, {"--method", "bzip2"}),
         2,
         {"--method expects lzma2, lzma, ppmd or copy", "'bzip2'"},
         {}},
        {Joined(fromDir, {"--block-size", "32q"}),
         2,
         {"--block-size expects a size from 1m to 1g", "'32q'"},
         {}},
        {Joined(fromDir, {"--block-size", "512k"}), 2, {"--block-size expects", "'512k'"}, {}},
        {Joined(fromDir, {"--block-size", "2g"}), 2, {"--block-size expects", "'2g'"}, {}},
        {Joined(fromDir, {"--block-size", "99999999999999999999"}), 2, {"--block-size expects"}, {}},
        {Joined(fromDir, {"--block-size", "-1m"}), 2, {"--block-size expects", "'-1m'"}, {}},
        {Joined(fromDir, {"--method", "lzma", "--block-size", "64m"}),
         2,
         {"--block-size works only with --method lzma2"},
         {}},
        {Joined(fromDir, {"--solid-block", "many"}), 2, {"--solid-block expects a size", "off or 0"}, {}},
        {Joined(fromDir, {"--threads", "0"}), 2, {"--threads expects a number from 1 to 256, not '0'"}, {}},
        {Joined(withArchive, {"--method", "lzma2"}), 2, {"--method works only with --from-dir"}, {}},
        {Joined(withArchive, {"--level=9"}), 2, {"--level works only with --from-dir"}, {}},
        {Joined(withArchive, {"--block-size", "solid"}), 2, {"--block-size works only with --from-dir"}, {}},
        {Joined(withArchive, {"--solid-block", "off"}), 2, {"--solid-block works only with --from-dir"}, {}},
        {Joined(withArchive, {"--threads", "2"}), 2, {"--threads works only with --from-dir"}, {}},
        {fromDir,
         2,
         {"SOURCE_DATE_EPOCH is 'yesterday'", "decimal digits", "(see sfxpack build --help)"},
         WithEpoch("yesterday")},
        {withArchive, 2, {"SOURCE_DATE_EPOCH is '-1'"}, WithEpoch("-1")},
        {withArchive, 2, {"SOURCE_DATE_EPOCH is ''"}, WithEpoch("")},
        {withArchive, 2, {"SOURCE_DATE_EPOCH is '1.5'"}, WithEpoch("1.5")},
        {withArchive, 2, {"SOURCE_DATE_EPOCH is '9223372036854775808'"}, WithEpoch("9223372036854775808")},
        {{"build", "--stub", "s", "--config", "-", "-o", "p", "--archive", "a.7z"},
         2,
         {"--config - reads standard input, and there is none here"},
         {}},
        {{"inspect"}, 2, {"inspect: expects one package file (see sfxpack inspect --help)"}, {}},
        {{"verify"}, 2, {"verify: expects one package file (see sfxpack verify --help)"}, {}},
        {{"verify", "a.exe", "b.exe"}, 2, {"verify: expects one package file"}, {}},
        {{"verify", "a.exe", "--fast"}, 2, {"verify: unexpected argument '--fast'"}, {}},

        // Failures of the input name the file.
        {{"verify", "no-such-package.exe", "--strict"}, 1, {"sfxpack: no-such-package.exe"}, {}},
        {{"inspect", "no-such-package.exe"}, 1, {"sfxpack: no-such-package.exe"}, {}},
    };
    for (const auto& c : cases) {
        std::string line;
        // The joined arguments become the trace, which identifies the failing case. The trailing
        // blank does no harm.
        for (const auto& arg : c.args) line += arg + ' ';
        SCOPED_TRACE(line);
        EXPECT_EQ(RunWith(c.args, c.environment), c.code);
        // Each expected text must appear on the stream that matches the exit code.
        const std::string& text = c.code == 0 ? out_ : err_;
        for (const auto& expected : c.texts) EXPECT_NE(text.find(expected), std::string::npos) << text;
        // The other stream must stay empty, which catches messages written to the wrong stream.
        EXPECT_TRUE((c.code == 0 ? err_ : out_).empty()) << "output on the wrong stream";
    }

    // The version is the project's, on one line.
    for (const char* command : {"--version", "version"}) {
        // ASSERT stops the test on a nonzero code, so IsVersionLine only checks output from a
        // successful run.
        ASSERT_EQ(RunWith({command}, {}), 0);
        EXPECT_TRUE(IsVersionLine(out_)) << out_;
    }
}

TEST_F(SfxPackCliTest, BuildOptionsAsBuildReceivesThem) {
    // "base" names no source; the fromDir lambda adds "--from-dir product" and then the extra
    // options of the case.
    const std::vector<std::string> base = {"build", "--stub", "s.exe", "--config", "c.txt", "-o", "p.exe"};
    const auto fromDir = [&base](const std::vector<std::string>& extra) {
        return Joined(Joined(base, {"--from-dir", "product"}), extra);
    };
    struct Case {
        std::vector<std::string> args;  // after "build"
        CliEnvironment environment;
        std::function<void(const BuildOptions&)> check;
    };
    // This stream is handed to ParseBuildCommand. The terminal case expects progress to point at
    // this very object.
    std::ostringstream err;
    // Line ends, a Ctrl-Z and a zero byte must pass unchanged.
    static const char kPiped[] = "[main]\r\nSetupFileName=setup.exe\r\n\x1A\0tail";
    // The explicit length keeps the embedded zero byte and the text after it; sizeof minus one
    // drops only the literal's terminating zero.
    const std::string piped(kPiped, sizeof kPiped - 1);
    std::istringstream in(piped);
    CliEnvironment terminal;
    // A terminal on stderr is what makes progress non-null, unless --quiet is given.
    terminal.errIsTerminal = true;
    CliEnvironment withInput;
    withInput.in = &in;

    const Case cases[] = {
        {fromDir({}),
         {},
         [](const BuildOptions& o) {
             // These are the defaults: lzma2 at level 5, the default block size, no solid block,
             // threads 0, no time limit, not reproducible and not strict.
             EXPECT_EQ(o.stub, "s.exe");
             EXPECT_EQ(o.config, "c.txt");
             EXPECT_FALSE(o.configText.has_value());
             EXPECT_EQ(o.output, "p.exe");
             EXPECT_EQ(o.fromDir, "product");
             EXPECT_TRUE(o.archive.empty());
             EXPECT_EQ(o.pack.method, PackMethod::Lzma2);
             EXPECT_EQ(o.pack.level, 5);
             EXPECT_EQ(o.pack.blockSize, sfxpack::kDefaultLzma2BlockSize);
             EXPECT_FALSE(o.pack.solidBlockSize.has_value());
             EXPECT_EQ(o.pack.threads, 0u);
             EXPECT_FALSE(o.pack.timeLimit.has_value());
             EXPECT_FALSE(o.reproducible);
             EXPECT_FALSE(o.strict);
             EXPECT_EQ(o.progress, nullptr);
         }},
        {fromDir({"--method", "PPMd", "--level", "9", "--solid-block", "off", "--threads", "2"}),
         {},
         [](const BuildOptions& o) {
             // Method names ignore case ("PPMd", "COPY", "LZMA2"), and "--solid-block off" gives
             // 0.
             EXPECT_EQ(o.pack.method, PackMethod::Ppmd);
             EXPECT_EQ(o.pack.level, 9);
             EXPECT_EQ(o.pack.solidBlockSize, std::optional<std::uint64_t>(0));
             EXPECT_EQ(o.pack.threads, 2u);
         }},
        {fromDir({"--method=COPY", "--level=0", "--solid-block=4g"}),
         {},
         [](const BuildOptions& o) {
             EXPECT_EQ(o.pack.method, PackMethod::Copy);
             EXPECT_EQ(o.pack.level, 0);
             // Size suffixes are powers of 1024: 4g is 4 << 30 bytes.
             EXPECT_EQ(o.pack.solidBlockSize, std::optional<std::uint64_t>(4ull << 30));
         }},
        {fromDir({"--method", "lzma", "--solid-block", "0"}),
         {},
         [](const BuildOptions& o) {
             EXPECT_EQ(o.pack.method, PackMethod::Lzma);
             EXPECT_EQ(o.pack.solidBlockSize, std::optional<std::uint64_t>(0));
         }},
        {fromDir({"--block-size", "Solid"}),
         {},
         [](const BuildOptions& o) { EXPECT_EQ(o.pack.blockSize, 0u); }},
        {fromDir({"--block-size", "0"}), {}, [](const BuildOptions& o) { EXPECT_EQ(o.pack.blockSize, 0u); }},
        {fromDir({"--block-size", "64M"}),
         {},
         [](const BuildOptions& o) { EXPECT_EQ(o.pack.blockSize, 64ull << 20); }},
        {fromDir({"--method", "LZMA2", "--block-size=1g"}),
         {},
         [](const BuildOptions& o) { EXPECT_EQ(o.pack.blockSize, 1ull << 30); }},
        {fromDir({"--block-size", "1048576"}),
         {},
         [](const BuildOptions& o) { EXPECT_EQ(o.pack.blockSize, 1ull << 20); }},
        {fromDir({"--block-size", "2048k"}),
         {},
         [](const BuildOptions& o) { EXPECT_EQ(o.pack.blockSize, 2ull << 20); }},
        {fromDir({"--reproducible", "--strict"}),
         {},
         [](const BuildOptions& o) {
             EXPECT_TRUE(o.reproducible);
             EXPECT_TRUE(o.strict);
             // --reproducible on its own sets no time limit; only an epoch supplies one.
             EXPECT_FALSE(o.pack.timeLimit.has_value());
         }},
        {fromDir({}), WithEpoch("1700000000"),
         [](const BuildOptions& o) {
             // An epoch alone turns reproducible on and becomes the time limit, here 1700000000.
             EXPECT_TRUE(o.reproducible);
             EXPECT_EQ(o.pack.timeLimit, std::optional<std::int64_t>(1700000000));
         }},
        {fromDir({}), WithEpoch("0"),
         [](const BuildOptions& o) { EXPECT_EQ(o.pack.timeLimit, std::optional<std::int64_t>(0)); }},
        {Joined(base, {"--archive", "a.7z", "--stamp", "KVRID=x=y", "--data", "k=", "--stamp", "KVRID2=z"}),
         WithEpoch("86400"),
         [](const BuildOptions& o) {
             // With --archive, the epoch still applies. A stamp keeps everything after its first
             // '=' ("KVRID=x=y" gives "x=y"). A --data item with an empty value is kept, and both
             // lists keep command-line order.
             EXPECT_EQ(o.archive, "a.7z");
             EXPECT_TRUE(o.fromDir.empty());
             EXPECT_TRUE(o.reproducible);
             EXPECT_EQ(o.pack.timeLimit, std::optional<std::int64_t>(86400));
             EXPECT_EQ(o.stamps, (std::vector<sfxpack::NamedValue>{{"KVRID", "x=y"}, {"KVRID2", "z"}}));
             EXPECT_EQ(o.data, (std::vector<sfxpack::NamedValue>{{"k", ""}}));
         }},
        // The progress line only on a terminal, and not with --quiet.
        {fromDir({}), terminal, [&err](const BuildOptions& o) { EXPECT_EQ(o.progress, &err); }},
        {fromDir({"--quiet"}), terminal, [](const BuildOptions& o) { EXPECT_EQ(o.progress, nullptr); }},
        {fromDir({"--quiet"}), {}, [](const BuildOptions& o) { EXPECT_EQ(o.progress, nullptr); }},
        // --config - takes standard input's bytes as they are.
        {{"build", "--stub", "s.exe", "--config", "-", "-o", "p.exe", "--archive", "a.7z"},
         withInput,
         [&piped](const BuildOptions& o) {
             EXPECT_EQ(o.config, "-");
             ASSERT_TRUE(o.configText.has_value());
             // The bytes are copied into a std::string so they can be compared with "piped" byte
             // for byte, including the Ctrl-Z and the zero.
             const std::string text(o.configText->begin(), o.configText->end());
             EXPECT_EQ(text, piped);
         }},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& arg : c.args) line += arg + ' ';
        SCOPED_TRACE(line);
        // ParseBuildCommand takes the arguments after the command word, so "build" is checked here
        // and then dropped.
        ASSERT_EQ(c.args.front(), "build");
        // All these cases are valid. An exception is therefore reported as a failure with its
        // message, and the loop goes on to the next case.
        try {
            c.check(sfxpack::ParseBuildCommand(std::vector<std::string>(c.args.begin() + 1, c.args.end()),
                                               c.environment, err));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(SfxPackCliTest, FolderAndConfigurationFromStandardInputEndUpInThePackage) {
    const std::filesystem::path product = dir_ / "product";
    std::filesystem::create_directories(product / "data");
    Write("product/setup.exe", sfxtest::ToBytes("MZ: stands in for the setup program"));
    Write("product/data/readme.txt", sfxtest::ToBytes("read me\r\n"));
    // The piped configuration has CRLF line ends and a comment line, neither of which may be
    // altered on the way into the package.
    const std::string text = "; from a pipe\r\n[main]\r\nProductName=Piped\r\nSetupFileName=setup.exe\r\n";
    std::istringstream in(text);
    CliEnvironment environment;
    environment.in = &in;
    const std::vector<std::string> build = {
        "build",          "--stub", stub_.string(),   "--config", "-",       "--from-dir",
        product.string(), "-o",     output_.string(), "--quiet",  "--strict"};
    // The build is strict and quiet and must succeed with nothing on either stream.
    ASSERT_EQ(RunWith(build, environment), 0) << err_;
    EXPECT_TRUE(out_.empty()) << "--quiet prints no summary: " << out_;
    EXPECT_TRUE(err_.empty()) << err_;

    ASSERT_EQ(RunWith({"inspect", output_.string()}, {}), 0) << err_;
    // inspect reports the configuration's byte count as the size of the piped text, and then shows
    // the text itself unchanged.
    EXPECT_NE(out_.find("configuration: " + std::to_string(text.size()) + " bytes"), std::string::npos)
        << out_;
    EXPECT_NE(out_.find(text), std::string::npos) << out_;

    ASSERT_EQ(RunWith({"verify", "--strict", output_.string()}, {}), 0) << err_;
    // verify --strict on the package just built reports ": OK, ".
    EXPECT_NE(out_.find(": OK, "), std::string::npos) << out_;
}

// Every name of the folder that the stub could not extract is named in one
// run, each with its problem, and nothing is written.
TEST_F(SfxPackCliTest, FolderWithNamesTheStubRefusesIsRefusedNamingEveryOne) {
    const std::filesystem::path product = dir_ / "product";
    std::filesystem::create_directories(product / "sub");
    // The folder name ends with a dot, which is one of the refused names.
    std::filesystem::create_directories(product / "dots.");
    Write("product/setup.exe", sfxtest::ToBytes("MZ: stands in for the setup program"));
    // There are seven bad file names. Together with the "dots." folder and the ok.txt/Ok.TXT pair
    // that differs only in case, they make the 9 names the error counts.
    const char* const bad[] = {"CONIN$", "com\u00B9.txt", "a.",         "sub/CONIN$.txt",
                               "x?y",    "dots./b.txt ",  "back\\slash"};
    for (const char* name : bad) Write(std::string("product/") + name, sfxtest::ToBytes("x"));
    Write("product/ok.txt", sfxtest::ToBytes("fine"));
    Write("product/dots./fine.txt", sfxtest::ToBytes("fine"));
    Write("product/Ok.TXT", sfxtest::ToBytes("differs in case only"));
    ASSERT_EQ(RunWith({"build", "--stub", stub_.string(), "--config", config_.string(), "--from-dir",
                       product.string(), "-o", output_.string()},
                      {}),
              1);
    // A refused folder leaves no output file.
    EXPECT_FALSE(std::filesystem::exists(output_));
    EXPECT_NE(err_.find("9 names the stub could not extract; rename them:"), std::string::npos) << err_;
    for (const char* name : bad) {
        const std::string shown = (product / name).u8string();
        // Each bad name is listed on its own line, indented two spaces, followed by ": the name ".
        EXPECT_NE(err_.find("\n  " + shown + ": the name "), std::string::npos) << name << "\n" << err_;
    }
    EXPECT_NE(err_.find((product / "dots.").u8string() + ": the name ends a name with a dot or a space"),
              std::string::npos)
        << err_;
    // The case-only clash is reported on ok.txt, naming Ok.TXT as the file it clashes with.
    EXPECT_NE(err_.find((product / "ok.txt").u8string() + ": differs from " +
                        (product / "Ok.TXT").u8string() + " only in case"),
              std::string::npos)
        << err_;
    // Files with acceptable names inside a refused folder are not listed.
    EXPECT_EQ(err_.find("fine.txt"), std::string::npos) << err_;

    // One bad name is named on its own.
    for (const char* name : bad) std::filesystem::remove(product / name);
    std::filesystem::remove_all(product / "dots.");
    std::filesystem::remove(product / "Ok.TXT");
    Write("product/LPT9.log", sfxtest::ToBytes("x"));
    ASSERT_EQ(RunWith({"build", "--stub", stub_.string(), "--config", config_.string(), "--from-dir",
                       product.string(), "-o", output_.string()},
                      {}),
              1);
    EXPECT_NE(err_.find((product / "LPT9.log").u8string() + ": the name names a Windows device"),
              std::string::npos)
        << err_;
    // With a single bad name, the message is the singular "rename it".
    EXPECT_NE(err_.find("; rename it"), std::string::npos) << err_;
}
}  // namespace
