#include "console/terminfo.h"

namespace kestrun {

namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kExtendedNumberMagic = 01036;

// Indices in the standard order of term(5).
constexpr int kBackColourErase = 28;
constexpr int kMaxColours = 13;
struct StringIndex {
  TermString name;
  int index;
};
constexpr StringIndex kStringIndices[] = {
    {TermString::Clear, 5},           {TermString::ClearToEol, 6},     {TermString::ClearToEos, 7},
    {TermString::ColumnAddress, 8},   {TermString::CursorAddress, 10}, {TermString::CursorRight, 17},
    {TermString::DeleteLine, 22},     {TermString::EnterBlink, 26},    {TermString::EraseChars, 37},
    {TermString::ExitAttributes, 39}, {TermString::InsertLine, 53},    {TermString::ParmDeleteLine, 106},
    {TermString::ParmInsertLine, 110}, {TermString::ParmRightCursor, 112}, {TermString::RepeatChar, 121},
    {TermString::SetBackground, 360}, {TermString::SetForeground, 359},
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Has(std::size_t at, std::size_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
  int Short(std::size_t at) const {
    const auto value = static_cast<std::uint16_t>(Byte(at) | (Byte(at + 1) << 8));
    return static_cast<std::int16_t>(value);
  }
  int Long(std::size_t at) const {
    const std::uint32_t value = Byte(at) | (Byte(at + 1) << 8) | (Byte(at + 2) << 16) | (std::uint32_t{Byte(at + 3)} << 24);
    return static_cast<std::int32_t>(value);
  }
  unsigned Byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  std::string_view View() const { return bytes_; }

 private:
  std::string_view bytes_;
};

bool Parse(const Reader& entry, TerminalCapabilities& capabilities) {
  if (!entry.Has(0, 12)) return false;
  const int magic = entry.Short(0);
  if (magic != kLegacyMagic && magic != kExtendedNumberMagic) return false;
  const int namesSize = entry.Short(2), booleans = entry.Short(4), numbers = entry.Short(6);
  const int strings = entry.Short(8), tableSize = entry.Short(10);
  if (namesSize < 0 || booleans < 0 || numbers < 0 || strings < 0 || tableSize < 0) return false;
  const std::size_t numberSize = magic == kLegacyMagic ? 2 : 4;

  std::size_t at = 12 + static_cast<std::size_t>(namesSize);
  const std::size_t booleanAt = at;
  at += static_cast<std::size_t>(booleans);
  at += at % 2;  // the numbers start at an even offset
  const std::size_t numberAt = at;
  at += numberSize * static_cast<std::size_t>(numbers);
  const std::size_t offsetAt = at;
  at += 2 * static_cast<std::size_t>(strings);
  const std::size_t tableAt = at;
  if (!entry.Has(tableAt, static_cast<std::size_t>(tableSize))) return false;

  capabilities.backColourErase = kBackColourErase < booleans && entry.Byte(booleanAt + kBackColourErase) == 1;
  if (kMaxColours < numbers) {
    const std::size_t where = numberAt + numberSize * kMaxColours;
    const int value = numberSize == 2 ? entry.Short(where) : entry.Long(where);
    capabilities.colours = value > 0 ? value : 0;  // -1 absent, -2 cancelled
  }

  const std::string_view table = entry.View().substr(tableAt, static_cast<std::size_t>(tableSize));
  std::size_t used = 0;
  for (const StringIndex& wanted : kStringIndices) {
    if (wanted.index >= strings) continue;
    const int offset = entry.Short(offsetAt + 2 * static_cast<std::size_t>(wanted.index));
    if (offset < 0) continue;  // -1 absent, -2 cancelled
    if (static_cast<std::size_t>(offset) >= table.size()) return false;
    const std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
    if (end == std::string_view::npos) return false;
    const std::string_view value = table.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset));
    // A string too long for the room left is left out, and that capability drawn without.
    if (value.empty() || value.size() > capabilities.text.size() - used) continue;
    const auto index = static_cast<std::size_t>(wanted.name);
    value.copy(capabilities.text.data() + used, value.size());
    capabilities.offset[index] = static_cast<std::uint16_t>(used);
    capabilities.length[index] = static_cast<std::uint16_t>(value.size());
    used += value.size();
  }
  return true;
}

}  // namespace

bool ParseTerminfo(std::string_view bytes, TerminalCapabilities& capabilities) {
  capabilities = TerminalCapabilities{};
  if (Parse(Reader(bytes), capabilities)) return true;
  capabilities = TerminalCapabilities{};
  return false;
}

}  // namespace kestrun
