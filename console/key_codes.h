#pragma once
// The key codes NextKey gives: a character's code, or kExtended followed by an extended key's scan
// code. Each code counts alone where it is read, so a character and a scan code of the same value
// (';' and F1, 'P' and Down) act alike wherever a screen does not ask which came first.

namespace kestrun::keys {

// Character codes.
inline constexpr int kExtended = 0;  // an extended key's scan code comes next
inline constexpr int kCtrlA = 1, kCtrlC = 3, kCtrlD = 4, kCtrlF = 6, kBackspace = 8, kEnter = 13,
                     kCtrlS = 19, kCtrlZ = 26, kEscape = 27;

// Scan codes of the function keys: F1 to F10 plain, with Shift, Ctrl and Alt, each a run of ten.
inline constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                     kF9 = 67, kF10 = 68;
inline constexpr int kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;
inline constexpr int kF11 = 133, kF12 = 134, kShiftF11 = 135, kShiftF12 = 136, kCtrlF11 = 137,
                     kCtrlF12 = 138, kAltF11 = 139, kAltF12 = 140;

// Scan codes of the cursor and editing keys; Shift with one of them gives the plain key's code.
inline constexpr int kBackTab = 15;  // Shift-Tab
inline constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                     kPgDn = 81, kInsert = 82, kDelete = 83;
inline constexpr int kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118,
                     kCtrlHome = 119, kCtrlPgUp = 132, kCtrlUp = 141, kCtrlDown = 145,
                     kCtrlInsert = 146, kCtrlDelete = 147;
inline constexpr int kAltHome = 151, kAltUp = 152, kAltPgUp = 153, kAltLeft = 155, kAltRight = 157,
                     kAltEnd = 159, kAltDown = 160, kAltPgDn = 161, kAltInsert = 162,
                     kAltDelete = 163;

// Scan codes of Alt with the top row: Alt-1 to Alt-9, Alt-0, Alt- - and Alt-=, a run of twelve.
inline constexpr int kAlt1 = 120, kAlt0 = 129, kAltMinus = 130, kAltEquals = 131;

}  // namespace kestrun::keys
