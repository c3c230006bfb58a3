// A stream laid over another that hands every line written through it to a reader as the line
// ends, for a run whose drive acts on whatever the game prints. What is written passes on at once
// and unchanged, and the stream beneath is flushed at each write, so nothing waits in the tap when
// the program stops without closing it.
#pragma once

#include <cstdio>

namespace host::main {

using LineReader = void (*)(const char* line);

// A new stream over `to`, or null when none can be made. Each complete line is handed to `reader`
// without its newline; closing the tap hands a last unfinished line over and leaves `to` open. The
// reader must not write through the tap.
std::FILE* OpenLineTap(std::FILE* to, LineReader reader);

} // namespace host::main
