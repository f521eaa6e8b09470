#include "data/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <span>
#include <cerrno>
#include <cstddef>

#include "console/program_exit.h"
#include "data/data_source.h"
#include "data/file_error_codes.h"
#include "data/missing_file_box.h"
#include "data/record_parser.h"
#include "data/search_path.h"

namespace kestrun {

namespace {

// On the stack, small enough for any: a static buffer's pages would each cost a fault on their
// first touch (as many as the file is long), where the stack's near its top are in use already.
constexpr std::size_t kReadChunk = 8 * 1024;

void SetPaths(DataFileFields& file, DataFilePath& found, std::string_view path, bool fits) {
  file.DataPath.Assign(path);  // the box shows the first 38 characters
  if (fits) {
    found.Assign(path);
  } else {
    found.Clear();  // opens nothing: the box shows
  }
}

}  // namespace

DataFilePath LocateDataFile(Console& console, DataFileFields& file, std::optional<std::string_view> pathArgument) {
  file.DataPath.Clear();
  for (std::size_t i = 0; i < decltype(file.DataPath)::Capacity; ++i) file.DataPath.Append(' ');
  DataFilePath found{DataFilePath::Unfilled{}};

  SystemPath name{SystemPath::Unfilled{}};
  if (FindDataFile(file.Search, name)) {
    SetPaths(file, found, name.View(), true);
  } else {
    console.WriteText("KESTRUN.DAT not found\r\n");
  }
  // The argument is taken after the search, so the not-found line can show even when the
  // argument names a usable file.
  if (pathArgument) SetPaths(file, found, *pathArgument, name.Assign(*pathArgument));
  return found;
}

int OpenForReading(const DataFilePath& dataFilePath) {
  SystemPath path{SystemPath::Unfilled{}};
  if (dataFilePath.Empty()) {
    errno = ENOENT;
    return -1;
  }
  if (!path.Assign(dataFilePath)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // Non-blocking, so a FIFO without a writer cannot hang the open; cleared again for reading.
  const int fd = open(path.CString(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int OpenDataFile(Console& console, bool monoMode, const DataFileFields& file, const DataFilePath& dataFilePath) {
  const int fd = OpenForReading(dataFilePath);
  if (fd < 0) ShowMissingFileBox(console, monoMode, file.DataPath);
  return fd;
}

void LoadRecords(RecordStore& records, int dataFile) {
  RecordParser parser(records.RecordTable, records.RecordCount);
  std::array<char, kReadChunk> readChunk;
  try {
    SourceReader source(dataFile, kSourceBounds, RecordParser::kLineWidth);
    for (;;) {
      const std::size_t got = source.Read(readChunk.data(), readChunk.size());
      if (got == 0) {
        parser.Finish();
        break;
      }
      if (!parser.Feed(readChunk.data(), got)) break;
    }
  } catch (const FatalError&) {
    if (dataFile >= 0) close(dataFile);
    throw;
  }
  close(dataFile);
  records.States.Build(std::span<const AreaRecord>(records.RecordTable.data(), static_cast<std::size_t>(records.RecordCount)));
}

}  // namespace kestrun
