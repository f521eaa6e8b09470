// The lookup from the command line, run as a shell runs it: output on a small data file compared
// whole, every exit status, no terminal at all, closed descriptors, a closed pipe, hostile bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/e2e_fixture.h"

namespace kestrun::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// CR LF lines, as the shipped file has them.
constexpr const char* kFixture =
    "5121TXAustin, Georgetown\r\n"
    "2141TXDallas, McKinney\r\n"
    "4162ONToronto\r\n"
    "44 3YYUnited Kingdom, Guernsey\r\n"
    "44 3ZZIsle of Man, Jersey\r\n"
    "39 3YYItaly\r\n"
    "9114YYEmergency\r\n"
    "0009YYHidden from every listing\r\n";

struct Result {
  std::string out, err;
  int status = -1;
};

class LookupTest : public E2eTest {
 protected:
  LookupTest() { WriteFile("K.DAT", kFixture); }

  // Runs `script` with bash in the test's directory, where "$K" is the program; standard output
  // and error go to files, and the script's status is the last command's.
  Result Shell(const std::string& script) const {
    const std::string command = "cd " + ShellQuote(directory_) + " && K=" + ShellQuote(ProgramPath()) +
                                " && LC_ALL=C.UTF-8 && export LC_ALL && { " + script +
                                "; } >stdout 2>stderr; echo $?";
    Result result;
    result.status = std::stoi(ShellOutput("bash -c " + ShellQuote(command)));
    result.out = ReadFile("stdout");
    result.err = ReadFile("stderr");
    return result;
  }
};

TEST_F(LookupTest, WholeListingsComparedWhole) {
  const Result rows = Shell("\"$K\" -l DataBase K.DAT");
  EXPECT_EQ(rows.out,
            "512   TX  Austin, Georgetown\n"
            "214   TX  Dallas, McKinney\n"
            "416   ON  Toronto\n"
            "44        United Kingdom, Guernsey\n"
            "          Isle of Man, Jersey\n"
            "39        Italy\n"
            "911       Emergency\n");
  EXPECT_EQ(rows.status, 0);
  EXPECT_EQ(rows.err, "");

  const Result tabs = Shell("\"$K\" -t -l 4 K.DAT");
  EXPECT_EQ(tabs.out,
            "44\t3\t\tUnited Kingdom, Guernsey\n"
            "44\t3\t\tIsle of Man, Jersey\n"
            "39\t3\t\tItaly\n");
  EXPECT_EQ(tabs.status, 0);

  // No padding: a listing of two entries prints two lines.
  EXPECT_EQ(Shell("\"$K\" --listing=us K.DAT").out, "512   TX  Austin, Georgetown\n214   TX  Dallas, McKinney\n");
}

TEST_F(LookupTest, SearchesTakeTheSearchBoxRules) {
  struct Case {
    const char* arguments;
    const char* output;
  } cases[] = {
      {"-f 214", "214   TX  Dallas, McKinney\n"},
      {"-f mckinney", "214   TX  Dallas, McKinney\n"},                           // any case
      {"-f tx -l non-us", ""},                                                     // the listing's kinds
      {"-l 1 -f ON", "416   ON  Toronto\n"},                                       // a state in the state column
      {"-f 'ITALY  '", "39        Italy\n"},                                       // trailing blanks dropped
      {"-tf toronto", "416\t2\tON\tToronto\n"},
      {"--find=emergency -l DataBase", "911       Emergency\n"},
      {"-f hidden", ""},                                                           // kind 9 is in no listing
      // A continuation line comes with its record, and a record with its continuation lines.
      {"-f jersey", "44        United Kingdom, Guernsey\n          Isle of Man, Jersey\n"},
      {"-t -f guernsey", "44\t3\t\tUnited Kingdom, Guernsey\n44\t3\t\tIsle of Man, Jersey\n"},
      // A whole phone number lists its code's entries.
      {"-f '+44 20 7946 0018'", "44        United Kingdom, Guernsey\n          Isle of Man, Jersey\n"},
      {"-f '(416) 555-0100' -l non", "416   ON  Toronto\n"},
  };
  for (const Case& c : cases) {
    const Result result = Shell(std::string("\"$K\" ") + c.arguments + " K.DAT");
    EXPECT_EQ(result.out, c.output) << c.arguments;
    EXPECT_EQ(result.status, result.out.empty() ? 1 : 0) << c.arguments;
    EXPECT_EQ(result.err, "") << c.arguments;
  }
}

