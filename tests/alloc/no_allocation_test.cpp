// Nothing is allocated after start-up: a scripted run of a few hundred keys through the menu,
// every listing, paging and searches (text, state, phone numbers, a box closed by F1), counted by a
// replaced global operator new.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "app/lookup.h"
#include "app/main_menu.h"
#include "app/program.h"
#include "testing/scripted_backend.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// The replacements pair malloc with free on purpose; the compiler only sees new beside free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace kestrun {
namespace {

TEST(NoAllocationTest, AScriptedRunAfterStartUpAllocatesNothing) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kestrun-alloc-" + std::to_string(getpid()) + ".dat");
  {
    std::ofstream out(file, std::ios::binary);
    for (int code = 200; code < 960; ++code)
      out << code << (code % 4 == 0 ? "3YY" : code % 3 == 0 ? "2ON" : code % 7 == 0 ? "1ZZ" : "1TX") << "Place number "
          << code << "\r\n";
  }
  ScriptedBackend backend;
  auto state = std::make_unique<ProgramState>(backend);
  const std::string path = file.string();
  const char* arguments[] = {path.c_str()};
  StartUp(*state, ParseCommandLine(1, arguments));
  ASSERT_EQ(state->records.RecordCount, 760);

  int keys = 0;
  auto queue = [&](std::initializer_list<int> codes) {
    backend.QueueKeys(codes);
    keys += static_cast<int>(codes.size());
  };
  for (int listing = 1; listing <= 5; ++listing) {
    queue({0, 71});                                         // Home: back to the first option
    for (int step = 1; step < listing; ++step) queue({0, 77});  // Right to the listing
    queue({13});
    for (int page = 0; page < 12; ++page) queue({0, 81, 0, 80, 0, 72, 0, 73, 0, 79, 0, 71});
    queue({0, 59, 't', 'x', 13});          // a state search
    queue({0, 81, 0, 59, '5', '1', 13});   // a text search
    queue({0, 59, '(', '5', '1', '1', ')', ' ', '5', '5', '5', '-', '0', '1', '0', '0', 13});  // a number
    queue({0, 59, '+', '2', '4', '0', ' ', '1', '2', '3', ' ', '4', '5', '6', '7', 13});     // abroad
    queue({0, 59, 'a', 'b', 0, 59});       // the box closed by F1
    queue({0, 59, 13, 0, 81, 27});         // an empty search, then back to the menu
  }
  queue({'x', 0, 68, 27, 0, 72, 'n', 27, 'y'});
  ASSERT_GT(keys, 300);

  counting = true;
  while (!state->flags.QuitConfirmed) RunMainMenu(*state);
  counting = false;
  std::filesystem::remove(file);

  EXPECT_EQ(backend.KeysLeft(), 0u);
  EXPECT_EQ(allocations.load(), 0);
}


// A whole command-line lookup, from the parse of its words to its last line on standard output
// (sent to /dev/null here), allocates nothing at all.
TEST(NoAllocationTest, ALookupFromTheCommandLineAllocatesNothing) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kestrun-alloc-lookup-" + std::to_string(getpid()) + ".dat");
  {
    std::ofstream out(file, std::ios::binary);
    for (int code = 200; code < 960; ++code)
      out << code << (code % 4 == 0 ? "3YY" : code % 3 == 0 ? "1ZZ" : "1TX") << "Place number " << code << "\r\n";
  }
  const std::string path = file.string();
  setenv("LC_ALL", "C.UTF-8", 1);
  const int savedOutput = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  std::fflush(stdout);
  dup2(null, STDOUT_FILENO);

  static const SearchEnvironment environment;  // not searched: the file is named
  int statuses[2] = {-1, -1};
  const char* searches[][4] = {{"-f", "place", path.c_str()}, {"-t", "-l", "us", path.c_str()}};
  const int counts[] = {3, 4};
  counting = true;
  for (int run = 0; run < 2; ++run) {
    const CommandLine line = ParseCommandLine(counts[run], searches[run]);
    statuses[run] = RunLookup(line, environment);
  }
  counting = false;

  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  close(null);
  std::filesystem::remove(file);
  EXPECT_EQ(statuses[0], 0);
  EXPECT_EQ(statuses[1], 0);
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace kestrun
