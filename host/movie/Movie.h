// The movie codec library over FFmpeg: movies are opened by their disc path and decoded with
// whatever decoder FFmpeg chooses from the file's content. The first sound track is resampled to
// 32 kHz stereo and mixed into the host's audio output as a stream.
//
// Frames are numbered from 1. DoFrame decodes the current frame, NextFrame moves on (after the
// last frame back to frame 1), Wait says whether the current frame is not yet due. Pacing follows
// the host clock in real-time mode; in deterministic mode a frame is always due, so a caller that
// shows one frame per presented picture steps exactly one movie frame per picture.
//
// All calls are made from the game thread.
#pragma once

#include <cstdint>

namespace host::movie {

struct Movie;

// CopyToBuffer's layout: 16-bit 5-6-5 pixels in the console's texture layout (4 x 4 texel tiles
// of 32 bytes, big-endian texels), the layout of an RGB565 texture.
constexpr uint32_t kCopy565Texture = 10;
constexpr int32_t kFullVolume = 32768;

// Memory the library uses for its own records (null: the host's heap). The sound memory
// functions are kept for the caller's bookkeeping; decoded sound is mixed in host memory.
using AllocFn = void* (*)(uint32_t bytes);
using FreeFn = void (*)(void* block);
void SetMemory(AllocFn alloc, FreeFn free);
using SoundAllocFn = uint32_t (*)(uint32_t bytes);
using SoundFreeFn = void (*)(uint32_t address);
void SetSoundMemory(SoundAllocFn alloc, SoundFreeFn free);
// The sound tracks the next Open plays (only the first track is ever mixed).
void SetSoundTrack(uint32_t trackCount, const uint32_t* trackIds);

// Null, with a report, when the file is missing or FFmpeg cannot open or decode it.
Movie* Open(const char* path, uint32_t flags);
void Close(Movie* movie);

// Non-zero while the current frame is not due yet (waits a little before answering, so a caller
// spinning on it does not burn the processor).
int Wait(Movie* movie);
// Decodes the current frame (again only after NextFrame). Non-zero when nothing could be decoded;
// the last good picture stays.
int DoFrame(Movie* movie);
void NextFrame(Movie* movie);
// Writes the decoded frame, clipped to `pitch` / 2 by `height` pixels starting at (x, y), into
// `dest`, which holds `pitch` x `height` bytes. False for an unknown layout.
bool CopyToBuffer(Movie* movie, void* dest, uint32_t pitch, uint32_t height, uint32_t x, uint32_t y,
                  uint32_t flags);
// Non-zero pauses (the clock and the sound stop), zero resumes.
void Pause(Movie* movie, int pause);
// 0 to 32768 (full).
void SetVolume(Movie* movie, uint32_t trackId, int32_t volume);

uint32_t Width(const Movie* movie);
uint32_t Height(const Movie* movie);
uint32_t Frames(const Movie* movie);
uint32_t FrameNum(const Movie* movie);
int32_t Volume(const Movie* movie);
bool Paused(const Movie* movie);
// Sound frames decoded and waiting to be mixed.
uint32_t QueuedSoundFrames(const Movie* movie);

} // namespace host::movie
