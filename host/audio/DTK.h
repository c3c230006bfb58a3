// The disc-stream music player: a queue of ".adp" tracks on the disc, decoded, resampled to
// 32 kHz stereo and mixed after the voices. Content whose every 32-byte frame has valid headers is
// disc-stream ADPCM; for anything else FFmpeg picks the decoder from the content. While nobody
// hears the mix, a disc-stream track is only timed from its size: it starts and ends on the same
// frames as when it is decoded.
//
// States: 0 stopped, 1 running, 2 paused, 3 busy. A state change (SetState, FlushTracks) is
// busy until the next poll point, then takes the new state. Events, passed to a track's callback
// when its mask has the bit: 1 the track started, 2 it ended, 4 the stream stopped, 8 the track
// was queued. Callbacks are posted through the host dispatcher.
//
// Repeat modes: 0 play the queue once, 1 repeat the whole queue, 2 repeat the current track.
#pragma once

#include <cstdint>

namespace host::audio::dtk {

enum State : uint32_t { kStateStopped = 0, kStateRunning = 1, kStatePaused = 2, kStateBusy = 3 };
enum Event : uint32_t {
    kEventTrackStarted = 1,
    kEventTrackEnded = 2,
    kEventStopped = 4,
    kEventTrackQueued = 8
};
enum RepeatMode : uint32_t { kRepeatNone = 0, kRepeatAll = 1, kRepeatSingle = 2 };

using Callback = void (*)(uint32_t event);

// The caller's record of a queued track; it must stay alive while queued.
struct Track {
    Track* prev = nullptr;
    Track* next = nullptr;
    char fileName[128] = {}; // as given to QueueTrack (truncated to fit)
    int32_t entry = -1;      // disc entry
    uint32_t eventMask = 0;
    Callback callback = nullptr;
};

void Init();
void Shutdown();
// Appends the disc file to the queue. Returns false, with a report, when the file is not on the
// disc or the record is already queued. A track whose content cannot be decoded plays as silence
// of no length (it ends at once).
bool QueueTrack(const char* fileName, Track* track, uint32_t eventMask, Callback callback);
// Removes every track (the stream stops). callback (may be null) is posted when it is done.
void FlushTracks(Callback callback);
void SetState(uint32_t state);
uint32_t GetState(); // a poll point
Track* GetCurrentTrack();
void SetRepeatMode(uint32_t mode);
uint32_t GetRepeatMode();
// 0..255 per channel (255: full level).
void SetVolume(uint8_t left, uint8_t right);
uint16_t GetVolume(); // left << 8 | right

} // namespace host::audio::dtk
