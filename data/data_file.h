#pragma once
// Finding, opening and loading the data file KESTRUN.DAT into the record table.

#include <optional>
#include <string_view>

#include "app/program_state.h"

namespace kestrun {

// Sets DataPath (and the full DataFilePath): the first hit of the search over DataSearch (see
// FindDataFile), else the line "KESTRUN.DAT not found" at the cursor; then the path argument,
// when there is one, wins. DataFilePath stays empty when there is nothing to open.
void LocateDataFile(ProgramState& state, std::optional<std::string_view> pathArgument);
// Opens DataFilePath for reading, without blocking on a FIFO. When it cannot be opened (or names a
// directory) it shows the missing-file box and throws ProgramExit{2}; it returns only on success.
void OpenDataFile(ProgramState& state);
// Reads the open file into RecordTable in fixed-size pieces, sets RecordCount and closes the file;
// reading stops once 760 records are held. A read error throws FatalError with the code of
// FileErrorCode.
void LoadRecords(ProgramState& state);

}  // namespace kestrun
