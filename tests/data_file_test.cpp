// Finding, opening and loading the data file, and the box shown when it cannot be opened.
#include "data/data_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include <cerrno>
#include <climits>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "console/program_exit.h"
#include "data/file_error_codes.h"
#include "data/search_path.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kestrun-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

struct Fields {
  std::string code, kind, state, description;
  friend bool operator==(const Fields&, const Fields&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << '[' << f.code << '|' << f.kind << '|' << f.state << '|' << f.description << ']';
  }
};

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startDirectory = fs::current_path();
    IsolateSearch();
  }
  void TearDown() override { fs::current_path(startDirectory); }

  // Loads `bytes` as the data file and returns the records held.
  std::vector<Fields> Load(const std::string& bytes) {
    const std::string path = dir / "KESTRUN.DAT";
    WriteFile(path, bytes);
    return LoadFrom(path);
  }
  std::vector<Fields> LoadFrom(const std::string& path) {
    found.Assign(path);
    Open();
    LoadRecords(state->records, opened);
    return Records();
  }
  // Opens `found` as start-up does; `opened` is the descriptor.
  void Open() { opened = OpenDataFile(state->console, state->flags.MonoMode, state->dataFile, found); }
  std::vector<Fields> Records() const {
    std::vector<Fields> records;
    for (int i = 0; i < state->records.RecordCount; ++i) {
      const AreaRecord& r = state->records.RecordTable[i];
      records.push_back({std::string(r.Code.View()), std::string(r.Kind.View()), std::string(r.State.View()),
                         std::string(r.Description.View())});
    }
    return records;
  }
  std::string Lines(int count) const {
    std::string text;
    for (int i = 1; i <= count; ++i) text += std::to_string(100000 + i).substr(1) + "\r\n";
    return text;
  }

  // A view of `text` that lives as long as the test: the search environment holds views.
  std::string_view Kept(std::string text) { return kept.emplace_back(std::move(text)); }
  // Points every place of the search after PATH at an empty directory, so that a data file
  // installed on this machine cannot be found.
  void IsolateSearch() {
    fs::create_directories(dir / "empty");
    SearchEnvironment& search = state->dataFile.Search;
    search.path = "";
    search.xdgDataHome = Kept(dir / "empty");
    search.home = Kept(dir / "empty");
    search.xdgDataDirs = Kept(dir / "empty");
    search.defaultDataDirs = Kept(dir / "empty");
    search.programFile.Assign(dir / "empty/kestrun");
  }

  TempDir dir;
  fs::path startDirectory;
  ScriptedBackend backend;
  std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>(backend);
  DataFilePath found;  // what LocateDataFile returned
  int opened = -1;     // what OpenDataFile returned
  std::deque<std::string> kept;
};

// The descriptor the next open would get: a descriptor left open shows as a higher one.
int LowestFreeDescriptor() {
  const int fd = dup(0);
  close(fd);
  return fd;
}