TEST_F(LookupTest, DataFileFoundAsTheFullScreenProgramFindsIt) {
  fs::create_directories(Path("bin"));
  fs::create_directories(Path("empty"));
  WriteFile("bin/KESTRUN.DAT", kFixture);
  // Along PATH, from a directory without one; and in the current directory first.
  EXPECT_EQ(Shell("cd empty && PATH=../bin:/usr/bin:/bin \"$K\" -f 416").out, "416   ON  Toronto\n");
  WriteFile("empty/KESTRUN.DAT", "4162ONOttawa\r\n");
  EXPECT_EQ(Shell("cd empty && PATH=../bin:/usr/bin:/bin \"$K\" -f 416").out, "416   ON  Ottawa\n");
  // MONO after the options changes nothing in a lookup; a path beginning with '-' is ./-name.
  EXPECT_EQ(Shell("cd empty && \"$K\" -f 416 MONO").out, "416   ON  Ottawa\n");
  EXPECT_EQ(Shell("cd empty && \"$K\" -f 416 ../K.DAT mono").out, "416   ON  Toronto\n");
  WriteFile("-data", "4162ONKingston\r\n");
  EXPECT_EQ(Shell("\"$K\" -f 416 ./-data").out, "416   ON  Kingston\n");
  EXPECT_EQ(Shell("\"$K\" -f 416 -- -data").out, "416   ON  Kingston\n");
  EXPECT_EQ(Shell("\"$K\" -f 416 -data").status, 64);  // still an option
}

TEST_F(LookupTest, ExitStatusesAndTheirMessages) {
  const Result missing = Shell("\"$K\" -f 416 no-such.dat");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "kestrun: cannot open the data file no-such.dat: No such file or directory\n");

  fs::create_directories(Path("empty"));
  const Result none =
      Shell("cd empty && PATH=/nowhere HOME=/nowhere XDG_DATA_HOME= XDG_DATA_DIRS=/nowhere \"$K\" -f 416");
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "") << "no not-found line on standard output";
  EXPECT_EQ(none.err, "kestrun: KESTRUN.DAT not found in the current directory, along PATH or in the data directories\n");

  // A file that opens and then fails to read: the file-error code, as the full-screen program's.
  const Result unreadable = Shell("\"$K\" -f 416 /proc/self/mem");
  EXPECT_EQ(unreadable.status, 100);
  EXPECT_EQ(unreadable.err, "kestrun: cannot read the data file /proc/self/mem: Input/output error\n");

  struct Usage {
    const char* arguments;
    const char* problem;
  } usages[] = {
      {"--bogus", "unknown option '--bogus'"},
      {"-f", "option '-f' needs a search text"},
      {"-f ''", "the search text is empty"},
      {"-f 1234567890123456789012345", "the search text is longer than 24 characters"},
      {"-l 9", "unknown listing '9' (AreaCodes, US/AreaCode, Non-US/A-Cd, CountryCode, DataBase or 1-5)"},
  };
  for (const Usage& usage : usages) {
    const Result result = Shell(std::string("\"$K\" ") + usage.arguments);
    EXPECT_EQ(result.status, 64) << usage.arguments;
    EXPECT_EQ(result.out, "") << usage.arguments;
    EXPECT_EQ(result.err, std::string("kestrun: ") + usage.problem + "\nTry 'kestrun --help'.\n") << usage.arguments;
  }

  const Result full = Shell("\"$K\" -l 5 K.DAT >/dev/full");
  EXPECT_EQ(full.status, 74);
  EXPECT_EQ(full.err, "kestrun: cannot write to standard output: No space left on device\n");
}

// The reader has gone before the first write: the program ends by SIGPIPE and says nothing, also
// when it was started with SIGPIPE ignored.
TEST_F(LookupTest, AClosedPipeEndsQuietly) {
  for (const char* ignore : {"", "trap '' PIPE; "}) {
    const Result result = Shell(std::string(ignore) +
                                "set -o pipefail; { sleep 0.3; exec \"$K\" -l 5 K.DAT 2>stderr.program; } | true; "
                                "echo \"status ${PIPESTATUS[0]}\"");
    EXPECT_EQ(result.out, "status 141\n") << ignore;
    EXPECT_EQ(ReadFile("stderr.program"), "") << ignore;
  }
  const Result head = Shell("\"$K\" -f 416 K.DAT | head -1");
  EXPECT_EQ(head.out, "416   ON  Toronto\n");
  EXPECT_EQ(head.err, "");
}

