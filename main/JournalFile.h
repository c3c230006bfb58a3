// The journal of a recorded run in one file: a header that says which run it belongs to, then the
// input journal and the sync values interleaved, each record tagged with the stream it belongs
// to, so that playback can tell when it has left the recorded order.
//
// The header (44 bytes, numbers big-endian):
//   0  4  "KJNL"
//   4  4  version (1)
//   8 32  the first mission's world file name, zero-padded, at most 31 bytes (all zero until the
//         mission is known)
//  40  4  FNV-1a hash of that world file's bytes
#pragma once

#include <cstdint>
#include <string>

namespace host::main {

constexpr int kJournalHeaderSize = 44;
constexpr uint32_t kJournalVersion = 1;

struct JournalHeader {
    std::string mission;
    uint32_t worldHash = 0;
};

// The header's bytes, and the reading of them (false with a message for another kind of file or
// version).
void EncodeJournalHeader(const JournalHeader& header, uint8_t out[kJournalHeaderSize]);
bool DecodeJournalHeader(const uint8_t* bytes, size_t size, JournalHeader& header, std::string& error);

// FNV-1a over bytes (32 bits).
uint32_t HashWorld(const uint8_t* bytes, size_t size);

// Opens the file for recording (truncating it and writing a header whose mission is not yet
// known) or playback (reading and checking its header) and hands both streams to the engine's
// journal. False with a message when the file cannot be opened or is not a journal.
bool OpenJournal(const std::string& path, bool record, std::string& error);

// The first mission the run loads. Recording writes it into the header; playback compares it with
// the header's and answers false with a message when the journal was recorded on another mission
// or world. Later missions change nothing.
bool BindJournalMission(const std::string& mission, uint32_t worldHash, std::string& error);

// The turn the run has reached, so that playback can say where a recording that ends early ended.
void SetJournalTurn(unsigned int turn);

} // namespace host::main