TEST_F(DataFileTest, LinesSplitIntoFixedWidthFields) {
  const std::string description32 = "Austin, Round Rock, Georgetown..";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Fields> expected;
  } cases[] = {
      {"CR LF, last line without an end", "512 1TXAustin\r\n416 2ONToronto",
       {{"512", " ", "1T", "XAustin"}, {"416", " ", "2O", "NToronto"}}},
      {"fields by position", "5121TXAustin\r\n", {{"512", "1", "TX", "Austin"}}},
      {"short lines fill the fields they reach", "212\r\n21\r\n2121\r\n21212\r\n",
       {{"212", "", "", ""}, {"21", "", "", ""}, {"212", "1", "", ""}, {"212", "1", "2", ""}}},
      {"long line cut at 38", "5121TX" + description32 + "IGNORED\r\n4162ONToronto\r\n",
       {{"512", "1", "TX", description32}, {"416", "2", "ON", "Toronto"}}},
      {"empty lines count", "\r\n\r\n5121TX\r", {{"", "", "", ""}, {"", "", "", ""}, {"512", "1", "TX", ""}}},
      {"a lone CR", "\r", {{"", "", "", ""}}},
      {"LF only", "5121TX\n4162ON\n", {{"512", "1", "TX", ""}, {"416", "2", "ON", ""}}},
      {"CR only", "5121TX\r4162ON", {{"512", "1", "TX", ""}, {"416", "2", "ON", ""}}},
      {"CR LF LF is two line ends", "512\r\n\n416", {{"512", "", "", ""}, {"", "", "", ""}, {"416", "", "", ""}}},
      {"LF CR is two line ends", "512\n\r416", {{"512", "", "", ""}, {"", "", "", ""}, {"416", "", "", ""}}},
      {"blanks kept as read", "33 3YY  France  \r\n", {{"33 ", "3", "YY", "  France  "}}},
      {"0x1A inside a line ends it and the data", "5121TX\r\n416\x1A" "2ONToronto\r\n7131TX\r\n",
       {{"512", "1", "TX", ""}, {"416", "", "", ""}}},
      {"0x1A at a line start makes no record", "5121TX\r\n\x1A" "4162ON\r\n", {{"512", "1", "TX", ""}}},
      {"0x1A past the 38th character", std::string(50, 'x') + "\x1A\r\n4162ON\r\n",
       {{"xxx", "x", "xx", std::string(32, 'x')}}},
      {"0x1A right after a CR", "512\r\x1A\n416", {{"512", "", "", ""}}},
      {"empty file", "", {}},
      {"0x1A first", "\x1A" "5121TX\r\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.bytes), c.expected) << c.name;
}

TEST_F(DataFileTest, KeepsTheFirst760RecordsOfAnyNumber) {
  for (int lines : {759, 760, 761, 800, 100000}) {
    const std::vector<Fields> records = Load(Lines(lines));
    ASSERT_EQ(records.size(), static_cast<std::size_t>(std::min(lines, kMaxRecords))) << lines;
    EXPECT_EQ(records.front(), (Fields{"000", "0", "1", ""})) << lines;
    EXPECT_EQ(records.back().code + records.back().kind + records.back().state,
              std::to_string(100000 + static_cast<int>(records.size())).substr(1))
        << lines;
  }
}

TEST_F(DataFileTest, StopsReadingOnceTheTableIsFull) {
  // The pipe stays open and empty after the 760th line: reading on would fail with EAGAIN.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text = Lines(kMaxRecords);
  ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  LoadRecords(state->records, fds[0]);
  EXPECT_EQ(state->records.RecordCount, kMaxRecords);
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1) << "the file is closed";
  close(fds[1]);
}

long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(DataFileTest, AVeryLongLineLoadsInBoundedMemory) {
  const std::string path = dir / "KESTRUN.DAT";
  constexpr off_t kSize = 256L << 20;
  WriteFile(path, "5121TXAustin");
  const std::string tail = "\r\n4162ONToronto\r\n";
  {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kSize), 0);  // a hole of zero bytes, still one line
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), kSize), static_cast<ssize_t>(tail.size()));
    close(fd);
  }
  const long before = PeakResidentKilobytes();
  const std::vector<Fields> records = LoadFrom(path);
  EXPECT_LT(PeakResidentKilobytes() - before, 16 * 1024) << "kilobytes of growth";
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (Fields{"512", "1", "TX", "Austin" + std::string(26, '\0')}));
  EXPECT_EQ(records[1], (Fields{"416", "2", "ON", "Toronto"}));
}

