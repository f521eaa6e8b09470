#pragma once
// The record table: every record of the data file, filled once at start-up.

#include <array>

#include "data/area_record.h"

namespace kestrun {

struct RecordStore {
  std::array<AreaRecord, kMaxRecords> RecordTable{};
  int RecordCount = 0;
};

}  // namespace kestrun
