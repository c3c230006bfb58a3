// The audio DSP's voices: 64 voices that play PCM8, PCM16 or DSP-ADPCM from auxiliary RAM with
// sample-rate conversion, mixed in frames of 5 ms at 32 kHz on the game thread.
//
// Address units (as the console's voice hardware counts them): ADPCM voices count nibbles (two
// per byte; every 8-byte frame is 16 nibbles: a header byte and 14 sample nibbles, so the first
// sample of a frame sits at nibble 2 of it), PCM16 voices count samples (byte address / 2), PCM8
// voices count bytes. A voice plays from its current address up to and including its end address;
// a looping voice then continues at its loop address (ADPCM voices take their predictor/scale and
// history from the loop context when they loop); a one-shot voice's position goes to its loop
// address as well (the sound table points one-shots at a zero buffer) and the voice stops once
// its last sample has been played.
//
// Sample-rate conversion is linear interpolation between neighbouring source samples (the
// polyphase filter of the hardware is replaced by this; deterministic, integer position
// arithmetic with a 16.16 ratio).
//
// Callbacks: the audio-frame callback is posted through the host dispatcher once per mixed frame;
// a voice's drop callback runs inside AcquireVoice, with interrupts masked, before the voice is
// handed to its new owner, so that it still sees the old owner's user context.
#pragma once

#include <cstdint>

