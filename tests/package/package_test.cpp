// tools/package.sh end to end: the .deb holds what a Debian tool ships, every file owned by root,
// lintian finds no error or warning in it, and a copy unpacked with dpkg -x runs from any directory
// on its own data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/installed_copy.h"
#include "tests/e2e/tmux_session.h"

namespace kestrun::e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* toolsPresent =
        "for c in dpkg-deb dpkg-shlibdeps lintian readelf; do command -v $c >/dev/null || exit 1; done";
    if (std::system(toolsPresent) != 0)
      GTEST_SKIP() << "needs dpkg-dev, lintian and binutils (tools/test.sh installs them)";
    std::string pattern = (fs::temp_directory_path() / "kestrun-package-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  }

  // Runs `command` and returns its output (standard error included) and exit status.
  static std::pair<std::string, int> Run(const std::string& command) {
    const std::vector<std::string> lines = Lines(ShellOutput(command + " 2>&1; echo \"status $?\""));
    std::string output;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) output += lines[i] + "\n";
    const int status = lines.empty() ? -1 : std::stoi(lines.back().substr(7));
    return {output, status};
  }

  fs::path scratch_;
};

TEST_F(PackageTest, BuildsALintianCleanPackageWhoseUnpackedCopyRunsOnItsOwnData) {
  const fs::path source = KESTRUN_SOURCE_DIR;
  const auto [output, status] =
      Run(ShellQuote((source / "tools/package.sh").string()) + " " + ShellQuote(KESTRUN_PACKAGE_DIR));
  ASSERT_EQ(status, 0) << output;
  const fs::path deb = Lines(output).back();
  ASSERT_TRUE(fs::is_regular_file(deb)) << output;
  const std::string quotedDeb = ShellQuote(deb.string());

  // The file list, the modes and the owners.
  std::map<std::string, std::string> files;
  for (const std::string& line : Lines(ShellOutput("dpkg-deb -c " + quotedDeb))) {
    std::istringstream fields(line);
    std::string mode, owner, size, date, time, path;
    fields >> mode >> owner >> size >> date >> time >> path;
    EXPECT_EQ(owner, "root/root") << line;
    if (mode.front() == '-') files[path] = mode;
    if (mode.front() == 'd') {
      EXPECT_EQ(mode, "drwxr-xr-x") << line;
    }
  }
  const std::map<std::string, std::string> expected = {
      {"./usr/bin/kestrun", "-rwxr-xr-x"},
      {"./usr/share/kestrun/KESTRUN.DAT", "-rw-r--r--"},
      {"./usr/share/man/man1/kestrun.1.gz", "-rw-r--r--"},
      {"./usr/share/bash-completion/completions/kestrun", "-rw-r--r--"},
      {"./usr/share/doc/kestrun/copyright", "-rw-r--r--"},
      {"./usr/share/doc/kestrun/changelog.gz", "-rw-r--r--"},
  };
  EXPECT_EQ(files, expected);

  // The control fields; the dependencies come from the binary.
  for (const char* field :
       {"Version", "Architecture", "Maintainer", "Installed-Size", "Section", "Priority", "Description"})
    EXPECT_NE(ShellOutput("dpkg-deb -f " + quotedDeb + " " + field), "") << field;
  EXPECT_EQ(ShellOutput("dpkg-deb -f " + quotedDeb + " Package"), "kestrun\n");
  EXPECT_EQ(ShellOutput("dpkg-deb -f " + quotedDeb + " Depends").rfind("libc6 (>= ", 0), 0u);
  const std::string version =
      ShellOutput("dpkg-parsechangelog -l " + ShellQuote((source / "tools/debian/changelog").string()) + " -S Version");
  EXPECT_EQ(ShellOutput("dpkg-deb -f " + quotedDeb + " Version"), version);
  EXPECT_EQ(deb.filename().string(), "kestrun_" + version.substr(0, version.size() - 1) + "_" +
                                         Lines(ShellOutput("dpkg --print-architecture")).front() + ".deb");

  // lintian: no error and no warning (an override would need its reason in tools/debian/).
  const auto [lintian, lintianStatus] = Run("lintian --fail-on error,warning " + quotedDeb);
  EXPECT_EQ(lintianStatus, 0) << lintian;
  for (const std::string& line : Lines(lintian)) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
  }

  // The unpacked files: a stripped binary, the sources' data, page, copyright and changelog.
  const fs::path root = scratch_ / "root";
  ASSERT_EQ(Run("dpkg -x " + quotedDeb + " " + ShellQuote(root.string())).second, 0);
  const fs::path program = root / "usr/bin/kestrun";
  EXPECT_EQ(ShellOutput("readelf -S --wide " + ShellQuote(program.string()) + " | grep -cE '\\.(symtab|debug_info) '"),
            "0\n")
      << "not stripped";
  const std::string shippedData = ReadWholeFile(source / "KESTRUN.DAT");
  EXPECT_TRUE(ReadWholeFile(root / "usr/share/kestrun/KESTRUN.DAT") == shippedData) << "KESTRUN.DAT differs";
  EXPECT_EQ(ReadWholeFile(root / "usr/share/doc/kestrun/copyright"), ReadWholeFile(source / "tools/debian/copyright"));
  EXPECT_EQ(ShellOutput("gzip -dc " + ShellQuote((root / "usr/share/doc/kestrun/changelog.gz").string())),
            ReadWholeFile(source / "tools/debian/changelog"));
  EXPECT_TRUE(ShellOutput("gzip -dc " + ShellQuote((root / "usr/share/man/man1/kestrun.1.gz").string())) ==
              ReadWholeFile(source / "doc/kestrun.1"))
      << "the manual page differs";

  // Started from an empty directory, PATH not naming it and the XDG variables at empty folders:
  // only its own location leads it to usr/share/kestrun/.
  {
    TmuxSession session("exec " + IsolatedProgramCommand(program, scratch_), EmptyWorkingDirectory(scratch_));
    ExpectMenuOnData(session, shippedData);
  }
  // And without that file nothing else leads it to one, so nothing on this machine made it pass.
  // The shell stays after the program, so that the box it leaves cannot be lost with the pane.
  fs::remove(root / "usr/share/kestrun/KESTRUN.DAT");
  TmuxSession missing(IsolatedProgramCommand(program, scratch_) + "; echo \"exit status $?\"; read _",
                      EmptyWorkingDirectory(scratch_));
  EXPECT_TRUE(missing.WaitFor("exit status 2")) << testing::PrintToString(missing.Rows());
  EXPECT_EQ(missing.Text(11, 27, 52), "UNABLE TO LOCATE DATA FILE") << testing::PrintToString(missing.Rows());
}

}  // namespace
}  // namespace kestrun::e2e
