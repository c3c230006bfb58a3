// Streams mixed after the voices: disc-stream music, movie sound.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::audio {

// Fills up to `frames` interleaved stereo 16-bit frames at 32 kHz and returns how many; the rest
// of the request is silence. Called on the game thread while a frame is mixed.
using StreamPull = std::size_t (*)(void* user, std::int16_t* out, std::size_t frames);
// Moves on by up to `frames` frames that nobody hears and returns how many there were: a stream
// that can tell its length without producing its samples steps on without making them.
using StreamSkip = std::size_t (*)(void* user, std::size_t frames);

// Returns the stream's id (> 0), or 0 when no slot is free (16 streams). Without `skip`, frames
// nobody hears are pulled and thrown away.
int AddStream(StreamPull pull, void* user, StreamSkip skip = nullptr);
// Ignores ids that are not in use.
void RemoveStream(int id);

} // namespace host::audio
