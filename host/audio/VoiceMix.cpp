// One running voice's frame: its source read through the sample-rate converter, scaled and mixed
// into the frame's accumulators; or, when nobody hears the output, only stepped through exactly as
// far: position, loops and ends, predictor/scale, converter position, volume ramp, stop and gains
// end up as the mix leaves them. What only the mix itself reads (an ADPCM voice's decoded history
// and interpolation samples) is not produced then: decoding is most of a mix's cost.
//
// Both paths move through the source as Fetch does, one template per source format, on a cursor
// held in locals: the per-sample loop neither calls out nor reloads the voice through memory the
// float accumulators might alias.
#include <algorithm>

#include "host/audio/Adpcm.h"
#include "host/audio/AudioState.h"

namespace host::audio {

namespace {

constexpr uint32_t kAramMask = ar::kSize - 1;

// The three ways of reading a source. Any format value but the two PCM ones decodes as ADPCM.
enum class Kind { Adpcm, Pcm16, Pcm8 };

// A voice's read position and decoder state while one frame is rendered; written back after.
struct Cursor {
    const uint8_t* aram;
    uint32_t address;
    uint32_t end;
    uint32_t loop;
    bool looping;
    uint16_t predScale;
    int16_t yn1;
    int16_t yn2;
    bool ended;
    int tail;

    Cursor(const Voice& v, const VoiceMix& m)
        : aram(AramBytes()), address(v.addr.currentAddress), end(v.addr.endAddress), loop(v.addr.loopAddress),
          looping(v.addr.loopFlag != 0), predScale(v.adpcm.predScale), yn1(v.adpcm.yn1), yn2(v.adpcm.yn2),
          ended(m.ended), tail(m.tail) {}

    void Store(Voice& v, VoiceMix& m) const {
        v.addr.currentAddress = address;
        v.adpcm.predScale = predScale;
        v.adpcm.yn1 = yn1;
        v.adpcm.yn2 = yn2;
        m.ended = ended;
        m.tail = tail;
    }

