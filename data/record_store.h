#pragma once
// The record table: every record of the data file, filled once at start-up.

#include <array>

#include "data/area_record.h"
#include "data/state_index.h"

namespace kestrun {

struct RecordStore {
  std::array<AreaRecord, kMaxRecords> RecordTable{};
  int RecordCount = 0;
  StateIndex States;  // made by LoadRecords; a table filled otherwise is searched line by line
};

}  // namespace kestrun
