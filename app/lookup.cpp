#include "app/lookup.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/command_output.h"
#include "app/exit_status.h"
#include "app/lookup_lines.h"
#include "console/locale_encoding.h"
#include "console/program_exit.h"
#include "data/data_file.h"
#include "data/file_error_codes.h"
#include "data/listing.h"
#include "data/search_path.h"

namespace kestrun {

namespace {

// Program-wide, as in the full-screen program: nothing is allocated, and the tables are too large
// for the stack.
RecordStore records;
Listing listing;

// The file the full-screen program opens: the path argument when there is one, else the first hit
// of the search. Empty when there is none, or when the argument is too long to open.
DataFilePath ChooseDataFile(const CommandLine& line, const SearchEnvironment& environment) {
  static SystemPath name;  // 4 KiB: kept off the stack
  DataFilePath path;
  if (line.dataPath ? name.Assign(*line.dataPath) : FindDataFile(environment, name)) path.Assign(name.View());
  return path;
}

// Loads the data file into `records`; false, with the message given and `status` set, when it
// cannot be opened or read.
bool LoadDataFile(const CommandLine& line, const SearchEnvironment& environment, int& status) {
  const DataFilePath path = ChooseDataFile(line, environment);
  const int fd = OpenForReading(path);
  if (fd < 0) {
    const int error = line.dataPath && path.Empty() ? ENAMETOOLONG : errno;
    status = kStatusMissingDataFile;
    if (!line.dataPath) {
      ReportError("KESTRUN.DAT not found in the current directory, along PATH or in the data directories");
    } else {
      ByteBuffer<OutputChannel::kMaxLineBytes> problem;
      problem.Put("cannot open the data file ");
      problem.Put(line.dataPath->substr(0, OutputChannel::kMaxLineBytes / 2));
      ReportError(problem.View(), std::strerror(error));
    }
    return false;
  }
  try {
    errno = 0;
    LoadRecords(records, fd);
  } catch (const FatalError& failure) {
    const int error = errno;
    ByteBuffer<OutputChannel::kMaxLineBytes> problem;
    problem.Put("cannot read the data file ");
    problem.Put(path.View().substr(0, OutputChannel::kMaxLineBytes / 2));
    // The system's words when the failure is the system's error; else the code alone (a bound
    // of the loader, say).
    if (error != 0 && FileErrorCode(error) == failure.code) {
      ReportError(problem.View(), std::strerror(error));
    } else {
      problem.Put(" (error ");
      problem.PutNumber(failure.code);
      problem.Put(")");
      ReportError(problem.View());
    }
    status = failure.code;
    return false;
  }
  return true;
}

}  // namespace

int RunLookup(const CommandLine& line, const SearchEnvironment& environment) {
  int status = kStatusListed;
  if (!LoadDataFile(line, environment, status)) return status;

  // The one listing build of the program, as the list view runs it after a search.
  listing.SearchText = line.searchText;
  listing.SearchLength = line.hasSearch ? static_cast<int>(line.searchText.Length()) : 0;
  BuildListing(listing, records, static_cast<ViewMode>(line.listing));

  // Made here, not at the program's start: the full-screen program would touch two of its pages
  // for nothing, and each first touch of a page costs a fault.
  static OutputChannel out(STDOUT_FILENO);
  const LineStyle style{LocaleIsUtf8(), line.tabSeparated};
  const AreaRecord* owner = nullptr;  // the record the continuation lines that follow belong to
  for (int i = 0; i < listing.EntryCount; ++i) {
    const AreaRecord& entry = listing.Entry(i);
    if (!IsContinuation(entry)) owner = &entry;
    WriteEntryLine(entry, owner, style, out.NextLine());
  }
  return FinishOutput(out, listing.EntryCount > 0 ? kStatusListed : kStatusNothingMatched);
}

}  // namespace kestrun