TEST_F(DataFileTest, HolesOfASparseFileLoadAsTheirZerosWithoutBeingReadThrough) {
  // A terabyte of holes: read through, it would take many minutes.
  const std::string path = dir / "KESTRUN.DAT";
  constexpr off_t kTerabyte = off_t{1} << 40;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  const std::string first = "5121TX", second = "Austin\r\n4162ON", third = "Toronto\r\n";
  off_t at = 0;
  for (const std::string* part : {&first, &second, &third}) {
    ASSERT_EQ(pwrite(fd, part->data(), part->size(), at), static_cast<ssize_t>(part->size()));
    at += static_cast<off_t>(part->size()) + (part == &first ? kTerabyte : part == &second ? 10 : 0);
  }
  ASSERT_EQ(ftruncate(fd, at + kTerabyte), 0);  // and a hole to the end: a last line of zeros
  close(fd);
  const int probe = open(path.c_str(), O_RDONLY);
  const off_t data = lseek(probe, 1 << 20, SEEK_DATA);  // past the first block, which holds data
  close(probe);
  if (data < kTerabyte) GTEST_SKIP() << "the file system does not report holes: " << data << " in " << path;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Fields> records = LoadFrom(path);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (Fields{"512", "1", "TX", std::string(32, '\0')}));  // Austin is past the 38th
  EXPECT_EQ(records[1], (Fields{"416", "2", "ON", std::string(10, '\0') + "Toronto"}));
  EXPECT_EQ(records[2], (Fields{std::string(3, '\0'), std::string(1, '\0'), std::string(2, '\0'), std::string(32, '\0')}));
}

TEST_F(DataFileTest, FifoWithoutWriterOpensAndLoadsNothing) {
  const std::string path = dir / "KESTRUN.DAT";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(LoadFrom(path), std::vector<Fields>{});
}

TEST_F(DataFileTest, ReadErrorsAreFatalWithTheirFileErrorCode) {
  const int directory = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  const int closed = dup(directory);
  close(closed);
  struct Case {
    const char* name;
    int fd;  // -1: open /proc/self/mem, which opens and then fails to read at offset 0
    int code;
  } cases[] = {
      {"memory file", -1, kOtherReadError},
      {"directory", directory, kOtherReadError},
      {"closed descriptor", closed, 6},
  };
  for (const Case& c : cases) {
    if (c.fd < 0) {
      found.Assign("/proc/self/mem");
      Open();
    } else {
      opened = c.fd;
    }
    try {
      LoadRecords(state->records, opened);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.code, c.code) << c.name;
    }
    EXPECT_EQ(fcntl(opened, F_GETFD), -1) << c.name << ": the file is closed";
  }
}

TEST(FileErrorCodeTest, MapsErrnoToTheExitCodes) {
  struct Case {
    int errnoValue, code;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4},   {EACCES, 5},
               {EPERM, 5},  {EBADF, 6},   {EIO, 100}, {EISDIR, 100}, {EAGAIN, 100}};
  for (const Case& c : cases) EXPECT_EQ(FileErrorCode(c.errnoValue), c.code) << c.errnoValue;
}

// --- Locating --------------------------------------------------------------------------------

class LocateTest : public DataFileTest {
 protected:
  // An empty working directory, so the bare name misses unless a test puts the file there.
  void SetUp() override {
    DataFileTest::SetUp();
    fs::create_directory(dir / "work");
    fs::current_path(dir / "work");
  }
  void Locate(const std::string& pathVariable, std::optional<std::string_view> argument = std::nullopt) {
    state->dataFile.Search.path = Kept(pathVariable);
    found = LocateDataFile(state->console, state->dataFile, argument);
  }
  std::string Row1() const { return RowText(state->console.GetScreen(), 1, 1, 25); }
};

