// Where the mix goes: the sound device (SDL2; the device thread only copies samples out of a
// ring that the game thread fills), a WAV file (32 kHz, 16-bit stereo) or nowhere.
//
// Mixing runs on the game thread from a poll source: in deterministic mode it mixes the frames
// due by virtual time; in real-time mode with a device it keeps the device's ring filled about
// 60 ms ahead (the device paces it); otherwise it mixes the frames due by the host clock. Frames
// nobody hears (Discard) are stepped through rather than mixed (SkipFrame): the game sees the same
// voices, streams and callbacks at the same times.
#pragma once

#include <cstdint>
#include <string>

namespace host::audio {

enum class Output { Device, Wav, Discard };

// Replaces any output started before. Device fails (false, error set) when SDL has no audio
// device; Wav fails when the file cannot be created. Without StartOutput the mix is discarded.
bool StartOutput(Output output, const std::string& wavPath, std::string& error);
// Closes the device or finishes the WAV file (its header gets the final length). False when the
// WAV file could not be written whole.
bool StopOutput();

// Stereo frames mixed since the output started (tests).
uint64_t MixedFrames();

} // namespace host::audio