    // Both interpolation samples lie past a one-shot's end: it has played out.
    bool PlayedOut() const { return ended && tail >= 2; }
};

// An ADPCM voice standing on a frame's header takes its predictor/scale and steps to the first
// sample of the frame.
void EnterFrame(Cursor& c) {
    if ((c.address & 15) < 2) {
        c.address &= ~15u;
        c.predScale = c.aram[(c.address >> 1) & kAramMask];
        c.address += 2;
    }
}

// Steps past the sample just read: to the loop or the end, or on.
template <Kind K>
[[gnu::always_inline]] inline void Advance(Cursor& c, const Voice& v) {
    if (c.address == c.end) {
        // A one-shot's position goes to its loop address as well (the sound table points one-shots
        // at silence); the voice stops once its last sample has been played.
        c.address = c.loop;
        if (!c.looping) {
            c.ended = true;
            return;
        }
        if constexpr (K == Kind::Adpcm) {
            c.predScale = v.adpcmLoop.loopPredScale;
            c.yn1 = v.adpcmLoop.loopYn1;
            c.yn2 = v.adpcmLoop.loopYn2;
            EnterFrame(c);
        }
        return;
    }
    ++c.address;
    if constexpr (K == Kind::Adpcm) {
        if ((c.address & 15) == 0) EnterFrame(c);
    }
}

// The next source sample; silence once a one-shot has ended.
template <Kind K>
[[gnu::always_inline]] inline int16_t Fetch(Cursor& c, const Voice& v) {
    if (c.ended) {
        ++c.tail;
        return 0;
    }
    const uint32_t a = c.address;
    int16_t sample;
    if constexpr (K == Kind::Pcm16) {
        uint32_t byte = (a * 2) & kAramMask;
        sample = int16_t(uint16_t(c.aram[byte] << 8 | c.aram[(byte + 1) & kAramMask]));
    } else if constexpr (K == Kind::Pcm8) {
        sample = int16_t(int8_t(c.aram[a & kAramMask]) * 256);
    } else {
        uint8_t byte = c.aram[(a >> 1) & kAramMask];
        int nibble = (a & 1) ? (byte & 0xF) : (byte >> 4);
        if (nibble >= 8) nibble -= 16;
        sample = AdpcmSample(nibble, c.predScale, v.adpcm.coefs, c.yn1, c.yn2);
    }
    Advance<K>(c, v);
    return sample;
}

// Loads the two interpolation samples from the voice's current address.
template <Kind K>
void Prime(Voice& v, VoiceMix& m) {
    m.ended = false;
    m.tail = 0;
    Cursor c(v, m);
    if constexpr (K == Kind::Adpcm) EnterFrame(c);
    int16_t first = Fetch<K>(c, v);
    int16_t second = Fetch<K>(c, v);
    c.Store(v, m);
    v.src.last[0] = first;
    v.src.last[1] = second;
    m.primed = true;
}

uint32_t Ratio(const Voice& v) {
    if (v.srcType == kSrcNone) return 0x10000;
    return uint32_t(v.src.ratioHi) << 16 | v.src.ratioLo;
}

template <Kind K>
void Mix(Voice& v, VoiceMix& m, float* left, float* right) {
    if (!m.primed) Prime<K>(v, m);

    float targetL, targetR;
    ChannelTargetGains(int(v.index), targetL, targetR);
    float gainL = m.playedLastFrame ? m.gainL : targetL;
    float gainR = m.playedLastFrame ? m.gainR : targetR;
    const float stepL = (targetL - gainL) / kFrameSamples;
    const float stepR = (targetR - gainR) / kFrameSamples;

    // The samples through the converter and the volume ramp first, then into the accumulators.
    Cursor c(v, m);
    const uint32_t ratio = Ratio(v);
    const int32_t delta = v.volumeDelta;
    uint32_t frac = v.src.currentAddressFrac;
    int32_t volume = v.volume;
    int32_t s0 = v.src.last[0];
    int32_t s1 = v.src.last[1];
    int32_t scaled[kFrameSamples];
    int count = 0;
    bool playedOut = false;
    while (count < kFrameSamples) {
        int32_t sample = s0 + int32_t((int64_t(s1 - s0) * int64_t(frac)) >> 16);
        scaled[count++] = int32_t((int64_t(sample) * volume) >> 15);
        volume = std::clamp(volume + delta, 0, 0x8000);

        uint64_t position = uint64_t(frac) + ratio;
        for (uint64_t steps = position >> 16; steps > 0; --steps) {
            s0 = s1;
            s1 = Fetch<K>(c, v);
        }
        frac = uint32_t(position & 0xFFFF);
        if (c.PlayedOut()) {
            playedOut = true;
            break;
        }
    }
    if (stepL == 0.0f && stepR == 0.0f) {
        // Steady gains (a ramp of zero steps leaves them as they are).
        for (int i = 0; i < count; ++i) {
            left[i] += float(scaled[i]) * gainL;
            right[i] += float(scaled[i]) * gainR;
        }
    } else {
        for (int i = 0; i < count; ++i) {
            gainL += stepL;
            gainR += stepR;
            left[i] += float(scaled[i]) * gainL;
            right[i] += float(scaled[i]) * gainR;
        }
    }
    c.Store(v, m);
    v.src.last[0] = int16_t(s0);
    v.src.last[1] = int16_t(s1);
    v.src.currentAddressFrac = uint16_t(frac);
    v.volume = uint16_t(volume);
    if (playedOut) v.state = kVoiceStop;
    m.gainL = targetL;
    m.gainR = targetR;
    m.playedLastFrame = v.state == kVoiceRun;
}

// Steps a PCM cursor over up to `count` reads without reading: PCM samples carry no decoder state.
// Stops before a one-shot's read of its end address, leaving the end to Fetch. Returns the reads
// stepped over.
uint64_t PassPcm(Cursor& c, uint64_t count) {
    uint64_t passed = 0;
    while (passed < count && !c.ended) {
        const uint64_t toEnd = uint32_t(c.end - c.address); // reads before the one at the end
        if (count - passed <= toEnd) {
            c.address += uint32_t(count - passed);
            return count;
        }
        passed += toEnd;
        c.address = c.end;
        if (!c.looping) return passed;
        c.address = c.loop; // the read at the end wraps
        ++passed;
        // Whole laps of the loop change nothing.
        const uint64_t lap = uint64_t(uint32_t(c.end - c.loop)) + 1;
        passed += (count - passed) / lap * lap;
    }
    return passed;
}

// Steps without reading, as Fetch does: the position moves on, or past a one-shot's end the reads
// of silence are counted.
template <Kind K>
void Step(Cursor& c, const Voice& v) {
    if (c.ended) {
        ++c.tail;
        return;
    }
    Advance<K>(c, v);
}

// ADPCM addresses skip the two header nibbles of every 16: a sample position's ordinal, and back.
uint64_t Ordinal(uint32_t address) {
    return uint64_t(address >> 4) * 14 + (address & 15) - 2;
}

uint32_t AddressOf(uint64_t ordinal) {
    return uint32_t((ordinal / 14) << 4 | (ordinal % 14 + 2));
}

// Whether a run of reads from the cursor to its end can be counted: both on sample positions, the
// end ahead. Anything else (an end behind the position or on a header) is stepped read by read.
bool AdpcmRunCountable(const Cursor& c) {
    return (c.address & 15) >= 2 && (c.end & 15) >= 2 && c.end >= c.address;
}

// PassPcm for ADPCM: steps over up to `count` reads without decoding, taking the predictor/scale of
// every frame entered and the loop context at a loop as the reads would.
uint64_t PassAdpcm(Cursor& c, const Voice& v, uint64_t count) {
    uint64_t passed = 0;
    while (passed < count && !c.ended && AdpcmRunCountable(c)) {
        const uint64_t from = Ordinal(c.address);
        const uint64_t n = std::min(count - passed, Ordinal(c.end) - from);
        const uint32_t to = AddressOf(from + n);
        if ((to >> 4) != (c.address >> 4)) c.predScale = c.aram[((to & ~15u) >> 1) & kAramMask];
        c.address = to;
        passed += n;
        if (passed == count) return passed;
        Advance<Kind::Adpcm>(c, v); // the read at the end: a loop wraps, a one-shot ends
        ++passed;
        if (c.ended || !AdpcmRunCountable(c)) return passed;
        // Whole laps of the loop change nothing.
        const uint64_t lap = Ordinal(c.end) - Ordinal(c.address) + 1;
        passed += (count - passed) / lap * lap;
    }
    return passed;
}

// Performs up to `count` reads as the mix would and stops early once the voice has played out.
// Returns the reads performed. A PCM voice's last two samples are read for `last`; an ADPCM voice
// is not decoded: its history (yn1, yn2) and its two interpolation samples are read by nothing but
// the mix, so they stay as they were (a voice that is heard again after a stretch of discarded
// frames resumes from that stale history).
template <Kind K>
uint64_t Read(Cursor& c, const Voice& v, int16_t last[2], uint64_t count) {
    uint64_t done = 0;
    if constexpr (K == Kind::Adpcm) {
        done = PassAdpcm(c, v, count);
        for (; done < count && !c.PlayedOut(); ++done) Step<K>(c, v);
    } else {
        if (count > 2) done = PassPcm(c, count - 2);
        for (; done < count && !c.PlayedOut(); ++done) {
            last[0] = last[1];
            last[1] = Fetch<K>(c, v);
        }
    }
    return done;
}

// `volume` after `n` samples of the frame's ramp, each step clamped to 0..1.0 as the mix does.
inline int32_t Ramp(int32_t volume, int32_t delta, uint64_t n) {
    if (n == 0) return volume;
    // The first step brings any start into range; from there the steps go one way until a bound.
    volume = std::clamp(volume + delta, 0, 0x8000);
    return int32_t(std::clamp<int64_t>(int64_t(volume) + int64_t(delta) * int64_t(n - 1), 0, 0x8000));
}

// `frames` frames of Mix without their samples. The reads of output sample i end at source position
// frac + (i + 1) * ratio, so all the frames' reads are counted at once and stepped over in runs;
// a one-shot that plays out stops after the output sample during whose reads that happened, and
// the frames after it leave a stopped voice as it is. Nothing a frame leaves behind but the
// position, the converter's fraction and the volume feeds the next, and those carry on across
// frame boundaries as within a frame: n frames stepped at once end where n single frames do.
template <Kind K>
void Skip(Voice& v, VoiceMix& m, uint64_t frames) {
    if (!m.primed) Prime<K>(v, m);

    float targetL, targetR;
    ChannelTargetGains(int(v.index), targetL, targetR); // where the next heard frame ramps from

    Cursor c(v, m);
    int16_t last[2] = {v.src.last[0], v.src.last[1]};
    if (m.readsOwed != 0) {
        // Reads of frames already stepped through (a looping voice: it cannot play out in them).
        Read<K>(c, v, last, m.readsOwed);
        m.readsOwed = 0;
    }
    const uint64_t ratio = Ratio(v);
    const uint64_t frac = v.src.currentAddressFrac;
    uint64_t samples = frames * kFrameSamples;
    uint64_t position = frac + samples * ratio;
    const uint64_t done = Read<K>(c, v, last, position >> 16);
    if (c.PlayedOut()) {
        // Up to the first output sample whose reads reach `done` (at least sample 0).
        const uint64_t reached = done << 16;
        samples = reached <= frac ? 1 : (reached - frac + ratio - 1) / ratio;
        position = frac + samples * ratio;
        // The rest of that sample's reads fetch silence past the end.
        const uint64_t extra = (position >> 16) - done;
        c.tail += int(extra);
        for (uint64_t i = 0; i < std::min<uint64_t>(extra, 2); ++i) {
            last[0] = last[1];
            last[1] = 0;
        }
        v.state = kVoiceStop;
    }
    const int16_t yn1 = v.adpcm.yn1, yn2 = v.adpcm.yn2;
    c.Store(v, m);
    if constexpr (K == Kind::Adpcm) {
        v.adpcm.yn1 = yn1;
        v.adpcm.yn2 = yn2;
    } else {
        v.src.last[0] = last[0];
        v.src.last[1] = last[1];
    }
    v.src.currentAddressFrac = uint16_t(position & 0xFFFF);
    v.volume = uint16_t(Ramp(v.volume, v.volumeDelta, samples));
    m.gainL = targetL;
    m.gainR = targetR;
    m.playedLastFrame = v.state == kVoiceRun;
}

Kind KindOf(const Voice& v) {
    switch (v.addr.format) {
    case kFormatPcm16:
        return Kind::Pcm16;
    case kFormatPcm8:
        return Kind::Pcm8;
    default:
        return Kind::Adpcm;
    }
}

} // namespace

void MixVoice(int voiceIndex, float* left, float* right) {
    AudioState& s = S();
    Voice& v = s.voices[std::size_t(voiceIndex)];
    VoiceMix& m = s.voiceMix[std::size_t(voiceIndex)];
    switch (KindOf(v)) {
    case Kind::Pcm16:
        return Mix<Kind::Pcm16>(v, m, left, right);
    case Kind::Pcm8:
        return Mix<Kind::Pcm8>(v, m, left, right);
    case Kind::Adpcm:
        return Mix<Kind::Adpcm>(v, m, left, right);
    }
}

bool OweFramesAsReads(int voiceIndex) {
    AudioState& s = S();
    Voice& v = s.voices[std::size_t(voiceIndex)];
    VoiceMix& m = s.voiceMix[std::size_t(voiceIndex)];
    const uint64_t frames = s.framesSkipped - m.skippedTo;
    if (frames == 0) return true;
    // Only a voice that keeps running through any number of reads: primed, looping, not ended.
    if (v.priority == 0 || v.state != kVoiceRun || !m.primed || m.ended || v.addr.loopFlag == 0) return false;
    float targetL, targetR;
    ChannelTargetGains(voiceIndex, targetL, targetR);
    // Skip's arithmetic for these frames, the reads left to the cursor's next steps.
    const uint64_t samples = frames * kFrameSamples;
    const uint64_t position = uint64_t(v.src.currentAddressFrac) + samples * uint64_t(Ratio(v));
    m.readsOwed += position >> 16;
    v.src.currentAddressFrac = uint16_t(position & 0xFFFF);
    v.volume = uint16_t(Ramp(v.volume, v.volumeDelta, samples));
    m.gainL = targetL;
    m.gainR = targetR;
    m.playedLastFrame = true;
    m.skippedTo = s.framesSkipped;
    return true;
}

void SkipVoice(int voiceIndex, uint64_t frames) {
    AudioState& s = S();
    Voice& v = s.voices[std::size_t(voiceIndex)];
    VoiceMix& m = s.voiceMix[std::size_t(voiceIndex)];
    switch (KindOf(v)) {
    case Kind::Pcm16:
        return Skip<Kind::Pcm16>(v, m, frames);
    case Kind::Pcm8:
        return Skip<Kind::Pcm8>(v, m, frames);
    case Kind::Adpcm:
        return Skip<Kind::Adpcm>(v, m, frames);
    }
}

} // namespace host::audio