TEST_F(LocateTest, SearchOrderAndTheNameTried) {
  WriteFile(dir / "a/KESTRUN.DAT", "");
  WriteFile(dir / "b/KESTRUN.DAT", "");
  fs::create_directories(dir / "d/KESTRUN.DAT");  // a directory is no hit
  const std::string a = dir / "a", b = dir / "b", d = dir / "d", none = dir / "none";
  struct Case {
    std::string pathVariable, found;
  } cases[] = {
      {a + ":" + b, a + "/KESTRUN.DAT"},
      {none + ":" + b, b + "/KESTRUN.DAT"},
      {b + "/:" + a, b + "/KESTRUN.DAT"},  // no second '/'
      {d + ":" + b, b + "/KESTRUN.DAT"},
      {"::" + a, a + "/KESTRUN.DAT"},
      {none + "::" + none + ":" + a + ":", a + "/KESTRUN.DAT"},
  };
  for (const Case& c : cases) {
    Locate(c.pathVariable);
    EXPECT_EQ(found.View(), c.found) << c.pathVariable;
    EXPECT_EQ(state->dataFile.DataPath.View(), c.found.substr(0, 38)) << c.pathVariable;
  }
  EXPECT_EQ(Row1(), std::string(25, ' ')) << "no not-found line";

  WriteFile(dir / "work/KESTRUN.DAT", "");
  Locate(a);
  EXPECT_EQ(found.View(), "KESTRUN.DAT") << "the current directory comes first";
  EXPECT_EQ(state->dataFile.DataPath.View(), "KESTRUN.DAT");
}

// Each place after PATH is tried only when every place before it has no file; the not-found line
// comes only when none has one.
TEST_F(LocateTest, AfterPathTheDataDirectoriesAndLastTheProgramsOwnPrefix) {
  const std::string dataHome = dir / "data-home", first = dir / "dirs1", second = dir / "dirs2",
                    prefix = dir / "prefix";
  SearchEnvironment& search = state->dataFile.Search;
  search.xdgDataHome = Kept(dataHome);
  search.home = Kept(dir / "home");  // not tried while XDG_DATA_HOME is set
  WriteFile(dir / "home/.local/share/kestrun/KESTRUN.DAT", "");
  search.xdgDataDirs = Kept(first + ":" + second);
  search.programFile.Assign(prefix + "/bin/kestrun");
  struct Place {
    std::string file, found;
  } places[] = {
      {dir / "work/KESTRUN.DAT", "KESTRUN.DAT"},
      {dir / "path/KESTRUN.DAT", dir / "path/KESTRUN.DAT"},
      {dataHome + "/kestrun/KESTRUN.DAT", dataHome + "/kestrun/KESTRUN.DAT"},
      {first + "/kestrun/KESTRUN.DAT", first + "/kestrun/KESTRUN.DAT"},
      {second + "/kestrun/KESTRUN.DAT", second + "/kestrun/KESTRUN.DAT"},
      {prefix + "/share/kestrun/KESTRUN.DAT", prefix + "/share/kestrun/KESTRUN.DAT"},
  };
  for (const Place& place : places) WriteFile(place.file, "");
  for (const Place& place : places) {
    Locate(dir / "path");
    EXPECT_EQ(found.View(), place.found);
    EXPECT_EQ(Row1(), std::string(25, ' ')) << "no not-found line when " << place.found << " is there";
    fs::remove(place.file);
  }
  Locate(dir / "path");
  EXPECT_TRUE(found.Empty());
  EXPECT_EQ(Row1(), "KESTRUN.DAT not found    ");
}

