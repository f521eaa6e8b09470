#pragma once
// Finding, opening and loading the data file KESTRUN.DAT into the record table.

#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/fixed_text.h"
#include "data/record_store.h"
#include "data/search_path.h"

namespace kestrun {

// Where the data file is looked for, and the name the missing-file box shows.
struct DataFileFields {
  SearchEnvironment Search;  // PATH, the XDG variables and the program's own path
  FixedText<38> DataPath;
};

// The whole path that is opened; empty when there is nothing to open.
using DataFilePath = FixedText<kMaxPath>;

// Sets DataPath and returns the path to open: the first hit of the search over Search (see
// FindDataFile), else the line "KESTRUN.DAT not found" at the cursor; then the path argument,
// when there is one, wins. The path is empty when there is nothing to open.
DataFilePath LocateDataFile(Console& console, DataFileFields& file, std::optional<std::string_view> pathArgument);
// Opens `path` for reading, without blocking on a FIFO, and returns its descriptor; -1 with errno
// set when it cannot be opened or names a directory (EISDIR), or when it is empty (ENOENT).
int OpenForReading(const DataFilePath& path);
// OpenForReading for the full-screen program: when the file cannot be opened it shows the
// missing-file box (on the screen cleared for `monoMode`) and throws ProgramExit{2}; it returns
// only on success.
int OpenDataFile(Console& console, bool monoMode, const DataFileFields& file, const DataFilePath& path);
// Reads the open file `dataFile` into RecordTable in fixed-size pieces, sets RecordCount and closes
// the file; reading stops once 760 records are held. A read error throws FatalError with the code
// of FileErrorCode.
void LoadRecords(RecordStore& records, int dataFile);

}  // namespace kestrun
