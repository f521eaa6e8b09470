#pragma once
// The exit statuses of every way the program ends, beside the fault codes of app/fault_codes.h and
// the file-error codes of data/file_error_codes.h.

namespace kestrun {

inline constexpr int kStatusListed = 0;           // a lookup printed an entry; the program quit
inline constexpr int kStatusNothingMatched = 1;   // a lookup found no entry
inline constexpr int kStatusNoTerminal = 1;       // the full-screen program has no terminal
inline constexpr int kStatusMissingDataFile = 2;  // the data file cannot be found or opened
inline constexpr int kStatusUsage = 64;           // the command line is wrong (EX_USAGE)
inline constexpr int kStatusOutputError = 74;     // standard output cannot be written (EX_IOERR)

}  // namespace kestrun
