#pragma once
// A line for standard error that holds names and paths from RA's files: a
// terminal must show it, never obey it.

#include <string>
#include <string_view>

#include "platform/console/terminal/terminal_charset.h"

namespace quorvel {

// `line` with every byte that a terminal could take as a control written as
// \xNN (two upper-case hex digits): the C0 controls 0-31, DEL (127), and
// every byte of a C1 control (U+0080-U+009F) in UTF-8. A byte that is no
// part of well-formed UTF-8 is written so too: a raw byte 0x9B is CSI to a
// terminal that reads 8-bit controls, and a code-page-437 letter in a host
// path would otherwise arrive as a broken character. Printable ASCII and
// well-formed UTF-8 stay as they are; for a terminal that is not UTF-8
// (TerminalCharset::Ascii) every byte above 0x7F is written as \xNN too, so
// that the line is plain ASCII.
std::string EscapedForTerminal(std::string_view line, TerminalCharset charset = TerminalCharset::Utf8);

}  // namespace quorvel