namespace host::audio {

constexpr int kVoiceCount = 64;
constexpr int kSampleRate = 32000;
constexpr int kFrameSamples = 160; // stereo sample pairs per 5 ms frame

// Priorities: 1 lowest .. 31 highest. 0 is not acquirable.
constexpr uint32_t kPriorityLowest = 1;
constexpr uint32_t kPriorityHighest = 31;

enum VoiceState : uint32_t { kVoiceStop = 0, kVoiceRun = 1 };

// Source formats (the values the voice's address block holds).
enum VoiceFormat : uint16_t { kFormatAdpcm = 0x00, kFormatPcm16 = 0x0A, kFormatPcm8 = 0x19 };

// Sample-rate converter kinds. kSrcPolyphase is accepted and plays as linear.
enum SrcType : uint32_t { kSrcPolyphase = 0, kSrcLinear = 1, kSrcNone = 2 };

// Output modes of the DSP mixer.
enum AxMode : uint32_t { kModeStereo = 0, kModeSurround = 1, kModeDpl2 = 2 };

struct VoiceAddr {
    uint16_t loopFlag = 0; // non-zero: loop at the end
    uint16_t format = kFormatAdpcm;
    uint32_t loopAddress = 0;
    uint32_t endAddress = 0;
    uint32_t currentAddress = 0;
};

// ADPCM decoder state: 8 coefficient pairs (s5.11 fixed point), gain (unused by ADPCM; PCM voices
// take 2048 for 16-bit and 256 for 8-bit and ignore it), the predictor/scale byte of the frame
// being decoded and the last two decoded samples.
struct VoiceAdpcm {
    int16_t coefs[16] = {};
    uint16_t gain = 0;
    uint16_t predScale = 0;
    int16_t yn1 = 0;
    int16_t yn2 = 0;
};

// What a looping ADPCM voice's decoder restarts from at the loop address.
struct VoiceAdpcmLoop {
    uint16_t loopPredScale = 0;
    int16_t loopYn1 = 0;
    int16_t loopYn2 = 0;
};

// Sample-rate converter: ratio as 16.16 fixed point (ratioHi:ratioLo = 0x0001:0x0000 is 1.0) and
// the fraction of the current source position.
struct VoiceSrc {
    uint16_t ratioHi = 1;
    uint16_t ratioLo = 0;
    uint16_t currentAddressFrac = 0;
    int16_t last[4] = {};
};

struct Voice;
using VoiceCallback = void (*)(void* voice);
using FrameCallback = void (*)();

// One hardware voice. Change it through the functions below, which keep the mixer's copy
// consistent; read its play state through them too (GetVoiceState, GetVoiceCurrentAddr, GetVoice):
// behind an output that discards its frames a voice steps through them only when it is next read or
// changed through them. Positions advance as the mixer consumes samples.
struct Voice {
    uint32_t index = 0;
    uint32_t priority = 0; // 0 while free
    VoiceCallback dropCallback = nullptr;
    void* userContext = nullptr; // the owner's, never used by the host
    uint32_t state = kVoiceStop;
    uint32_t srcType = kSrcLinear;
    VoiceAddr addr;
    VoiceAdpcm adpcm;
    VoiceAdpcmLoop adpcmLoop;
    VoiceSrc src;
    // Volume: linear 1.15 (0x8000 = 1.0) with a per-sample delta applied during each frame.
    uint16_t volume = 0x8000;
    int16_t volumeDelta = 0;
    uint32_t acquireSerial = 0; // order of acquisition, for stealing among equal priorities
};

// ---- Start-up ---------------------------------------------------------------------------------
// Resets every voice to free and stopped, registers the mixer's poll source. Safe to call again.
void Init();
void Quit();
// Sets the callback posted after every mixed frame (null: none). Returns the previous one.
FrameCallback RegisterCallback(FrameCallback callback);
void SetMode(uint32_t mode);
uint32_t GetMode();

// ---- Voices -----------------------------------------------------------------------------------
// A free voice (lowest index first) with the priority (1..31) and drop callback. When every voice
// is in use, the voice of lowest priority below the request is taken (the earliest acquired among
// equals): it is stopped, its drop callback runs with it, then it is handed out. Null when no
// voice has a lower priority, or for priority 0 or above 31.
Voice* AcquireVoice(uint32_t priority, VoiceCallback dropCallback, void* userContext);
// Stops the voice and returns it to the pool. Ignores null and free voices.
void FreeVoice(Voice* voice);
void SetVoicePriority(Voice* voice, uint32_t priority);

void SetVoiceState(Voice* voice, uint32_t state);
uint32_t GetVoiceState(const Voice* voice); // a poll point
void SetVoiceSrcType(Voice* voice, uint32_t type);
void SetVoiceAddr(Voice* voice, const VoiceAddr& addr);
void SetVoiceAdpcm(Voice* voice, const VoiceAdpcm& adpcm);
void SetVoiceAdpcmLoop(Voice* voice, const VoiceAdpcmLoop& loop);
void SetVoiceSrc(Voice* voice, const VoiceSrc& src);
// Ratio of source samples per output sample; clamped to 0..(65535 + 65535/65536).
void SetVoiceSrcRatio(Voice* voice, float ratio);
void SetVoiceLoop(Voice* voice, uint32_t loopFlag);
void SetVoiceLoopAddr(Voice* voice, uint32_t address);
void SetVoiceEndAddr(Voice* voice, uint32_t address);
void SetVoiceCurrentAddr(Voice* voice, uint32_t address);
// The play position in the voice's address units (a poll point).
uint32_t GetVoiceCurrentAddr(const Voice* voice);
// Volume 0..0x8000 (1.0) and a per-sample ramp applied from the next frame.
void SetVoiceVe(Voice* voice, uint16_t volume, int16_t delta);

// Every voice, for inspection (tests, the bank tools), brought up to date.
Voice* GetVoice(int index);

// ---- Mixing -------------------------------------------------------------------------------------
// Mixes one frame (kFrameSamples stereo pairs, interleaved left/right) of every running voice
// through the channel settings, then the streams, and posts the frame callback. The output's poll
// source calls it for every frame due; tests and benchmarks call it directly.
void MixFrame(int16_t* out);
// The same frame for an output that discards it: every voice, stream and callback advances exactly
// as MixFrame leaves them (positions, loops and ends, predictor/scale, converter position, volume
// ramps, stops, the frame callback), but nothing is decoded, interpolated, scaled or summed. An
// ADPCM voice's history (adpcm.yn1, yn2) and its two interpolation samples (src.last), which only
// the mix reads, keep the values of the last frame mixed. The voices take the step when they are
// next read or changed through the functions above (or a frame is mixed, or auxiliary RAM handed
// out), all the frames they owe at once, ending exactly where frame-by-frame steps end.
void SkipFrame();

// Decodes one 8-byte DSP-ADPCM frame into 14 samples, updating the history (yn1, yn2) in place.
void DecodeAdpcmFrame(const uint8_t frame[8], const int16_t coefs[16], int16_t& yn1, int16_t& yn2,
                      int16_t out[14]);

// Restores the power-on state of voices, channels, auxiliary RAM, the transfer queue, streams,
// the disc stream and the output (tests).
void ResetForTests();

} // namespace host::audio
