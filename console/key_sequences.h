#pragma once
// What a parsed escape sequence means: the one table that folds every terminal's variant of a key
// into the program's key codes. The grammar (which bytes make a sequence) is KeyDecoder's job.

#include <cstdint>

#include "console/terminal_family.h"

namespace kestrun {

// The keys a sequence can name.
enum class Key : std::uint8_t {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, End, PageUp, PageDown, Up, Down, Left, Right, Insert, Delete, BackTab,
};

// Modifier bits, as xterm numbers them in its modifier parameter (the parameter is 1 + these).
enum ModifierBits : unsigned { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

// How the sequence began: ESC [ (CSI), ESC O (SS3), or the Linux console's ESC [ [.
enum class Introducer : std::uint8_t { Csi, Ss3, LinuxFunction };

// A sequence reduced to what matters for lookup. `number` is the first parameter of a `~`
// sequence (ESC [ 15~) and 0 for the others.
struct SequenceShape {
  Introducer introducer;
  unsigned char final;
  int number;
};

struct KeyPress {
  Key key;
  unsigned modifiers;  // the ones the sequence itself implies (rxvt's ESC [ a is Shift-Up)
};

// The key a sequence names on a terminal of `family`, or false when it names none.
bool FindKey(SequenceShape shape, TerminalFamily family, KeyPress& press);

// The scan code of `key` held with `modifiers`. Like the keyboard, Alt outranks Ctrl and Ctrl
// outranks Shift; Meta counts as Alt.
int ExtendedCode(Key key, unsigned modifiers);

// The scan code of Alt with a typed character (ESC q is Alt-Q, 16), or -1 when that character has
// none.
int AltCharacterCode(unsigned char ch);

// The character an application-mode keypad key stands for (ESC O p is '0', ESC O M Enter), or -1.
int KeypadCharacter(unsigned char ss3Final);

// True for every scan code the decoder can put after a 0.
bool IsExtendedCode(int code);

}  // namespace kestrun
