#include "console/key_sequences.h"

#include <array>
#include <cstddef>

#include "console/key_codes.h"

namespace kestrun {
namespace {

// Which terminal families a table row holds for.
constexpr unsigned kXtermFamily = 1;
constexpr unsigned kRxvtFamily = 2;
constexpr unsigned kLinuxFamily = 4;
constexpr unsigned kEveryFamily = kXtermFamily | kRxvtFamily | kLinuxFamily;

unsigned FamilyBit(TerminalFamily family) {
  switch (family) {
    case TerminalFamily::Rxvt: return kRxvtFamily;
    case TerminalFamily::LinuxConsole: return kLinuxFamily;
    case TerminalFamily::Xterm: break;
  }
  return kXtermFamily;
}

struct SequenceRow {
  Introducer introducer;
  unsigned char final;
  int number;
  unsigned families;
  Key key;
  unsigned modifiers;
};

constexpr Introducer kCsi = Introducer::Csi;
constexpr Introducer kSs3 = Introducer::Ss3;
constexpr Introducer kLinux = Introducer::LinuxFunction;

// Every key sequence the decoder knows. A sequence that several terminals send alike holds for
// every family, so that a terminal running under another's TERM still works; only sequences that
// terminals disagree on are tied to a family. Modifier parameters (ESC [ 1;5C) and rxvt's
// modifier finals ($ ^ @) are folded in before the lookup, so each key appears here once per form.
constexpr SequenceRow kSequences[] = {
    // Cursor keys: ESC [ A in normal cursor mode, ESC O A in application mode (xterm, screen,
    // tmux), and ESC [ 1;5A with modifiers.
    {kCsi, 'A', 0, kEveryFamily, Key::Up, 0},
    {kCsi, 'B', 0, kEveryFamily, Key::Down, 0},
    {kCsi, 'C', 0, kEveryFamily, Key::Right, 0},
    {kCsi, 'D', 0, kEveryFamily, Key::Left, 0},
    {kSs3, 'A', 0, kEveryFamily, Key::Up, 0},
    {kSs3, 'B', 0, kEveryFamily, Key::Down, 0},
    {kSs3, 'C', 0, kEveryFamily, Key::Right, 0},
    {kSs3, 'D', 0, kEveryFamily, Key::Left, 0},
    // rxvt: Shift-arrows as ESC [ a..d, Ctrl-arrows as ESC O a..d.
    {kCsi, 'a', 0, kEveryFamily, Key::Up, kShift},
    {kCsi, 'b', 0, kEveryFamily, Key::Down, kShift},
    {kCsi, 'c', 0, kEveryFamily, Key::Right, kShift},
    {kCsi, 'd', 0, kEveryFamily, Key::Left, kShift},
    {kSs3, 'a', 0, kEveryFamily, Key::Up, kCtrl},
    {kSs3, 'b', 0, kEveryFamily, Key::Down, kCtrl},
    {kSs3, 'c', 0, kEveryFamily, Key::Right, kCtrl},
    {kSs3, 'd', 0, kEveryFamily, Key::Left, kCtrl},
    // Home and End: xterm's ESC [ H / ESC [ F and ESC O H / ESC O F; VT220, screen, tmux and the
    // Linux console's ESC [ 1~ / ESC [ 4~; rxvt's ESC [ 7~ / ESC [ 8~.
    {kCsi, 'H', 0, kEveryFamily, Key::Home, 0},
    {kCsi, 'F', 0, kEveryFamily, Key::End, 0},
    {kSs3, 'H', 0, kEveryFamily, Key::Home, 0},
    {kSs3, 'F', 0, kEveryFamily, Key::End, 0},
    {kCsi, '~', 1, kEveryFamily, Key::Home, 0},
    {kCsi, '~', 4, kEveryFamily, Key::End, 0},
    {kCsi, '~', 7, kEveryFamily, Key::Home, 0},
    {kCsi, '~', 8, kEveryFamily, Key::End, 0},
    // The editing keypad, alike everywhere.
    {kCsi, '~', 2, kEveryFamily, Key::Insert, 0},
    {kCsi, '~', 3, kEveryFamily, Key::Delete, 0},
    {kCsi, '~', 5, kEveryFamily, Key::PageUp, 0},
    {kCsi, '~', 6, kEveryFamily, Key::PageDown, 0},
    // Shift-Tab.
    {kCsi, 'Z', 0, kEveryFamily, Key::BackTab, 0},
    // F1-F4: ESC O P..S (xterm, VT220, screen, tmux), ESC [ 1;2P with modifiers; rxvt and old
    // xterm send ESC [ 11~..14~; the Linux console ESC [ [ A..D.
    {kSs3, 'P', 0, kEveryFamily, Key::F1, 0},
    {kSs3, 'Q', 0, kEveryFamily, Key::F2, 0},
    {kSs3, 'R', 0, kEveryFamily, Key::F3, 0},
    {kSs3, 'S', 0, kEveryFamily, Key::F4, 0},
    {kCsi, 'P', 0, kEveryFamily, Key::F1, 0},
    {kCsi, 'Q', 0, kEveryFamily, Key::F2, 0},
    {kCsi, 'R', 0, kEveryFamily, Key::F3, 0},
    {kCsi, 'S', 0, kEveryFamily, Key::F4, 0},
    {kCsi, '~', 11, kEveryFamily, Key::F1, 0},
    {kCsi, '~', 12, kEveryFamily, Key::F2, 0},
    {kCsi, '~', 13, kEveryFamily, Key::F3, 0},
    {kCsi, '~', 14, kEveryFamily, Key::F4, 0},
    {kLinux, 'A', 0, kEveryFamily, Key::F1, 0},
    {kLinux, 'B', 0, kEveryFamily, Key::F2, 0},
    {kLinux, 'C', 0, kEveryFamily, Key::F3, 0},
    {kLinux, 'D', 0, kEveryFamily, Key::F4, 0},
    // F5: ESC [ 15~, the Linux console ESC [ [ E.
    {kCsi, '~', 15, kEveryFamily, Key::F5, 0},
    {kLinux, 'E', 0, kEveryFamily, Key::F5, 0},
    // F6-F10: ESC [ 17~..21~ on every terminal (16 and 22 are not used).
    {kCsi, '~', 17, kEveryFamily, Key::F6, 0},
    {kCsi, '~', 18, kEveryFamily, Key::F7, 0},
    {kCsi, '~', 19, kEveryFamily, Key::F8, 0},
    {kCsi, '~', 20, kEveryFamily, Key::F9, 0},
    {kCsi, '~', 21, kEveryFamily, Key::F10, 0},
    // ESC [ 23~ / 24~: F11 and F12 on xterm and its kin, but rxvt and the Linux console send F(n+10)
    // for Shift-Fn, so there they are Shift-F1 and Shift-F2.
    {kCsi, '~', 23, kXtermFamily, Key::F11, 0},
    {kCsi, '~', 24, kXtermFamily, Key::F12, 0},
    {kCsi, '~', 23, kRxvtFamily | kLinuxFamily, Key::F1, kShift},
    {kCsi, '~', 24, kRxvtFamily | kLinuxFamily, Key::F2, kShift},
    // The rest of that F(n+10) run, Shift-F3..Shift-F10 (27 and 30 are not used). No terminal sends
    // these for anything else the keyboard has.
    {kCsi, '~', 25, kEveryFamily, Key::F3, kShift},
    {kCsi, '~', 26, kEveryFamily, Key::F4, kShift},
    {kCsi, '~', 28, kEveryFamily, Key::F5, kShift},
    {kCsi, '~', 29, kEveryFamily, Key::F6, kShift},
    {kCsi, '~', 31, kEveryFamily, Key::F7, kShift},
    {kCsi, '~', 32, kEveryFamily, Key::F8, kShift},
    {kCsi, '~', 33, kEveryFamily, Key::F9, kShift},
    {kCsi, '~', 34, kEveryFamily, Key::F10, kShift},
};

// Scan codes of each key: plain, with Shift, with Ctrl, with Alt.
struct KeyCodes {
  int plain, shift, ctrl, alt;
};
constexpr KeyCodes FunctionKey(int n) {
  return {keys::kF1 + n - 1, keys::kShiftF1 + n - 1, keys::kCtrlF1 + n - 1, keys::kAltF1 + n - 1};
}
constexpr KeyCodes kKeyCodes[] = {
    FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4), FunctionKey(5),
    FunctionKey(6), FunctionKey(7), FunctionKey(8), FunctionKey(9), FunctionKey(10),
    {keys::kF11, keys::kShiftF11, keys::kCtrlF11, keys::kAltF11},
    {keys::kF12, keys::kShiftF12, keys::kCtrlF12, keys::kAltF12},
    // Shift with a cursor or editing key gives the plain key's code.
    {keys::kHome, keys::kHome, keys::kCtrlHome, keys::kAltHome},
    {keys::kEnd, keys::kEnd, keys::kCtrlEnd, keys::kAltEnd},
    {keys::kPgUp, keys::kPgUp, keys::kCtrlPgUp, keys::kAltPgUp},
    {keys::kPgDn, keys::kPgDn, keys::kCtrlPgDn, keys::kAltPgDn},
    {keys::kUp, keys::kUp, keys::kCtrlUp, keys::kAltUp},
    {keys::kDown, keys::kDown, keys::kCtrlDown, keys::kAltDown},
    {keys::kLeft, keys::kLeft, keys::kCtrlLeft, keys::kAltLeft},
    {keys::kRight, keys::kRight, keys::kCtrlRight, keys::kAltRight},
    {keys::kInsert, keys::kInsert, keys::kCtrlInsert, keys::kAltInsert},
    {keys::kDelete, keys::kDelete, keys::kCtrlDelete, keys::kAltDelete},
    {keys::kBackTab, keys::kBackTab, keys::kBackTab, keys::kBackTab},
};
static_assert(std::size(kKeyCodes) == static_cast<std::size_t>(Key::BackTab) + 1);

// Alt with a letter or digit: the scan code of that key, by keyboard row.
constexpr std::array<int, 26> kAltLetterCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

}  // namespace

