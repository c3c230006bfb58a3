// The mixer library: one channel per voice with an input level, pan, surround pan, fader and aux
// sends, and the output's sound mode. Levels are in tenths of a decibel of amplitude (-60 is
// -6 dB, a factor of 0.501); -904 and below is silence; the sum of input and fader is capped at
// +6 dB. Aux sends are kept and not mixed (there are no effect buses).
//
// Pan (0 left, 64 centre, 127 right) and surround pan (0 rear, 127 front) use constant-power
// curves: with a = pan / 64 * 45 degrees below the centre and 45 + (pan - 64) / 63 * 45 degrees
// above it, left = cos a and right = sin a; the surround pan splits the same way into a front part
// (cos b) and a rear part (sin b), b = (127 - span) / 127 * 90 degrees.
//
// Sound modes: mono (both outputs get the channel at the centre gain, pan and surround ignored),
// stereo (surround pan ignored), surround (the rear part is folded into both outputs at -3 dB) and
// matrix-encoded surround (the rear part goes at -3 dB to the left output inverted and to the
// right output as it is, so a matrix decoder can recover it; a stereo listener hears it wide).
// A change reaches the next frame mixed, ramped across it while the voice keeps playing (so level
// steps do not click); a voice that starts takes its settings at once. UpdateSettings is where
// the library's callers commit their changes; the host has nothing left to do there.
#pragma once

#include <cstdint>

namespace host::audio {
struct Voice;
}

namespace host::audio::mix {

enum SoundMode : uint32_t { kModeMono = 0, kModeStereo = 1, kModeSurround = 2, kModeDpl2 = 3 };
constexpr int32_t kSilence = -904;

void Init();
void Quit();
void InitChannel(Voice* voice, uint32_t auxMode, int32_t input, int32_t auxA, int32_t auxB, int32_t pan,
                 int32_t span, int32_t fader);
void ReleaseChannel(Voice* voice);
void SetInput(Voice* voice, int32_t dB10);
void SetAuxA(Voice* voice, int32_t dB10);
void SetAuxB(Voice* voice, int32_t dB10);
void SetPan(Voice* voice, int32_t pan);
void SetSPan(Voice* voice, int32_t span);
void SetFader(Voice* voice, int32_t dB10);
int32_t GetInput(const Voice* voice);
int32_t GetPan(const Voice* voice);
int32_t GetSPan(const Voice* voice);
int32_t GetFader(const Voice* voice);
void UpdateSettings();
void SetSoundMode(uint32_t mode);
uint32_t GetSoundMode();

// The amplitude factor of a level in tenths of a decibel (0 for kSilence and below).
float LevelToGain(int32_t dB10);
// The gains a channel reaches the left and right outputs with, in the current sound mode, from
// the settings in force (as the mixer applies them).
void ChannelGains(const Voice* voice, float& left, float& right);

} // namespace host::audio::mix
