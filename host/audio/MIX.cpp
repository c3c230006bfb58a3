// Mixer channels: levels, pans and the sound mode turned into two output gains per voice.
#include "host/audio/MIX.h"

#include <algorithm>
#include <cmath>

#include "host/audio/AudioState.h"

namespace host::audio {

namespace {

constexpr float kHalfPi = 1.5707963267948966f;
// Equals cos 45 degrees, the factor of a centred pan, so mono gives each output what stereo gives
// it at pan 64.
constexpr float kMinus3dB = 0.70710678f;
constexpr int32_t kMaxLevel = 60; // +6 dB

// Null for a null voice or an index of kVoiceCount or more; setters then change nothing and
// getters return a fixed default.
Channel* ChannelOf(const Voice* voice) {
    if (!voice || voice->index >= uint32_t(kVoiceCount)) return nullptr;
    return &S().channels[voice->index];
}

// The channel of a voice, for a change of its settings: the voice first steps through the frames
// it owes at the old settings.
Channel* ChangeChannelOf(const Voice* voice) {
    BringUpToDate(voice);
    Channel* c = ChannelOf(voice);
    if (c) c->gainsKnown = false;
    return c;
}

// Sets one setting of the voice's channel. Callers set every voice's settings every frame, mostly to
// what they were: only a new value brings the voice up to date and makes the gains be worked out
// again.
void Change(const Voice* voice, Channel& c, int32_t& setting, int32_t value) {
    if (setting == value) return;
    BringUpToDate(voice);
    setting = value;
    c.gainsKnown = false;
}

int32_t ClampPan(int32_t pan) {
    return std::clamp(pan, 0, 127);
}

void WorkOutGains(const Channel& c, float& left, float& right) {
    left = right = 0.0f;
    // Each level is checked by itself because the sum alone would not mute: input 100 with the
    // fader at -904 adds up to -804, still a gain of about 0.0001.
    if (!c.active || c.input <= mix::kSilence || c.fader <= mix::kSilence) return;
    float gain = mix::LevelToGain(std::min(c.input + c.fader, kMaxLevel));
    uint32_t mode = S().soundMode;
    if (mode == mix::kModeMono) {
        left = right = gain * kMinus3dB;
        return;
    }
    // There are 64 steps below the centre and 63 above it, so each half has its own divisor: pan
    // 64 is exactly 45 degrees and pan 127 exactly 90. Pan 32 gives 22.5 degrees.
    float a = c.pan <= 64 ? float(c.pan) / 64.0f * (kHalfPi / 2)
                          : kHalfPi / 2 + float(c.pan - 64) / 63.0f * (kHalfPi / 2);
    float panL = std::cos(a);
    float panR = std::sin(a);
    if (mode == mix::kModeStereo) {
        left = gain * panL;
        right = gain * panR;
        return;
    }
    float b = float(127 - c.span) / 127.0f * kHalfPi;
    float front = std::cos(b);
    float rear = std::sin(b) * kMinus3dB;
    // Pan weights the front part only; the rear part reaches both outputs equally. At unity gain,
    // pan 64 and span 0, front is 0 and rear 0.707, giving 0.707 on both sides in surround and
    // -0.707 on the left in the matrix mode.
    left = gain * (panL * front + (mode == mix::kModeDpl2 ? -rear : rear));
    right = gain * (panR * front + rear);
}

} // namespace

// Caches the gains in the channel. They depend on its settings and on the shared sound mode, so
// whatever changes either must clear gainsKnown, or the old gains stay in use.
void WorkOutChannelGains(Channel& c) {
    WorkOutGains(c, c.gainL, c.gainR);
    c.gainsKnown = true;
}

} // namespace host::audio

namespace host::audio::mix {

// Owed frames are stepped before the reset, while the old channels and sound mode still apply.
void Init() {
    AudioState& s = S();
    BringAllUpToDate();
    for (Channel& c : s.channels) c = Channel{};
    s.soundMode = kModeStereo;
}

void Quit() {
    BringAllUpToDate();
    for (Channel& c : S().channels) c = Channel{};
}

// Overwrites every setting, so nothing carries over from the channel's earlier use. Pans are
// clamped here; levels are stored as given and their sum is capped only when the gains are worked
// out.
void InitChannel(Voice* voice, uint32_t auxMode, int32_t input, int32_t auxA, int32_t auxB, int32_t pan,
                 int32_t span, int32_t fader) {
    Channel* c = ChangeChannelOf(voice);
    if (!c) return;
    c->active = true;
    c->auxMode = auxMode;
    c->input = input;
    c->auxA = auxA;
    c->auxB = auxB;
    c->pan = ClampPan(pan);
    c->span = ClampPan(span);
    c->fader = fader;
}

void ReleaseChannel(Voice* voice) {
    BringUpToDate(voice);
    if (Channel* c = ChannelOf(voice)) *c = Channel{};
}

void SetInput(Voice* voice, int32_t dB10) {
    if (Channel* c = ChannelOf(voice)) Change(voice, *c, c->input, dB10);
}

void SetAuxA(Voice* voice, int32_t dB10) {
    if (Channel* c = ChannelOf(voice)) Change(voice, *c, c->auxA, dB10);
}

void SetAuxB(Voice* voice, int32_t dB10) {
    if (Channel* c = ChannelOf(voice)) Change(voice, *c, c->auxB, dB10);
}

// The value is clamped before it is compared, so asking for 500 on a channel already at 127 counts
// as no change.
void SetPan(Voice* voice, int32_t pan) {
    if (Channel* c = ChannelOf(voice)) Change(voice, *c, c->pan, ClampPan(pan));
}

void SetSPan(Voice* voice, int32_t span) {
    if (Channel* c = ChannelOf(voice)) Change(voice, *c, c->span, ClampPan(span));
}

void SetFader(Voice* voice, int32_t dB10) {
    if (Channel* c = ChannelOf(voice)) Change(voice, *c, c->fader, dB10);
}

int32_t GetInput(const Voice* voice) {
    Channel* c = ChannelOf(voice);
    return c ? c->input : kSilence;
}

int32_t GetPan(const Voice* voice) {
    Channel* c = ChannelOf(voice);
    return c ? c->pan : 64;
}

int32_t GetSPan(const Voice* voice) {
    Channel* c = ChannelOf(voice);
    return c ? c->span : 127;
}

int32_t GetFader(const Voice* voice) {
    Channel* c = ChannelOf(voice);
    return c ? c->fader : 0;
}

void UpdateSettings() {}

// The mode enters every channel's gains, so all voices are brought up to date first and all cached
// gains dropped. A value above kModeDpl2 selects stereo.
void SetSoundMode(uint32_t mode) {
    AudioState& s = S();
    BringAllUpToDate();
    s.soundMode = mode <= kModeDpl2 ? mode : kModeStereo;
    for (Channel& c : s.channels) c.gainsKnown = false;
}

uint32_t GetSoundMode() {
    return S().soundMode;
}

// Dividing by 200 turns tenths of a decibel into an amplitude exponent: -60 gives 10^-0.3, about
// 0.501. Without the cut, -904 would still give about 0.00003.
float LevelToGain(int32_t dB10) {
    if (dB10 <= kSilence) return 0.0f;
    return float(std::pow(10.0, double(dB10) / 200.0));
}

void ChannelGains(const Voice* voice, float& left, float& right) {
    left = right = 0.0f;
    if (voice && voice->index < uint32_t(kVoiceCount)) ChannelTargetGains(int(voice->index), left, right);
}

} // namespace host::audio::mix
