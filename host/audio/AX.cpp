// Voices and the frame mixer.
#include "host/audio/AX.h"

#include <algorithm>
#include <cmath>

#include "host/audio/AudioState.h"
#include "host/os/OS.h"

namespace host::audio {

namespace {

// Reads the callback when the dispatcher gets here, so one replaced or cleared after the frame was
// posted is not called.
void PostFrameCallback(void*) {
    if (FrameCallback callback = S().frameCallback) callback();
}

// Assigning a fresh Voice also wipes its index, which the other functions use to find the voice's
// mixer state, so it is written back.
void ResetVoice(Voice& v, int index) {
    v = Voice{};
    v.index = uint32_t(index);
}

// Pulls every stream's next frame; adds it to the accumulators when there are any (without them
// the frame is skipped).
void PullStreams(float* left, float* right) {
    int16_t streamBuffer[kFrameSamples * 2];
    for (StreamSlot& slot : S().streams) {
        if (!slot.pull) continue;
        // A stream that can skip is spared the decoding. One without a skip function is still
        // pulled, so that it advances, and its samples are dropped.
        if (!left && slot.skip) {
            slot.skip(slot.user, kFrameSamples);
            continue;
        }
        // A pull that claims more than it was asked for must not make the loop read past the
        // buffer.
        std::size_t got =
            std::min<std::size_t>(slot.pull(slot.user, streamBuffer, kFrameSamples), kFrameSamples);
        if (!left) continue;
        for (std::size_t i = 0; i < got; ++i) {
            left[i] += streamBuffer[2 * i];
            right[i] += streamBuffer[2 * i + 1];
        }
    }
}

} // namespace

void CatchUpVoice(int voiceIndex) {
    AudioState& s = S();
    VoiceMix& m = s.voiceMix[std::size_t(voiceIndex)];
    // The global counter less the voice's own mark gives the frames it still has to step through:
    // 12 skipped and a mark of 9 mean 3.
    const uint64_t owed = s.framesSkipped - m.skippedTo;
    // The mark moves for stopped voices too, so one started later does not owe the frames that
    // passed while it was silent.
    m.skippedTo = s.framesSkipped;
    if (owed == 0 && m.readsOwed == 0) return;
    const Voice& v = s.voices[std::size_t(voiceIndex)];
    // Reads are owed only by a running voice: whatever stops it brings it up to date first.
    if (v.priority != 0 && v.state == kVoiceRun)
        SkipVoice(voiceIndex, owed);
    else if (owed != 0)
        m.playedLastFrame = false;
}

void BringAllUpToDate() {
    for (int i = 0; i < kVoiceCount; ++i) BringUpToDate(i);
}

void RegisterPolling() {
    host::os::AddPollSource(PollTransfers);
    host::os::AddPollSource(PollOutput);
}

void Init() {
    AudioState& s = S();
    AramBytes();
    for (int i = 0; i < kVoiceCount; ++i) {
        ResetVoice(s.voices[i], i);
        ResetVoiceMix(i);
    }
    s.frameCallback = nullptr;
    s.axMode = kModeStereo;
    RegisterPolling();
}

void Quit() {
    AudioState& s = S();
    // The frames owed were due while the voices still ran, so they are settled before the state
    // changes.
    BringAllUpToDate();
    for (Voice& v : s.voices) v.state = kVoiceStop;
    s.frameCallback = nullptr;
}

FrameCallback RegisterCallback(FrameCallback callback) {
    FrameCallback old = S().frameCallback;
    S().frameCallback = callback;
    return old;
}

void SetMode(uint32_t mode) {
    // An unknown mode falls back to stereo.
    S().axMode = mode <= kModeDpl2 ? mode : kModeStereo;
}

uint32_t GetMode() {
    return S().axMode;
}

Voice* AcquireVoice(uint32_t priority, VoiceCallback dropCallback, void* userContext) {
    if (priority < kPriorityLowest || priority > kPriorityHighest) return nullptr;
    AudioState& s = S();
    Voice* chosen = nullptr;
    // The first pass looks for a free voice, so nothing is taken from an owner while one remains.
    for (Voice& v : s.voices) {
        if (v.priority == 0) {
            chosen = &v;
            break;
        }
    }
    if (!chosen) {
        for (Voice& v : s.voices) {
            // Equal priority is not enough to take a voice. For a request at 10 with voices at 5
            // (serial 3), 5 (serial 1) and 12, the one with serial 1 goes.
            if (v.priority >= priority) continue;
            if (!chosen || v.priority < chosen->priority ||
                (v.priority == chosen->priority && v.acquireSerial < chosen->acquireSerial)) {
                chosen = &v;
            }
        }
        if (!chosen) return nullptr;
        // The old owner hears of it before the voice changes hands, with its context intact.
        BringUpToDate(chosen);
        // Stopped before the drop callback, so the old owner finds it already silent.
        chosen->state = kVoiceStop;
        if (chosen->dropCallback) {
            bool enabled = host::os::DisableInterrupts();
            chosen->dropCallback(chosen);
            // Puts back the previous mask state, so a caller that had interrupts masked keeps them
            // masked.
            host::os::RestoreInterrupts(enabled);
        }
    }
    int index = int(chosen->index);
    // Resetting after the drop callback wipes whatever the old owner left, and also holds if that
    // callback freed the voice itself.
    ResetVoice(*chosen, index);
    ResetVoiceMix(index);
    s.channels[index] = Channel{};
    chosen->priority = priority;
    chosen->dropCallback = dropCallback;
    chosen->userContext = userContext;
    chosen->acquireSerial = ++s.acquireSerial;
    return chosen;
}

// Giving a voice back does not run its drop callback, and frames it still owed are dropped with
// the rest of its state.
void FreeVoice(Voice* voice) {
    if (!voice || voice->priority == 0) return;
    int index = int(voice->index);
    ResetVoice(*voice, index);
    ResetVoiceMix(index);
    S().channels[index] = Channel{};
}

// Values outside 1 to 31 are ignored, not clamped, since 0 would mark the voice as free. No
// catching up is needed, because stepping depends only on whether the priority is zero.
void SetVoicePriority(Voice* voice, uint32_t priority) {
    if (voice && voice->priority != 0 && priority >= kPriorityLowest && priority <= kPriorityHighest)
        voice->priority = priority;
}

void SetVoiceState(Voice* voice, uint32_t state) {
    if (!voice) return;
    BringUpToDate(voice); // a one-shot may have played out in the frames it owes
    VoiceMix& m = S().voiceMix[voice->index];
    if (state == kVoiceRun && voice->state != kVoiceRun) {
        m.playedLastFrame = false;
        // A voice stopped midway stays primed and resumes where it was, while one that had played
        // to its end has to be primed again.
        if (m.ended) m.primed = false;
    }
    voice->state = state == kVoiceRun ? kVoiceRun : kVoiceStop;
}

uint32_t GetVoiceState(const Voice* voice) {
    // Polling comes before catching up, so frames that the poll itself skips are counted in the
    // answer.
    host::os::PollInterrupts();
    BringUpToDate(voice);
    return voice ? voice->state : kVoiceStop;
}

void SetVoiceSrcType(Voice* voice, uint32_t type) {
    BringUpToDate(voice);
    if (voice) voice->srcType = type <= kSrcNone ? type : kSrcLinear;
}

void SetVoiceAddr(Voice* voice, const VoiceAddr& addr) {
    if (!voice) return;
    BringUpToDate(voice);
    voice->addr = addr;
    // The mixer's primed state belongs to the old position, so it has to be set up again from the
    // new address.
    S().voiceMix[voice->index].primed = false;
}

void SetVoiceAdpcm(Voice* voice, const VoiceAdpcm& adpcm) {
    BringUpToDate(voice);
    if (voice) voice->adpcm = adpcm;
}

void SetVoiceAdpcmLoop(Voice* voice, const VoiceAdpcmLoop& loop) {
    BringUpToDate(voice);
    if (voice) voice->adpcmLoop = loop;
}

void SetVoiceSrc(Voice* voice, const VoiceSrc& src) {
    if (!voice) return;
    BringUpToDate(voice);
    // The history belongs to the mixer while the voice is primed.
    int16_t last0 = voice->src.last[0], last1 = voice->src.last[1];
    // The ratio and fraction are always the caller's. For a primed voice the first two history
    // samples are put back afterwards.
    voice->src = src;
    if (S().voiceMix[voice->index].primed) {
        voice->src.last[0] = last0;
        voice->src.last[1] = last1;
    }
}

void SetVoiceSrcRatio(Voice* voice, float ratio) {
    if (!voice) return;
    // Clamped before the cast, because converting an out-of-range double to an integer is
    // undefined. A ratio of 1.5 becomes 98304, split into 1 and 0x8000; negative values become 0
    // and non-finite ones 1.0.
    double fixed = std::isfinite(ratio) ? std::clamp(double(ratio) * 65536.0, 0.0, 4294967295.0) : 65536.0;
    auto value = uint32_t(fixed);
    const auto hi = uint16_t(value >> 16), lo = uint16_t(value & 0xFFFF);
    // Setting the same ratio again returns here, so owed frames can go on piling up cheaply.
    if (hi == voice->src.ratioHi && lo == voice->src.ratioLo) return;
    // The frames owed ran at the old ratio.
    if (voice->index >= uint32_t(kVoiceCount) || !OweFramesAsReads(int(voice->index))) BringUpToDate(voice);
    voice->src.ratioHi = uint16_t(value >> 16);
    voice->src.ratioLo = uint16_t(value & 0xFFFF);
}

void SetVoiceLoop(Voice* voice, uint32_t loopFlag) {
    BringUpToDate(voice);
    if (voice) voice->addr.loopFlag = loopFlag ? 1 : 0;
}

void SetVoiceLoopAddr(Voice* voice, uint32_t address) {
    BringUpToDate(voice);
    if (voice) voice->addr.loopAddress = address;
}

void SetVoiceEndAddr(Voice* voice, uint32_t address) {
    BringUpToDate(voice);
    if (voice) voice->addr.endAddress = address;
}

void SetVoiceCurrentAddr(Voice* voice, uint32_t address) {
    if (!voice) return;
    BringUpToDate(voice);
    voice->addr.currentAddress = address;
    // Moving the play position invalidates the primed state, whereas changing the loop or end
    // address leaves it alone.
    S().voiceMix[voice->index].primed = false;
}

uint32_t GetVoiceCurrentAddr(const Voice* voice) {
    host::os::PollInterrupts();
    BringUpToDate(voice);
    return voice ? voice->addr.currentAddress : 0;
}

void SetVoiceVe(Voice* voice, uint16_t volume, int16_t delta) {
    if (!voice) return;
    BringUpToDate(voice);
    // Volumes above 1.0 are capped at 0x8000.
    voice->volume = std::min<uint16_t>(volume, 0x8000);
    voice->volumeDelta = delta;
}

Voice* GetVoice(int index) {
    if (index < 0 || index >= kVoiceCount) return nullptr;
    BringUpToDate(index);
    return &S().voices[index];
}

void MixFrame(int16_t* out) {
    AudioState& s = S();
    // Frames skipped earlier come before this one, so the voices step through them first.
    BringAllUpToDate();
    float left[kFrameSamples] = {};
    float right[kFrameSamples] = {};
    for (int i = 0; i < kVoiceCount; ++i) {
        Voice& v = s.voices[i];
        if (v.priority != 0 && v.state == kVoiceRun) {
            MixVoice(i, left, right);
        } else {
            s.voiceMix[i].playedLastFrame = false;
        }
    }
    PullStreams(left, right);
    for (int i = 0; i < kFrameSamples; ++i) {
        // Sums are kept in float and limited only here, so a loud mix saturates: 40000 becomes
        // 32767, where a plain cast would typically wrap to -25536.
        out[2 * i] = int16_t(std::clamp(std::lrint(left[i]), -32768L, 32767L));
        out[2 * i + 1] = int16_t(std::clamp(std::lrint(right[i]), -32768L, 32767L));
    }
    host::os::PostInterrupt(PostFrameCallback, nullptr);
}

// Costs the same however many voices run, since it only raises the counter that CatchUpVoice
// compares with. Streams have no such mark and are advanced at once.
void SkipFrame() {
    // The voices step through the frame when they are next read or changed.
    ++S().framesSkipped;
    PullStreams(nullptr, nullptr);
    host::os::PostInterrupt(PostFrameCallback, nullptr);
}

int AddStream(StreamPull pull, void* user, StreamSkip skip) {
    if (!pull) return 0;
    auto& streams = S().streams;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (!streams[i].pull) {
            streams[i] = StreamSlot{pull, user, skip};
            // Ids are the slot index plus one, which leaves 0 free to mean failure.
            return int(i) + 1;
        }
    }
    host::os::Report("AddStream: no free stream slot\n");
    return 0;
}

void RemoveStream(int id) {
    auto& streams = S().streams;
    // An empty slot is one with a null pull, so clearing it stops the stream and makes the slot
    // available again. Id 0 from a failed AddStream is ignored.
    if (id >= 1 && id <= int(streams.size())) streams[std::size_t(id - 1)] = StreamSlot{};
}

void ResetForTests() {
    ResetDtkForTests();
    ResetOutputForTests();
    AudioState& s = S();
    // The block is moved out before the state is overwritten, so its memory is kept and not
    // reserved again. The touched bounds are copied for the same reason.
    AramBlock aram = std::move(s.aram);
    const uint32_t from = s.aramTouchedFrom, to = s.aramTouchedTo;
    s = AudioState{};
    if (aram) {
        // Clearing just the span handed out through ar::Bytes avoids filling all 16 MiB on each
        // reset.
        if (from < to) std::fill(aram.get() + from, aram.get() + to, uint8_t(0));
        s.aram = std::move(aram);
    }
    // The fresh state gives every voice index 0, so the real indices are restored here.
    for (int i = 0; i < kVoiceCount; ++i) ResetVoice(s.voices[i], i);
}

} // namespace host::audio
