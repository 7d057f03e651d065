/*
 * Tests sfxpack::CheckPackageContents, which takes a configuration text, an archive listing
 * (entries, packing methods and whether names are enciphered) and stamped name/value pairs. It
 * returns ordered findings, each an error or a warning with a message. A parameterised table of
 * bad inputs fixes the exact count, order and severity of the findings and pieces each message
 * must contain, and a list of good packages must give none. Two loops over sfx::kConfigKeys tie
 * the checker to the stub's own reader: each key is accepted where the table says the stub reads
 * it, and number warnings quote what ReadNumber gives.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "PackageCheck.h"
#include "riviru/text/Utf.h"
#include "sfx/ConfigKeys.h"
#include "sfx/SfxConfig.h"

namespace {

using sfxpack::CheckFinding;
using Severity = CheckFinding::Severity;

// A listing of files; a path ending with '\' is a folder entry.
sfxpack::ArchiveListing Listing(const std::vector<std::string>& paths,
                                std::vector<std::string> methods = {"LZMA2"}) {
    // The default method list is LZMA2 alone, so a listing built for a setup case raises no method
    // finding.
    sfxpack::ArchiveListing listing;
    for (const std::string& path : paths) {
        sfxpack::ArchiveEntry entry;
        // A trailing backslash marks a folder and is cut off, so "tools\\" becomes the folder
        // "tools"; an empty path stays a file.
        entry.isFolder = !path.empty() && path.back() == '\\';
        entry.path = entry.isFolder ? path.substr(0, path.size() - 1) : path;
        listing.entries.push_back(entry);
    }
    listing.methods = std::move(methods);
    return listing;
}

sfxpack::PackageCheckInput Input(std::string config,
                                 sfxpack::ArchiveListing archive = Listing({"setup.exe"})) {
    // The fixed configuration and archive names are what the expected messages start with. The
    // default listing holds just setup.exe, the program the stub starts when SetupFileName is not
    // given, so a case's own text is the only source of findings.
    sfxpack::PackageCheckInput input;
    input.configText = std::move(config);
    input.configName = "acme.ini";
    input.archive = std::move(archive);
    input.archiveName = "payload.7z";
    return input;
}

// Joins the findings into readable failure output, and "(no findings)" makes an empty result
// visible instead of blank.
std::string Describe(const std::vector<CheckFinding>& findings) {
    std::string text;
    for (const CheckFinding& finding : findings) {
        text += finding.severity == Severity::Error ? "error: " : "warning: ";
        text += finding.message + "\n---\n";
    }
    return text.empty() ? "(no findings)" : text;
}

struct Expected {
    Severity severity;
    std::vector<std::string> contains;  // every piece appears in the message
};

struct BadCase {
    const char* what;
    sfxpack::PackageCheckInput input;
    std::vector<Expected> findings;  // in order
};

// The parameter is a whole BadCase, so each table row becomes its own test.
class PackageCheckBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(PackageCheckBadInput, GivesExactlyTheseFindings) {
    const BadCase& c = GetParam();
    const std::vector<CheckFinding> findings = sfxpack::CheckPackageContents(c.input);
    // The count is checked by ASSERT before the loop indexes both vectors. Each piece is a
    // substring test, so a message may say more than its pieces.
    ASSERT_EQ(findings.size(), c.findings.size()) << c.what << "\n" << Describe(findings);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].severity, c.findings[i].severity) << c.what << "\n" << Describe(findings);
        for (const std::string& piece : c.findings[i].contains) {
            EXPECT_NE(findings[i].message.find(piece), std::string::npos)
                << c.what << ": \"" << piece << "\" missing from\n"
                << findings[i].message;
        }
    }
}

// Only the stamp can give a finding here, since the configuration is a bare [main] and the listing
// is the default one.
sfxpack::PackageCheckInput Stamped(std::string name, std::string value) {
    sfxpack::PackageCheckInput input = Input("[main]\n");
    input.stamped.emplace_back(std::move(name), std::move(value));
    return input;
}

sfxpack::PackageCheckInput EncipheredNames(std::string config) {
    sfxpack::PackageCheckInput input = Input(std::move(config), Listing({}));
    // With names enciphered the listing is empty, so the checker must warn that it cannot check
    // the setup program rather than report it missing.
    input.archive.encryptedNames = true;
    return input;
}

// Methods come by name or by id, so "040202" is reported as BZip2 and an unknown id as itself, and
// enciphered data is only a warning. A setup program is also sought under product\, and a folder
// is known from its own entry or from the paths of its files. The message offers files of the same
// name, similar names, or, failing both, the programs in the archive.
const BadCase kBadCases[] = {
    // The archive's methods.
    {"bzip2 method",
     Input("[main]\n", Listing({"setup.exe"}, {"LZMA2", "040202", "BCJ"})),
     {{Severity::Error,
       {"payload.7z: the archive is packed with BZip2", "cannot decode",
        "The stub decodes Copy, LZMA, LZMA2, PPMD, BCJ, BCJ2", "7zAES.",
        "Repack the files with LZMA2, LZMA, PPMd or Copy", "sfxpack build --from-dir", "-m0=LZMA2"}}}},
    {"unknown method id",
     Input("[main]\n", Listing({"setup.exe"}, {"LZMA", "7F7F7F"})),
     {{Severity::Error, {"packed with the method with id 7F7F7F"}}}},
    {"enciphered data",
     Input("[main]\n", Listing({"setup.exe"}, {"LZMA2", "7zAES"})),
     {{Severity::Warning, {"payload.7z: the archive's data is enciphered (7zAES)", "/q or /qm", "1602"}}}},
    {"two foreign methods, in order",
     Input("[main]\n", Listing({"setup.exe"}, {"Deflate", "LZMA2", "040202"})),
     {{Severity::Error, {"packed with Deflate,"}}, {Severity::Error, {"packed with BZip2"}}}},

    // The setup program.
    {"misspelt setup",
     Input("[main]\nSetupFileName=setp.exe\n"),
     {{Severity::Error,
       {"acme.ini, [main]: SetupFileName=setp.exe: the archive payload.7z holds no file setp.exe, nor "
        "product\\setp.exe",
        "exit code 0x20001005", "Similar names in the archive: setup.exe.",
        "Correct SetupFileName in [main], or add the file to the archive."}}}},
    {"default setup only in another folder",
     Input("[main]\nProductName=Acme\n", Listing({"Acme\\setup.exe"})),
     {{Severity::Error,
       {"acme.ini, [main]: SetupFileName is not given, so the stub starts setup.exe: the archive payload.7z "
        "holds no file setup.exe",
        "Files of that name in the archive: Acme\\setup.exe.", "Set SetupFileName in [main]",
        "ExtractOnly=1"}}}},
    {"setup names a folder",
     Input("[main]\nSetupFileName=tools\n", Listing({"tools\\", "tools\\a.exe"})),
     {{Severity::Error, {"SetupFileName=tools: tools is a folder in the archive payload.7z, not a file"}}}},
    {"setup names a folder known only from its files",
     Input("[main]\nSetupFileName=bin\n", Listing({"bin\\a.exe"})),
     {{Severity::Error, {"bin is a folder in the archive"}}}},
    {"empty setup",
     Input("[main]\nSetupFileName=\n"),
     {{Severity::Error, {"[main]: SetupFileName=: the value is empty, so the stub would have no program"}}}},
    {"language section's setup",
     Input("[main]\n[LANG_de-DE]\nSetupFileName=de\\setup.exe\n"),
     {{Severity::Error,
       {"acme.ini, [LANG_de-DE]: SetupFileName=de\\setup.exe: the archive payload.7z holds no file "
        "de\\setup.exe, nor product\\de\\setup.exe",
        "Files of that name in the archive: setup.exe.", "Correct SetupFileName in [LANG_de-DE]"}}}},
    {"missing 64-bit setup",
     Input("[main]\nSetupFileName64=x64\\setup.exe\n", Listing({"setup.exe", "x86\\setup.exe"})),
     {{Severity::Error,
       {"[main]: SetupFileName64=x64\\setup.exe",
        "Files of that name in the archive: setup.exe, "
        "x86\\setup.exe."}}}},
    {"programs offered when nothing is near",
     Input("[main]\nSetupFileName=install.exe\n", Listing({"readme.txt", "bin\\tool.exe", "app.msi"})),
     {{Severity::Error, {"Programs in the archive: bin\\tool.exe, app.msi."}}}},
    {"empty archive", Input("[main]\n", Listing({})), {{Severity::Error, {"The archive holds no files."}}}},
    {"enciphered names",
     EncipheredNames("[main]\nSetupFileName=setup.exe\n"),
     {{Severity::Warning,
       {"payload.7z: the archive's file names are enciphered, so sfxpack cannot check",
        "[main] SetupFileName=setup.exe", "-mhe=off"}}}},
    {"enciphered names, default setup",
     EncipheredNames("[LANG_en-US]\nSetupFileName64=x64\\setup.exe\n"),
     {{Severity::Warning,
       {"([main] SetupFileName=setup.exe (the default); [LANG_en-US] SetupFileName64=x64\\setup.exe)"}}}},

    // Entry names the stub refuses, each named with its problem.
    {"entry names the stub refuses",
     Input("[main]\n", Listing({"setup.exe", "CONIN$", "sub\\com\u00B9.txt", "a.", "ok\\", "ok\\x?y"})),
     {{Severity::Error,
       {"payload.7z: the archive holds 4 entries whose names the stub may not write", "0x20001004",
        "\n  CONIN$: names a Windows device", "\n  sub\\com\u00B9.txt: names a Windows device",
        "\n  a.: ends a name with a dot or a space", "\n  ok\\x?y: holds a control character or one of",
        "Rename the files"}}}},
    {"one entry name the stub refuses, beside a missing setup",
     Input("[main]\nSetupFileName=install.exe\n", Listing({"setup.exe", "..\\up.txt"})),
     {{Severity::Error, {"an entry whose name the stub may not write", "when it comes to it", "..\\up.txt"}},
      {Severity::Error, {"holds no file install.exe"}}}},

    // Stamped values.
    {"stamped start marker",
     Stamped("KVRID", "x;!@Install@!UTF-8!y"),
     {{Severity::Error,
       {"stamped value KVRID: it holds the text ;!@Install@!UTF-8!", "the start of the configuration block",
        "misread the package"}}}},
    {"stamped end marker",
     Stamped("KVRID2", ";!@InstallEnd@!"),
     {{Severity::Error, {"stamped value KVRID2", "the end of the configuration block"}}}},
    {"stamped trailer start",
     Stamped("KV_ZORBIX_PHASH", "##DATA##"),
     {{Severity::Error, {"stamped value KV_ZORBIX_PHASH", "the start of the data trailer"}}}},
    {"stamped trailer end",
     Stamped("KVRID", "a##ENDDATA##"),
     {{Severity::Error, {"the end of the data trailer"}}}},

    // Sections.
    {"misspelt main",
     Input("[mian]\nProductName=Acme\n"),
     {{Severity::Warning,
       {"acme.ini: the stub reads no section [mian], so its 1 key has no effect.", "Did you mean [main]?"}}}},
    {"language section with a hyphen",
     Input("[main]\n[LANG-de-DE]\nProductName=Acme\n"),
     {{Severity::Warning, {"no section [LANG-de-DE]", "Did you mean [LANG_de-DE]?"}}}},
    {"unrelated section",
     Input("[main]\n[Options]\na=1\nb=2\n"),
     {{Severity::Warning, {"no section [Options], so its 2 keys have no effect.", "[LANG_<culture>]"}}}},
    {"pairs before the first section",
     Input("ProductName=Acme\nSetupShow=0\n[main]\n"),
     {{Severity::Warning,
       {"acme.ini: the pairs before the first section header (ProductName, SetupShow) belong to no section",
        "Put them under [main]"}}}},
    {"culture with an underscore",
     Input("[main]\n[LANG_de_DE]\n"),
     {{Severity::Warning,
       {"acme.ini, [LANG_de_DE]: the stub does not recognise the culture \"de_DE\"",
        "did you mean [LANG_de-DE]?"}}}},
    {"unknown culture",
     Input("[main]\n[LANG_xx-YY]\n"),
     {{Severity::Warning, {"does not know the culture \"xx-YY\"", "The cultures it knows: cs-CZ, da-DK"}}}},
    {"unknown region",
     Input("[main]\n[LANG_de-CH]\n"),
     {{Severity::Warning, {"\"de-CH\"", "The cultures of that language it knows: de-DE."}}}},
    {"empty culture",
     Input("[main]\n[LANG_]\n"),
     {{Severity::Warning, {"[LANG_]: the section names no culture"}}}},

    // Keys.
    {"misspelt key",
     Input("[main]\nSetupFileNam=setup.exe\n"),
     {{Severity::Warning,
       {"acme.ini, [main]: the stub reads no key SetupFileNam, so it has no effect.",
        "Did you mean SetupFileName?"}}}},
    {"misspelt long key",
     Input("[main]\nForwardResorceDataFromSFX=1\n"),
     {{Severity::Warning, {"Did you mean ForwardResourceDataFromSFX?"}}}},
    {"unknown key far from all",
     Input("[LANG_en-US]\nColour=red\n"),
     {{Severity::Warning,
       {"[LANG_en-US]: the stub reads no key Colour", "The keys of a language section are: ProductName,",
        "StartSetup."}}}},
    {"near a key of the other kind",
     Input("[LANG_en-US]\nLogFil=x.log\n"),
     {{Severity::Warning, {"Did you mean LogFile? (read from [main] only)"}}}},
    {"main key in a language section",
     Input("[main]\n[LANG_de-DE]\nLogFile=[TempFolder]x.log\n"),
     {{Severity::Warning,
       {"acme.ini, [LANG_de-DE]: LogFile has no effect here: the stub reads it from [main] only.",
        "Move it to [main]."}}}},
    {"language key in main",
     Input("[main]\nProgressTitle=Unpacking\n"),
     {{Severity::Warning, {"[main]: ProgressTitle has no effect here", "[LANG_<culture>] sections only"}}}},
    {"culture beside language sections",
     Input("[main]\nCulture=de-DE\n[LANG_de-DE]\n"),
     {{Severity::Warning, {"[main]: Culture=de-DE has no effect"}}}},
    {"culture with an underscore in main",
     Input("[main]\nCulture=fr_FR\n"),
     {{Severity::Warning, {"Culture=fr_FR: the stub does not recognise", "did you mean Culture=fr-FR?"}}}},

    // Values.
    {"flag written as a word",
     Input("[main]\nShowUnzipLanguageDlg=yes\n"),
     {{Severity::Warning,
       {"acme.ini, [main]: ShowUnzipLanguageDlg=yes does not begin with a number, so the stub reads it as 0, "
        "which turns ShowUnzipLanguageDlg off.",
        "Write ShowUnzipLanguageDlg=1 for on or ShowUnzipLanguageDlg=0 for off (only 1 is on)."}}}},
    {"flag other than 0 or 1",
     Input("[main]\nSfxProgressPretty=2\n"),
     {{Severity::Warning, {"SfxProgressPretty=2: the stub reads 2, which turns SfxProgressPretty off."}}}},
    {"wait for all processes written as a word",
     Input("[main]\nWaitForAllProcesses=true\n"),
     {{Severity::Warning,
       {"acme.ini, [main]: WaitForAllProcesses=true does not begin with a number, so the stub reads it as 0, "
        "which turns WaitForAllProcesses off.",
        "Write WaitForAllProcesses=1 for on or WaitForAllProcesses=0 for off (only 1 is on)."}}}},
    {"wait for all processes other than 0 or 1",
     Input("[main]\nWaitForAllProcesses=-1\n"),
     {{Severity::Warning,
       {"WaitForAllProcesses=-1: the stub reads -1, which turns WaitForAllProcesses off."}}}},
    {"wait for all processes in a language section",
     Input("[LANG_de-DE]\nWaitForAllProcesses=1\n"),
     {{Severity::Warning,
       {"[LANG_de-DE]: WaitForAllProcesses has no effect here: the stub reads it from [main] only."}}}},
    {"number with a trailing comment",
     Input("[main]\nSetupShow=7 # minimised\n"),
     {{Severity::Warning,
       {"SetupShow=7 # minimised: the stub reads only the number at the front, 7, and ignores \" # "
        "minimised\"",
        "Write a whole number, e.g. SetupShow=1."}}}},
    {"number in a language section",
     Input("[LANG_de-DE]\nSetupShow=hidden\n"),
     {{Severity::Warning,
       {"[LANG_de-DE]: SetupShow=hidden does not begin with a number, so the stub reads it as 0."}}}},
    {"extract-only written as a word does not switch it on",
     Input("[main]\nExtractOnly=yes\nSetupFileName=missing.exe\n"),
     {{Severity::Warning, {"ExtractOnly=yes", "reads it as 0, which turns ExtractOnly off"}},
      {Severity::Error, {"SetupFileName=missing.exe"}}}},

    // The configuration text itself.
    {"invalid UTF-8",
     Input("[main]\nProductName=\xC3(\n"),
     {{Severity::Error, {"acme.ini: the configuration is not valid UTF-8"}}}},

    // Findings come in a fixed order: methods, stamps, sections and keys in
    // file order, then the setup program.
    {"order",
     [] {
         // The configuration puts a language section before [main] and SetupFileName before
         // SfxProgressPretty. The expected order therefore shows keys in file order, the setup
         // program last, and the method and stamp findings first.
         sfxpack::PackageCheckInput input =
             Input("[LANG_de_DE]\nSetupFileNam=x\n[main]\nSetupFileName=nope.exe\nSfxProgressPretty=on\n",
                   Listing({"setup.exe"}, {"Deflate"}));
         input.stamped.emplace_back("KVRID", "##DATA##");
         return input;
     }(),
     {{Severity::Error, {"Deflate"}},
      {Severity::Error, {"KVRID"}},
      {Severity::Warning, {"de_DE"}},
      {Severity::Warning, {"SetupFileNam,"}},
      {Severity::Warning, {"SfxProgressPretty=on"}},
      {Severity::Error, {"nope.exe"}}}},
};

// Each case is named after its description in camel case ("bzip2 method" is
// Bzip2Method), the only characters GoogleTest takes in a name.
std::string CaseName(const ::testing::TestParamInfo<BadCase>& info) {
    // Each run of characters that are not letters or digits is dropped and starts a new word whose
    // first letter is raised, so "missing 64-bit setup" gives Missing64BitSetup. Two descriptions
    // that differ only in such characters, or in the case of word starts, give the same name,
    // which GoogleTest rejects.
    std::string name;
    bool wordStart = true;
    for (const char* p = info.param.what; *p; ++p) {
        // The cast keeps bytes above 0x7F from reaching isalnum and toupper as negative values,
        // which those functions do not accept.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
        wordStart = false;
    }
    return name;
}

// Each row runs as Table/PackageCheckBadInput.GivesExactlyTheseFindings/ followed by its CaseName.
INSTANTIATE_TEST_SUITE_P(Table, PackageCheckBadInput, ::testing::ValuesIn(kBadCases), CaseName);

TEST(PackageCheck, GoodPackagesHaveNoFindings) {
    // Shows what the checker lets pass. Section and key names may be in any case. A setup path may
    // use forward slashes, other letter case, a trailing dot or ".." parts, as long as it still
    // reaches an archive file. A program may sit under product\. Absolute and placeholder paths
    // are not looked up. ExtractOnly=2 counts as on without a warning, unlike SfxProgressPretty=2,
    // so no program is sought. [main]'s default goes unused when every language names its own.
    // Plain stamps pass, the empty one included.
    const std::vector<std::pair<std::string, sfxpack::PackageCheckInput>> good = {
        {"every main key",
         Input("[main]\nProductName=\"Acme Tools\"\nCulture=de-DE\nShowUnzipLanguageDlg=1\nExtractOnly=0\n"
               "DefaultExtractDir=[PersonalFolder]\\Acme\nSfxProgressVisible=2\nSfxProgressPretty=0\n"
               "ForwardResourceDataFromSFX=1\nSetupShow=-1\nsetupfilename=Bin/SETUP.exe.\n"
               "SetupFileName64=.\\bin\\x64\\..\\setup64.exe\nSetupParams=/log \"[TempFolder]acme.log\"\n"
               "LogFile=[TempFolder]Acme-Setup.log\nWaitForAllProcesses=1\n",
               Listing({"bin\\", "bin\\setup.exe", "bin\\setup64.exe"}, {"LZMA2", "BCJ2", "LZMA"}))},
        {"languages",
         Input("; a comment\n[MAIN]\nProductName=Acme\n"
               "[LANG_de-DE]\nProductName=Acme DE\nProgressTitle=%d %% Entpacken\nProgressText=Bitte warten\n"
               "StartSetup=Start\nSetupShow=3\nSetupFileName=de\\setup.exe\nSetupParams=/de\n"
               "[lang_EN-us]\nSetupFileName=setup.exe\n[LANG_zh-TW]\n",
               Listing({"setup.exe", "de\\setup.exe"}))},
        {"setup below product", Input("[main]\n", Listing({"product\\", "product\\setup.exe"}))},
        {"every language has its own setup, main's default unused",
         Input("[main]\n[LANG_de-DE]\nSetupFileName=de\\s.exe\n[LANG_en-US]\nSetupFileName=en\\s.exe\n",
               Listing({"de\\s.exe", "en\\s.exe"}))},
        {"absolute and placeholder paths are left to the machine",
         Input("[main]\nSetupFileName=C:\\Tools\\x.exe\nSetupFileName64=[ExtractDir]x64\\x.exe\n"
               "[LANG_de-DE]\nSetupFileName=\\\\server\\share\\x.exe\n[LANG_en-US]\nSetupFileName=\\x.exe\n"
               "[LANG_fr-FR]\nSetupFileName=[ProgramFilesFolder]\\Acme\\x.exe\n",
               Listing({}))},
        {"extract only starts nothing", Input("[main]\nExtractOnly=2\n", Listing({"data.bin"}))},
        {"extract only with enciphered names",
         [] {
             sfxpack::PackageCheckInput input = Input("[main]\nExtractOnly=1\n", Listing({}));
             input.archive.encryptedNames = true;
             return input;
         }()},
        {"empty configuration", Input("", Listing({"setup.exe"}, {"Copy", "PPMD", "ARM64", "Delta"}))},
        {"plain stamps",
         [] {
             sfxpack::PackageCheckInput input = Input("[main]\n");
             input.stamped = {
                 {"KVRID", "EX-2026-0001"}, {"KVRID2", "ABCDEFGH12345678"}, {"KV_ZORBIX_PHASH", ""}};
             return input;
         }()},
    };
    for (const auto& [what, input] : good) {
        const std::vector<CheckFinding> findings = sfxpack::CheckPackageContents(input);
        EXPECT_TRUE(findings.empty()) << what << "\n" << Describe(findings);
    }
}

// The texts given to it here are key names re-encoded by EncodeUtf8 plus ASCII, which decode.
std::wstring Wide(const std::string& text) {
    return *riviru::DecodeUtf8(text);
}

// The checks and the stub read the same table: every key is accepted in the
// sections where the stub reads it and reported where it does not.
TEST(PackageCheck, AcceptsEachKeyExactlyWhereTheStubReadsIt) {
    // Each key in the shared table is written once into [main] and once into [LANG_en-US].
    for (const sfx::ConfigKeyInfo* key : sfx::kConfigKeys) {
        const std::string name = riviru::EncodeUtf8(key->name);
        // Values that the stub takes as given and that the checks accept.
        const std::string value = key->kind == sfx::ConfigValueKind::Text ? "setup.exe" : "1";
        for (const bool language : {false, true}) {
            const std::string section = language ? "LANG_en-US" : "main";
            const auto findings =
                sfxpack::CheckPackageContents(Input("[" + section + "]\n" + name + "=" + value + "\n"));
            const bool read = language ? key->inLanguage : key->inMain;
            if (read) {
                EXPECT_TRUE(findings.empty()) << name << " in [" << section << "]\n" << Describe(findings);
            } else {
                // Where the key is not read, there must be exactly one finding, the no-effect
                // warning that names it.
                ASSERT_EQ(findings.size(), 1u) << name << " in [" << section << "]\n" << Describe(findings);
                EXPECT_NE(findings[0].message.find(name + " has no effect here"), std::string::npos);
            }

            // What the stub reads for the pair is what the table promises:
            // the written value in the sections where the key is read.
            sfx::SfxConfig config;
            // The pair is parsed even where it is not read; only the sections that read it compare
            // the value back.
            config.Parse(Wide("[" + section + "]\n" + name + "=" + value + "\n"));
            if (!read) continue;
            if (key->kind == sfx::ConfigValueKind::Text) {
                EXPECT_EQ(sfx::ReadText(config, Wide(section), *key), L"setup.exe") << name;
            } else {
                EXPECT_EQ(sfx::ReadNumber(config, Wide(section), *key), 1) << name;
            }
        }
    }
}

// A number key with a word is reported with the value the stub's own reader
// gives, and an empty value (which counts as not given) is not reported.
TEST(PackageCheck, NumberWarningsGiveWhatTheStubReads) {
    for (const sfx::ConfigKeyInfo* key : sfx::kConfigKeys) {
        // Only number-valued keys read in [main] take part, because the warnings are checked
        // against ReadNumber on that section.
        if (key->kind == sfx::ConfigValueKind::Text || !key->inMain) continue;
        const std::string name = riviru::EncodeUtf8(key->name);
        // "yes" has no leading number, and "-12abc" has one with text after it. "99999999999" is
        // all digits but beyond the 32-bit range, and it is read however ReadNumber reads it.
        for (const std::string value : {"yes", "-12abc", "99999999999"}) {
            const std::string text = "[main]\n" + name + "=" + value + "\n";
            sfx::SfxConfig config;
            config.Parse(Wide(text));
            const std::int32_t read = sfx::ReadNumber(config, sfx::kMainSection, *key);
            const auto findings = sfxpack::CheckPackageContents(Input(text));
            // A flag is on only at 1, so a read value other than 0 or 1 earns a warning even for
            // the all-digit value; for the other kinds, the all-digit value passes.
            const bool flagOtherThanBit = key->kind == sfx::ConfigValueKind::Flag && read != 0 && read != 1;
            if (value == "99999999999" && !flagOtherThanBit) {
                EXPECT_TRUE(findings.empty()) << name << "=" << value << "\n" << Describe(findings);
                continue;
            }
            ASSERT_FALSE(findings.empty()) << name << "=" << value;
            // The message must quote the value read with a space before it, for example " 0" for
            // "yes".
            EXPECT_NE(findings[0].message.find(" " + std::to_string(read)), std::string::npos)
                << name << "=" << value << " reads " << read << "\n"
                << findings[0].message;
            if (key->kind != sfx::ConfigValueKind::Number) {
                // For every kind but Number, the message must also say whether the value turns the
                // key on or off, as ReadOnOff decides.
                const bool on = sfx::ReadOnOff(config, sfx::kMainSection, *key);
                EXPECT_NE(findings[0].message.find(std::string("turns ") + name + (on ? " on" : " off")),
                          std::string::npos)
                    << findings[0].message;
            }
        }
        // An empty value counts as not given, so it raises no finding.
        EXPECT_TRUE(sfxpack::CheckPackageContents(Input("[main]\n" + name + "=\n")).empty()) << name;
    }
}

}  // namespace