TEST_F(LookupTest, NeedsNoTerminalAndNoOpenDescriptors) {
  // A new session without a controlling terminal, input and output not terminals either.
  const Result detached = Shell("setsid -w \"$K\" -f 416 K.DAT </dev/null");
  EXPECT_EQ(detached.status, 0) << detached.err;
  EXPECT_EQ(detached.out, "416   ON  Toronto\n");
  EXPECT_EQ(detached.err, "");
  const Result help = Shell("cd / && setsid -w env PATH=/nowhere \"$K\" --help </dev/null");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: kestrun [OPTIONS] [DATAFILE] [MONO]\n", 0), 0u) << help.out;
  EXPECT_EQ(Shell("setsid -w env PATH=/nowhere \"$K\" -V </dev/null").out, "kestrun 2.00\n");

  // Standard input and error closed: the lookup works. Standard output closed: the data file
  // must not take its place (the lines would go nowhere, or the write would fail).
  const Result closedInput = Shell("\"$K\" -f 416 K.DAT <&- 2>&-");
  EXPECT_EQ(closedInput.status, 0);
  EXPECT_EQ(closedInput.out, "416   ON  Toronto\n");
  EXPECT_EQ(Shell("\"$K\" -l 5 K.DAT >&- 2>&-; echo \"status $?\" >&2").err, "status 0\n");
  EXPECT_EQ(ReadFile("K.DAT"), kFixture);
}

// Control bytes, escapes and bytes 127 to 255 in the data file come out as glyphs: UTF-8 in a
// UTF-8 locale, plain ASCII otherwise; never as themselves.
TEST_F(LookupTest, HostileBytesNeverReachStandardOutput) {
  WriteFile("H.DAT", "\x1b[21TX\x1b]0;owned\x07\x9b" "31m\x7f\x80\xff\x00\x08\x0e\t|\r\n"
                     "\x9b\x9b\x9b" "1ZZ\x1b" "c\x1bP\x90\x9c\x05\r\n"s);
  for (const char* locale : {"C.UTF-8", "C", "POSIX", "en_US.UTF-8"}) {
    for (const char* form : {"", "-t "}) {
      const Result result =
          Shell(std::string("LC_ALL=") + locale + " LANG= \"$K\" " + form + "-l 5 H.DAT");
      EXPECT_EQ(result.status, 0) << locale << form;
      EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2) << locale << form;
      const bool ascii = std::string(locale).find("UTF-8") == std::string::npos;
      for (unsigned char byte : result.out) {
        EXPECT_TRUE(byte == '\n' || (byte == '\t' && *form != '\0') || (byte >= 0x20 && byte != 0x7f))
            << locale << form << " byte " << int(byte);
        if (ascii) {
          EXPECT_LT(byte, 0x80) << locale << form;
        }
      }
      if (ascii && *form == '\0') {
        // The bell shows nothing; the backspace steps back onto the NUL's blank, which the next
        // glyph then covers, as on the screen.
        EXPECT_EQ(result.out, "<[2   TX  <]0;ownedc31m^C *o|\n          <c<PEL*\n") << locale;
      }
    }
  }
}

TEST_F(LookupTest, InstalledCopyLooksUpAndCompletes) {
  const fs::path buildDir = fs::path(KESTRUN_BINARY).parent_path();
  const std::string prefix = Path("prefix");
  const std::string install =
      ShellOutput("cmake --install " + ShellQuote(buildDir.string()) + " --prefix " + ShellQuote(prefix) +
                  " >/dev/null 2>&1; echo $?");
  ASSERT_EQ(install, "0\n");
  fs::create_directories(Path("empty"));
  const Result installed = Shell("cd empty && PATH=" + ShellQuote(prefix + "/bin") + ":/usr/bin:/bin " +
                                 ShellQuote(prefix + "/bin/kestrun") + " -t -f 512 -l us");
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_NE(installed.out.find("512\t1\tTX\tAustin"), std::string::npos) << installed.out;

  const std::string completion = prefix + "/share/bash-completion/completions/kestrun";
  ASSERT_TRUE(fs::exists(completion));
  const Result completed = Shell("source " + ShellQuote(completion) +
                                 "; COMP_WORDS=(kestrun -l C); COMP_CWORD=2; _kestrun; echo \"${COMPREPLY[*]}\"; "
                                 "COMP_WORDS=(kestrun --he); COMP_CWORD=1; _kestrun; echo \"${COMPREPLY[*]}\"");
  EXPECT_EQ(completed.out, "CountryCode\n--help\n");
}

}  // namespace
}  // namespace kestrun::e2e