TEST_F(LocateTest, UnsetEmptyAndRelativeVariables) {
  const std::string home = dir / "home", dataHome = dir / "data-home", dirs = dir / "dirs", prefix = dir / "prefix";
  const std::string inHome = home + "/.local/share/kestrun/KESTRUN.DAT", inDirs = dirs + "/kestrun/KESTRUN.DAT",
                    besideProgram = prefix + "/share/kestrun/KESTRUN.DAT";
  WriteFile(inHome, "");
  WriteFile(inDirs, "");
  WriteFile(besideProgram, "");
  fs::create_directories(dataHome + "/kestrun");  // set, but without the file
  // Relative names would find these from the working directory; the XDG rules ignore them.
  WriteFile(dir / "work/relative/kestrun/KESTRUN.DAT", "");
  WriteFile(dir / "work/relative/share/kestrun/KESTRUN.DAT", "");
  struct Case {
    const char* name;
    std::string xdgDataHome, home, xdgDataDirs, programFile, found;
  } cases[] = {
      {"XDG_DATA_HOME unset: ~/.local/share", "", home, dirs, "", inHome},
      {"HOME ending in a slash", "", home + "/", dirs, "", inHome},
      {"XDG_DATA_HOME set: no default from HOME", dataHome, home, dirs, "", inDirs},
      {"XDG_DATA_HOME relative counts as unset", "relative", home, dirs, "", inHome},
      {"XDG_DATA_HOME and HOME unset", "", "", dirs, "", inDirs},
      {"empty, relative and slash-ended entries of XDG_DATA_DIRS", "", "", "::relative:" + dirs + "/:", "", inDirs},
      {"XDG_DATA_DIRS unset: its default list", "", "", "", prefix + "/bin/kestrun", inDirs},
      {"program path unknown", "", "", dataHome, "", ""},
      {"program path relative", "", "", dataHome, "relative/bin/kestrun", ""},
  };
  for (const Case& c : cases) {
    SearchEnvironment& search = state->dataFile.Search;
    search.xdgDataHome = Kept(c.xdgDataHome);
    search.home = Kept(c.home);
    search.xdgDataDirs = Kept(c.xdgDataDirs);
    search.defaultDataDirs = Kept(dir / "none:" + dirs);  // in place of /usr/local/share:/usr/share
    search.programFile.Assign(c.programFile);
    Locate("");
    EXPECT_EQ(found.View(), c.found) << c.name;
  }
}

TEST(SearchEnvironmentTest, TakesTheVariablesAndTheProgramsPath) {
  const char* names[] = {"PATH", "XDG_DATA_HOME", "HOME", "XDG_DATA_DIRS"};
  std::vector<std::optional<std::string>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }

  for (const char* name : names) setenv(name, (std::string("/value/of/") + name).c_str(), 1);
  SearchEnvironment set;
  ReadSearchEnvironment(set);
  EXPECT_EQ(set.path, "/value/of/PATH");
  EXPECT_EQ(set.xdgDataHome, "/value/of/XDG_DATA_HOME");
  EXPECT_EQ(set.home, "/value/of/HOME");
  EXPECT_EQ(set.xdgDataDirs, "/value/of/XDG_DATA_DIRS");
  EXPECT_EQ(set.defaultDataDirs, "/usr/local/share:/usr/share");
  EXPECT_TRUE(set.programFileFromProc);
  SystemPath programFile;
  ReadProgramFile(programFile);
  EXPECT_EQ(programFile.View(), fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(std::string_view(programFile.CString()), programFile.View());

  for (const char* name : names) unsetenv(name);
  SearchEnvironment unset;
  ReadSearchEnvironment(unset);
  for (std::string_view value : {unset.path, unset.xdgDataHome, unset.home, unset.xdgDataDirs}) EXPECT_EQ(value, "");

  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
  }
}

TEST(DataFileNameTest, EachEntryAsItStandsWithOneSlash) {
  struct Case {
    std::string_view entry, name;
  } cases[] = {
      {"", "/KESTRUN.DAT"},           {"/", "/KESTRUN.DAT"},
      {"/usr/bin", "/usr/bin/KESTRUN.DAT"}, {"/usr/bin/", "/usr/bin/KESTRUN.DAT"},
      {" my dir ", " my dir /KESTRUN.DAT"}, {".", "./KESTRUN.DAT"},
  };
  SystemPath name;
  for (const Case& c : cases) {
    ASSERT_TRUE(DataFileNameInEntry(c.entry, name)) << c.entry;
    EXPECT_EQ(name.View(), c.name);
    EXPECT_EQ(std::string_view(name.CString()), c.name) << "NUL-terminated";
  }
  EXPECT_FALSE(DataFileNameInEntry(std::string(kMaxPath, 'x'), name)) << "too long to try";
}

