// The audio stand-in's one state struct (internal to host/audio). Its default values are the
// power-on state.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/AR.h"
#include "host/audio/ARQ.h"
#include "host/audio/AX.h"
#include "host/audio/DTK.h"
#include "host/audio/MIX.h"
#include "host/audio/Output.h"
#include "host/audio/Stream.h"

namespace host::audio {

struct Channel {
    bool active = false;
    uint32_t auxMode = 0;
    int32_t input = mix::kSilence;
    int32_t auxA = mix::kSilence;
    int32_t auxB = mix::kSilence;
    int32_t pan = 64;
    int32_t span = 127;
    int32_t fader = 0;
    // The two output gains these settings give, worked out (powers, sines) when a frame first
    // needs them after a change: a setter that changes a setting and the sound mode clear gainsKnown.
    bool gainsKnown = false;
    float gainL = 0.0f;
    float gainR = 0.0f;
};

// What the mixer keeps per voice between frames.
struct VoiceMix {
    bool primed = false; // the two interpolation samples (src.last[0], src.last[1]) are loaded
    bool ended = false;  // a one-shot voice has fetched past its end address
    int tail = 0;        // samples fetched past the end (silence) since
    bool playedLastFrame = false;
    float gainL = 0.0f; // gains reached at the end of the last frame
    float gainR = 0.0f;
    // How many of the frames an output that discards them has let pass (AudioState::framesSkipped)
    // this voice has been stepped through. The rest are stepped through in one go when the voice is
    // next read or changed.
    uint64_t skippedTo = 0;
    // Source reads of frames already stepped through (converter fraction, volume, gains) whose
    // cursor steps are still to be taken: a looping voice that changes its ratio turns the frames
    // it owes into these, so as not to walk its position at every change of pitch.
    uint64_t readsOwed = 0;
};

struct StreamSlot {
    StreamPull pull = nullptr;
    void* user = nullptr;
    StreamSkip skip = nullptr;
};

class OutputSink; // Output.cpp
struct DtkState;  // DTK.cpp

// Auxiliary RAM comes zeroed from calloc: the system hands out fresh zero pages, so start-up
// neither writes 16 MiB nor makes resident the pages a game never touches.
struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using AramBlock = std::unique_ptr<uint8_t[], FreeBytes>;

struct AudioState {
    // Auxiliary RAM, made on first use. Every byte outside [aramTouchedFrom, aramTouchedTo) is zero:
    // writes reach it only through ar::Bytes, which widens the range, so a reset clears just that.
    AramBlock aram;
    uint32_t aramTouchedFrom = ar::kSize;
    uint32_t aramTouchedTo = 0;
    bool arInit = false;
    uint32_t arStackTop = ar::kReservedBytes;
    std::vector<uint32_t> arBlocks; // sizes taken by Alloc, in order

    // Transfer queue: posted and not yet copied, high priority first.
    std::deque<arq::Request*> arqHigh;
    std::deque<arq::Request*> arqLow;

    // Voices.
    std::array<Voice, kVoiceCount> voices;
    std::array<VoiceMix, kVoiceCount> voiceMix;
    std::array<Channel, kVoiceCount> channels;
    uint32_t acquireSerial = 0;
    // Frames SkipFrame has let pass. Nothing but the voice itself, its channel and auxiliary RAM
    // decides how a voice steps through a discarded frame, so a voice owes its frames until one of
    // those is read or changed (every entry that does so first brings the voice up to date):
    // stepping n frames at once leaves it exactly as n single frames do.
    uint64_t framesSkipped = 0;
    FrameCallback frameCallback = nullptr;
    uint32_t axMode = kModeStereo;
    uint32_t soundMode = mix::kModeStereo;

    std::array<StreamSlot, 16> streams;

    // Output.
    Output output = Output::Discard;
    bool outputStarted = false;
    int64_t clockStart = -1;       // time base at the first poll of this output (-1: not yet)
    uint64_t framesMixed = 0;      // since the output started
    uint64_t framesSinceClock = 0; // since clockStart
    bool mixing = false;           // a poll inside a stream's pull must not mix again
    OutputSink* sink = nullptr;

    DtkState* dtk = nullptr;
};

// The one state, inline: the mixer asks for it several times per voice and frame.
inline AudioState& S() {
    static AudioState state;
    return state;
}
uint8_t* MakeAramBytes(); // AR.cpp
// The 16 MiB, made on first use.
inline uint8_t* AramBytes() {
    AudioState& s = S();
    return s.aram ? s.aram.get() : MakeAramBytes();
}

// Internal hooks between the files.
void RegisterPolling();                     // AX.cpp: the mixer's and the transfer queue's poll sources
void PollTransfers();                       // ARQ.cpp
void PollOutput();                          // Output.cpp
void ResetOutputForTests();                 // Output.cpp
void ResetDtkForTests();                    // DTK.cpp
void WorkOutChannelGains(Channel& channel); // MIX.cpp: fills gainL, gainR; sets gainsKnown
// The gains a voice's channel settings ask for, worked out once after each change.
inline void ChannelTargetGains(int voiceIndex, float& left, float& right) {
    Channel& c = S().channels[std::size_t(voiceIndex)];
    if (!c.gainsKnown) WorkOutChannelGains(c);
    left = c.gainL;
    right = c.gainR;
}
// VoiceMix.cpp: one running voice's frame, mixed into the accumulators; or `frames` frames only
// stepped through.
void MixVoice(int voiceIndex, float* left, float* right);
void SkipVoice(int voiceIndex, uint64_t frames);
// Turns the frames a running looping voice owes into reads owed, with everything else of those
// frames done; false (nothing done) for a voice that could stop in them or is not primed.
bool OweFramesAsReads(int voiceIndex);

// AX.cpp: steps the voice through the discarded frames it owes.
void CatchUpVoice(int voiceIndex);
// Brings one voice, or every voice, up to date with the discarded frames before it is read or
// changed (its settings, its channel's, or auxiliary RAM).
inline void BringUpToDate(int voiceIndex) {
    AudioState& s = S();
    const VoiceMix& m = s.voiceMix[std::size_t(voiceIndex)];
    if (m.skippedTo != s.framesSkipped || m.readsOwed != 0) CatchUpVoice(voiceIndex);
}
inline void BringUpToDate(const Voice* voice) {
    if (voice && voice->index < uint32_t(kVoiceCount)) BringUpToDate(int(voice->index));
}
void BringAllUpToDate(); // AX.cpp
// A voice's mixer state as a fresh voice has it, with no frames owed.
inline void ResetVoiceMix(int voiceIndex) {
    AudioState& s = S();
    s.voiceMix[std::size_t(voiceIndex)] = VoiceMix{};
    s.voiceMix[std::size_t(voiceIndex)].skippedTo = s.framesSkipped;
}

} // namespace host::audio
