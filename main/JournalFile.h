// The journal of a recorded run in one file: the input journal and the sync values interleaved,
// each record tagged with the stream it belongs to, so that playback can tell when it has left the
// recorded order.
#pragma once

#include <string>

namespace host::main {

// Opens the file for recording (truncating it) or playback and hands both streams to the engine's
// journal. False with a message when the file cannot be opened.
bool OpenJournal(const std::string& path, bool record, std::string& error);

} // namespace host::main
