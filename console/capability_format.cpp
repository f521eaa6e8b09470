#include "console/capability_format.h"

#include <array>
#include <cstddef>

namespace kestrun {

namespace {

class Stack {
 public:
  void Push(int value) {
    if (size_ < values_.size()) values_[size_++] = value;
  }
  // An empty stack gives 0, as the terminfo library does.
  int Pop() { return size_ > 0 ? values_[--size_] : 0; }

 private:
  std::array<int, 16> values_{};
  std::size_t size_ = 0;
};

// Skips from just after %t or %e to the code that ends the branch: %e (only when `toElse`) or %;,
// at the same depth. The index just after that code, or npos.
std::size_t SkipBranch(std::string_view text, std::size_t at, bool toElse) {
  int depth = 0;
  while (at + 1 < text.size()) {
    if (text[at] != '%') {
      ++at;
      continue;
    }
    const char code = text[at + 1];
    at += 2;
    if (code == '?') {
      ++depth;
    } else if (code == ';') {
      if (depth == 0) return at;
      --depth;
    } else if (code == 'e' && depth == 0 && toElse) {
      return at;
    }
  }
  return std::string_view::npos;
}

// A binary operator of %-code `code` applied to a (pushed first) and b; false when `code` is none.
bool Binary(char code, int a, int b, int& result) {
  switch (code) {
    case '+': result = static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); return true;
    case '-': result = static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b)); return true;
    case '*': result = static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b)); return true;
    case '/': result = b != 0 && !(a == -2147483647 - 1 && b == -1) ? a / b : 0; return true;
    case 'm': result = b != 0 && b != -1 ? a % b : 0; return true;
    case '&': result = a & b; return true;
    case '|': result = a | b; return true;
    case '^': result = a ^ b; return true;
    case '=': result = a == b; return true;
    case '<': result = a < b; return true;
    case '>': result = a > b; return true;
    case 'A': result = a != 0 && b != 0; return true;
    case 'O': result = a != 0 || b != 0; return true;
    default: return false;
  }
}

// %[[:]flags][width]d: only a width and zero padding are used by real entries.
std::size_t FormatNumber(std::string_view text, std::size_t at, int value, ByteWriter& out, bool& ok) {
  bool zeroPad = false;
  if (at < text.size() && text[at] == ':') ++at;
  if (at < text.size() && text[at] == '0') zeroPad = true, ++at;
  int width = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') width = width * 10 + (text[at++] - '0');
  if (at >= text.size() || text[at] != 'd' || width > 16) {
    ok = false;
    return at;
  }
  ByteBuffer<16> number;
  number.PutNumber(value);
  for (int pad = static_cast<int>(number.Length()); pad < width; ++pad) out.Put(zeroPad ? '0' : ' ');
  out.Put(number.View());
  return at + 1;
}

}  // namespace

bool FormatCapability(std::string_view text, std::span<const int> parameters, ByteWriter& out) {
  std::array<int, 9> params{};
  for (std::size_t index = 0; index < parameters.size() && index < params.size(); ++index) params[index] = parameters[index];
  std::array<int, 26> variables{};
  Stack stack;
  std::size_t at = 0;
  while (at < text.size()) {
    const char ch = text[at];
    if (ch == '$' && at + 1 < text.size() && text[at + 1] == '<') {
      const std::size_t end = text.find('>', at);
      if (end == std::string_view::npos) return false;
      at = end + 1;
      continue;
    }
    if (ch != '%') {
      out.Put(ch);
      ++at;
      continue;
    }
    if (at + 1 >= text.size()) return false;
    const char code = text[at + 1];
    at += 2;
    int a = 0, b = 0, result = 0;
    switch (code) {
      case '%': out.Put('%'); break;
      case 'c': {
        const int value = stack.Pop();
        out.Put(static_cast<char>(value != 0 ? value : 0x80));  // a NUL would end the string
        break;
      }
      case 'd': out.PutNumber(stack.Pop()); break;
      case 'p':
        if (at >= text.size() || text[at] < '1' || text[at] > '9') return false;
        stack.Push(params[static_cast<std::size_t>(text[at++] - '1')]);
        break;
      case 'P':
      case 'g':
        if (at >= text.size() || text[at] < 'a' || text[at] > 'z') return false;  // only the dynamic ones
        if (code == 'P') {
          variables[static_cast<std::size_t>(text[at] - 'a')] = stack.Pop();
        } else {
          stack.Push(variables[static_cast<std::size_t>(text[at] - 'a')]);
        }
        ++at;
        break;
      case '\'':
        if (at + 1 >= text.size() || text[at + 1] != '\'') return false;
        stack.Push(static_cast<unsigned char>(text[at]));
        at += 2;
        break;
      case '{': {
        int value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
        if (at >= text.size() || text[at] != '}') return false;
        ++at;
        stack.Push(value);
        break;
      }
      case 'i': ++params[0], ++params[1]; break;
      case '!': stack.Push(stack.Pop() == 0); break;
      case '~': stack.Push(~stack.Pop()); break;
      case '?': break;
      case 't':
        if (stack.Pop() == 0) {
          at = SkipBranch(text, at, true);
          if (at == std::string_view::npos) return false;
        }
        break;
      case 'e':  // the branch taken has ended: skip the others
        at = SkipBranch(text, at, false);
        if (at == std::string_view::npos) return false;
        break;
      case ';': break;
      case ':':
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
        bool ok = true;
        at = FormatNumber(text, at - 1, stack.Pop(), out, ok);
        if (!ok) return false;
        break;
      }
      default:
        b = stack.Pop();
        a = stack.Pop();
        if (!Binary(code, a, b, result)) return false;
        stack.Push(result);
        break;
    }
  }
  return true;
}

// "ESC [" `low` colour "m" for the first eight colours, `high` colour - 8 for the next eight (none:
// `low` colour for those too), `wide` colour for the rest.
struct CommonColourString::Shape {
  std::string_view text, low, high, wide;
};

namespace {

constexpr CommonColourString::Shape kColourShapes[] = {
    {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", "3", "9", "38;5;"},
    {"\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m", "4", "10", "48;5;"},
    {"\x1b[3%p1%dm", "3", "", ""},
    {"\x1b[4%p1%dm", "4", "", ""},
};

}  // namespace

bool CommonColourString::Find(std::string_view capability) {
  shape_ = nullptr;
  for (const Shape& shape : kColourShapes)
    if (capability == shape.text) shape_ = &shape;
  return shape_ != nullptr;
}

void CommonColourString::Put(int colour, ByteWriter& out) const {
  std::string_view lead = shape_->wide;
  if (shape_->high.empty() || colour < 8) {
    lead = shape_->low;
  } else if (colour < 16) {
    lead = shape_->high;
    colour -= 8;
  }
  // Written in place where there is room, as every colour of an entry is put at start-up.
  constexpr std::size_t kMost = 2 + 5 + 3 + 1;  // "ESC[38;5;255m"
  char* at = colour >= 0 && colour <= 255 && lead.size() <= 5 ? out.Claim(kMost) : nullptr;
  if (at == nullptr) {
    out.Put("\x1b[");
    out.Put(lead);
    out.PutNumber(colour);
    out.Put('m');
    return;
  }
  *at++ = '\x1b';
  *at++ = '[';
  for (const char ch : lead) *at++ = ch;
  if (colour >= 100) *at++ = static_cast<char>('0' + colour / 100);
  if (colour >= 10) *at++ = static_cast<char>('0' + colour / 10 % 10);
  *at++ = static_cast<char>('0' + colour % 10);
  *at++ = 'm';
  out.Commit(at);
}

}  // namespace kestrun