bool FindKey(SequenceShape shape, TerminalFamily family, KeyPress& press) {
  const unsigned bit = FamilyBit(family);
  for (const SequenceRow& row : kSequences) {
    if (row.introducer == shape.introducer && row.final == shape.final && row.number == shape.number &&
        (row.families & bit) != 0) {
      press = KeyPress{row.key, row.modifiers};
      return true;
    }
  }
  return false;
}

int ExtendedCode(Key key, unsigned modifiers) {
  const KeyCodes& codes = kKeyCodes[static_cast<std::size_t>(key)];
  if ((modifiers & (kAlt | kMeta)) != 0) return codes.alt;
  if ((modifiers & kCtrl) != 0) return codes.ctrl;
  if ((modifiers & kShift) != 0) return codes.shift;
  return codes.plain;
}

int AltCharacterCode(unsigned char ch) {
  if (ch >= 'a' && ch <= 'z') return kAltLetterCodes[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kAltLetterCodes[ch - 'A'];
  if (ch >= '1' && ch <= '9') return keys::kAlt1 + (ch - '1');
  if (ch == '0') return keys::kAlt0;
  if (ch == '-') return keys::kAltMinus;
  if (ch == '=') return keys::kAltEquals;
  return -1;
}

int KeypadCharacter(unsigned char ss3Final) {
  // The numeric keypad in application mode: ESC O p..y are 0..9, j..o the operators and the
  // decimal point, M Enter, X '='.
  if (ss3Final >= 'p' && ss3Final <= 'y') return '0' + (ss3Final - 'p');
  switch (ss3Final) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'M': return keys::kEnter;
    case 'X': return '=';
    default: return -1;
  }
}

bool IsExtendedCode(int code) {
  for (const KeyCodes& codes : kKeyCodes)
    if (code == codes.plain || code == codes.shift || code == codes.ctrl || code == codes.alt) return true;
  for (int letter : kAltLetterCodes)
    if (code == letter) return true;
  return code >= keys::kAlt1 && code <= keys::kAltEquals;  // Alt-1..Alt-0, Alt- -, Alt-=
}

}  // namespace kestrun
