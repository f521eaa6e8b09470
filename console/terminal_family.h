#pragma once
// Terminals disagree on a few key sequences (ESC [ 23~ is F11 on xterm, Shift-F1 on rxvt and the
// Linux console); the family, taken from TERM, settles them.

namespace kestrun {

enum class TerminalFamily { Xterm, Rxvt, LinuxConsole };

}  // namespace kestrun