TEST_F(LocateTest, NotFoundWritesALineAndTheArgumentStillWins) {
  state->console.MoveTo(3, 1);
  Locate(dir / "none");
  EXPECT_EQ(Row1(), "  KESTRUN.DAT not found  ");
  EXPECT_EQ(state->console.CursorColumn(), 1);
  EXPECT_EQ(state->console.CursorRow(), 2);
  EXPECT_EQ(state->dataFile.DataPath.View(), std::string(38, ' '));
  EXPECT_TRUE(found.Empty());

  const std::string argument = dir / "elsewhere/KESTRUN.DAT";
  WriteFile(argument, "5121TX\r\n");
  Locate(dir / "none", argument);
  EXPECT_EQ(found.View(), argument);
  EXPECT_EQ(state->dataFile.DataPath.View(), argument.substr(0, 38));
  EXPECT_EQ(LoadFrom(std::string(found.View())).size(), 1u);

  WriteFile(dir / "work/KESTRUN.DAT", "");
  Locate("", std::string_view("other.dat"));
  EXPECT_EQ(found.View(), "other.dat") << "the argument wins over a hit";
}

TEST_F(LocateTest, OpensTheFullPathEvenWhenLongerThan38Characters) {
  const std::string deep = dir / "a-directory-name-well-past-the-box-width/and-deeper";
  WriteFile(deep + "/KESTRUN.DAT", "5121TXAustin\r\n4162ONToronto\r\n");
  Locate(dir / "none:" + deep);
  ASSERT_GT(found.Length(), 38u);
  EXPECT_EQ(found.View(), deep + "/KESTRUN.DAT");
  EXPECT_EQ(state->dataFile.DataPath.View(), found.View().substr(0, 38));
  Open();
  LoadRecords(state->records, opened);
  EXPECT_EQ(state->records.RecordCount, 2);
}

// --- The missing-file box --------------------------------------------------------------------

