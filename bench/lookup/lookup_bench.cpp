// Whole lookup processes timed side by side: kestrun -f (start, find the data file along PATH,
// load it, search, print, end) beside a floor that only writes the same output, and beside two
// peers a shell user would reach for, the npm package "areacodes" through node and Debian's
// python3-phonenumbers geocoder, when their folders are given. Runs alternate, so that a drift in
// the machine's speed touches every command alike; each figure is the median of its runs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string program = KESTRUN_BINARY;
  std::string floor = KESTRUN_LOOKUP_FLOOR;
  std::string dataDirectory = KESTRUN_DATA_DIRECTORY;
  int runs = 200;
  int peerRuns = 20;
  std::string nodeModules;  // a folder holding node_modules/areacodes
  std::string pythonPath;   // a folder holding the phonenumbers package
  std::string number = "+1 512 555 0100";
};

struct Run {
  double ms = 0;
  long maxRssKiB = 0;
  int status = -1;
  std::string output;
};

struct Command {
  std::vector<std::string> argv;
  std::vector<std::string> environment;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "lookup_bench: %s\n", what.c_str());
  std::exit(1);
}

// Starts `command` in `directory` with only its environment, reads its standard output to the
// end and reaps it.
Run Start(const Command& command, const std::string& directory) {
  std::vector<char*> argv, envp;
  for (const std::string& word : command.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  for (const std::string& word : command.environment) envp.push_back(const_cast<char*>(word.c_str()));
  envp.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) Fail("pipe");
  Run run;
  const Clock::time_point started = Clock::now();
  const pid_t child = fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    dup2(pipeFds[1], 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    if (chdir(directory.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got > 0) {
      run.output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) Fail("wait4");
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  run.maxRssKiB = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Figures {
  std::vector<double> ms, rss, ratios;  // ratios: this run's time over its partner's
  void Add(const Run& run) {
    ms.push_back(run.ms);
    rss.push_back(static_cast<double>(run.maxRssKiB));
  }
};

void PrintRow(const char* what, const Figures& figures, const Figures* baseline) {
  std::printf("  %-34s %9.3f ms %8.0f KiB", what, Median(figures.ms), Median(figures.rss));
  if (baseline != nullptr)
    std::printf("   x%.2f time (pairwise x%.2f)  x%.2f memory", Median(figures.ms) / Median(baseline->ms),
                Median(figures.ratios), Median(figures.rss) / Median(baseline->rss));
  std::printf("\n");
}

// Alternates `a` and `b` for `runs` rounds after one warm-up of each; `b` may be empty.
void Alternate(const Command& a, const Command* b, int runs, const std::string& directory, Figures& figuresA,
               Figures& figuresB) {
  Start(a, directory);
  if (b != nullptr) Start(*b, directory);
  for (int round = 0; round < runs; ++round) {
    const Run runA = Start(a, directory);
    figuresA.Add(runA);
    if (b == nullptr) continue;
    const Run runB = Start(*b, directory);
    figuresB.Add(runB);
    figuresA.ratios.push_back(runA.ms / runB.ms);
  }
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const auto value = [&word](const char* name) -> const char* {
      const std::size_t length = std::strlen(name);
      return word.compare(0, length, name) == 0 ? word.c_str() + length : nullptr;
    };
    if (const char* program = value("--program=")) {
      options.program = program;
    } else if (const char* runs = value("--runs=")) {
      options.runs = std::max(1, std::atoi(runs));
    } else if (const char* peerRuns = value("--peer-runs=")) {
      options.peerRuns = std::max(1, std::atoi(peerRuns));
    } else if (const char* nodeModules = value("--node-modules=")) {
      options.nodeModules = nodeModules;
    } else if (const char* pythonPath = value("--python-path=")) {
      options.pythonPath = pythonPath;
    } else if (const char* number = value("--number=")) {
      options.number = number;
    } else {
      Fail("unknown argument " + word + " (--program= --runs= --peer-runs= --node-modules= --python-path= --number=)");
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::string directory = (fs::temp_directory_path() / "kestrun-lookup-bench-XXXXXX").string();
  if (mkdtemp(directory.data()) == nullptr) Fail("mkdtemp");

  // The data file is found along PATH, as an installed copy finds it; the working directory holds
  // none.
  const std::vector<std::string> environment = {"LC_ALL=C.UTF-8", "PATH=" + options.dataDirectory + ":/usr/bin:/bin"};
  const auto kestrun = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), options.program);
    return Command{arguments, environment};
  };

  utsname machine{};
  uname(&machine);
  std::printf("lookup_bench: %s %s, %ld CPUs; %d alternating runs per pair (peers %d), medians\n", machine.sysname,
              machine.release, sysconf(_SC_NPROCESSORS_ONLN), options.runs, options.peerRuns);
  std::printf("  program %s, data file found along PATH in %s\n", options.program.c_str(),
              options.dataDirectory.c_str());

  struct Query {
    const char* name;
    std::vector<std::string> arguments;
  };
  const std::vector<Query> queries = {
      {"-V (the program starting and ending)", {"-V"}},
      {"-f 512", {"-f", "512"}},
      {"-l us -f tx", {"-l", "us", "-f", "tx"}},
      {"-f NUMBER", {"-f", options.number}},
      {"-l DataBase (the whole listing)", {"-l", "DataBase"}},
      {"-t -l DataBase", {"-t", "-l", "DataBase"}},
  };
  std::printf("  NUMBER is '%s'\n\n", options.number.c_str());

  bool allSame = true;
  for (const Query& query : queries) {
    const Command program = kestrun(query.arguments);
    const Run sample = Start(program, directory);
    const std::string captured = directory + "/expected.out";
    std::ofstream(captured, std::ios::binary) << sample.output;
    const Command floor{{options.floor, captured}, environment};
    Figures programFigures, floorFigures;
    Alternate(program, &floor, options.runs, directory, programFigures, floorFigures);
    const bool same = Start(floor, directory).output == sample.output;
    allSame = allSame && same;
    std::printf("kestrun %s: %zu lines, %zu bytes, status %d\n", query.name,
                static_cast<std::size_t>(std::count(sample.output.begin(), sample.output.end(), '\n')),
                sample.output.size(), sample.status);
    PrintRow("floor (writes the same bytes)", floorFigures, nullptr);
    PrintRow("kestrun", programFigures, &floorFigures);
  }
  std::printf("Floor output equals the program's: %s\n\n", allSame ? "yes" : "NO");

  const Command numberLookup = kestrun({"-f", options.number});
  const Run answer = Start(numberLookup, directory);
  std::printf("Peers, for NUMBER (each alternated with kestrun -f NUMBER):\n");
  std::printf("  kestrun answers: %s", answer.output.empty() ? "(nothing)\n" : answer.output.c_str());
  struct Peer {
    const char* name;
    std::string folder;
    Command command;
  };
  const std::string peers = fs::path(KESTRUN_PEER_SCRIPTS).string();
  const std::vector<Peer> peerList = {
      {"node + npm areacodes", options.nodeModules,
       {{"/usr/bin/env", "node", peers + "/areacodes_peer.js", options.number},
        {"LC_ALL=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin", "NODE_PATH=" + options.nodeModules + "/node_modules"}}},
      {"python3 + phonenumbers geocoder", options.pythonPath,
       {{"/usr/bin/python3", peers + "/phonenumbers_peer.py", options.number},
        {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "PYTHONPATH=" + options.pythonPath}}},
  };
  for (const Peer& peer : peerList) {
    if (peer.folder.empty()) {
      std::printf("  %s: not measured (no folder given)\n", peer.name);
      continue;
    }
    const Run peerAnswer = Start(peer.command, directory);
    if (peerAnswer.status != 0) {
      std::printf("  %s: not measured (status %d)\n", peer.name, peerAnswer.status);
      continue;
    }
    std::printf("  %s answers: %s", peer.name, peerAnswer.output.c_str());
    Figures peerFigures, programFigures;
    Alternate(peer.command, &numberLookup, options.peerRuns, directory, peerFigures, programFigures);
    PrintRow("kestrun -f NUMBER", programFigures, nullptr);
    PrintRow(peer.name, peerFigures, &programFigures);
  }
  fs::remove_all(directory);
  return 0;
}