class MissingFileBoxTest : public DataFileTest {
 protected:
  // Runs the open of `argument`, which must fail, and returns the exit status it ends with.
  int OpenFails(std::string_view argument) {
    IsolateSearch();
    found = LocateDataFile(state->console, state->dataFile, argument);
    try {
      Open();
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
    ADD_FAILURE() << "opened " << argument;
    return -1;
  }
  const Screen& Shown() const { return backend.Presented(); }
};

// One row of the box between its sides: `inside` padded to the frame's inner width of 34, then
// the window's 37th column.
std::string Framed(const std::string& inside) { return "│" + inside + std::string(34 - inside.size(), ' ') + "│ "; }

TEST_F(MissingFileBoxTest, BoxShowsTheFirst38CharactersOfThePathInBothSchemes) {
  std::string bar;
  for (int i = 0; i < 34; ++i) bar += "═";
  const std::string top = "╒" + bar + "╕ ", side = Framed(""), bottom = "╘" + bar + "╛ ";
  const std::string unable = Framed("    UNABLE TO LOCATE DATA FILE");
  struct Case {
    bool mono;
    std::string argument;
    std::string row4, row5;  // screen columns 22 to 58
    char row4LastBack;       // the path may run over the window's 37th column
  } cases[] = {
      {false, "nowhere/KESTRUN.DAT", Framed("    \"nowhere/KESTRUN.DAT\""), Framed("   FIX YOUR PATH STATEMENT"), '1'},
      // 38 characters run past the window's edge and on into row 5, over both frame sides.
      {false, "abcdefghijklmnopqrstuvwxyz0123456789AB-cut", "│    \"abcdefghijklmnopqrstuvwxyz01234",
       "5678FIX YOUR PATH STATEMENT        │ ", '4'},
      {true, "nowhere/KESTRUN.DAT", Framed("    \"nowhere/KESTRUN.DAT\""), Framed("   FIX YOUR PATH STATEMENT"), '0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument + (c.mono ? " mono" : " colour"));
    state = std::make_unique<ProgramState>(backend);
    state->flags.MonoMode = c.mono;
    ASSERT_EQ(OpenFails(c.argument), 2);
    const char screenBack = c.mono ? '0' : '1';
    const std::string expected[7] = {top, side, unable, c.row4, c.row5, side, bottom};
    for (int row = 1; row <= kScreenRows; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      EXPECT_EQ(RowForeground(Shown(), row), std::string(80, 'F'));
      if (row < 9 || row > 15) {
        EXPECT_EQ(RowText(Shown(), row), std::string(80, ' '));
        EXPECT_EQ(RowBackground(Shown(), row), std::string(80, screenBack));
        continue;
      }
      EXPECT_EQ(RowText(Shown(), row, 22, 58), expected[row - 9]);
      EXPECT_EQ(RowText(Shown(), row, 1, 21), std::string(21, ' '));
      EXPECT_EQ(RowText(Shown(), row, 59, 80), std::string(22, ' '));
      const char lastBack = row == 12 ? c.row4LastBack : screenBack;
      EXPECT_EQ(RowBackground(Shown(), row),
                std::string(21, screenBack) + std::string(36, '4') + lastBack + std::string(22, screenBack));
    }
    EXPECT_EQ(Shown().cursorColumn, 1);
    EXPECT_EQ(Shown().cursorRow, 24);
    EXPECT_TRUE(Shown().cursorVisible);
  }
}

TEST_F(MissingFileBoxTest, NothingFoundQuotes38Blanks) {
  fs::current_path(dir.Path());
  found = LocateDataFile(state->console, state->dataFile, std::nullopt);
  EXPECT_THROW(Open(), ProgramExit);
  EXPECT_EQ(RowText(Shown(), 12, 22, 58), "│    \"" + std::string(31, ' '));
  EXPECT_EQ(RowText(Shown(), 13, 22, 58), "    FIX YOUR PATH STATEMENT        │ ");
}

TEST_F(MissingFileBoxTest, ControlBytesOfThePathShowAsGlyphsAndAreNotActedOn) {
  // Acted on, the line feeds would scroll the message out of the box and the bell would ring.
  ASSERT_EQ(OpenFails("a\n\r\b\ab\n\n\n\n\n\n\n"), 2);
  const std::string glyphs = "a◙♪◘•b◙◙◙◙◙◙◙";  // 13 cells
  EXPECT_EQ(RowText(Shown(), 12, 22, 58), "│    \"" + glyphs + "\"" + std::string(34 - 19, ' ') + "│ ");
  EXPECT_EQ(RowText(Shown(), 11, 22, 58), Framed("    UNABLE TO LOCATE DATA FILE"));
  EXPECT_EQ(RowText(Shown(), 13, 22, 58), Framed("   FIX YOUR PATH STATEMENT"));
  EXPECT_EQ(backend.SoundCount(), 0u);
}

TEST_F(MissingFileBoxTest, EveryUnopenablePathEndsWithStatus2) {
  fs::create_directories(dir / "KESTRUN.DAT");
  const std::string cases[] = {dir / "missing", dir / "KESTRUN.DAT", dir / "missing/KESTRUN.DAT",
                               std::string(kMaxPath + 1, 'x'), ""};
  for (const std::string& path : cases) {
    state = std::make_unique<ProgramState>(backend);
    const int freeBefore = LowestFreeDescriptor();
    EXPECT_EQ(OpenFails(path), 2) << path.substr(0, 60);
    EXPECT_EQ(LowestFreeDescriptor(), freeBefore) << "nothing left open";
  }
}

}  // namespace
}  // namespace kestrun
