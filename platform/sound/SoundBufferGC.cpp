/*
 * Plays buffers on AX voices and feeds streamed samples through a ring in audio RAM. Play starts a
 * bank sample at once; for a stream it starts a read, and ARAMCallback1 sets the voice running
 * when the ring has been filled. After that the callbacks mark finished work, and Update settles
 * it, moves fillState on and asks for the next block. A read or transfer in flight holds a
 * reference to the buffer, dropped when it is settled. Update also sets the level and pitch and,
 * for positioned sounds, the pan.
 */
#include "platform/sound/SoundBufferGC.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "host/audio/AX.h"
#include "host/audio/MIX.h"
#include "host/os/OS.h"
#include "platform/disc/GCFile.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngine.h"
#include "platform/sound/SoundEngineGC.h"

KEDO_TYPE_DEFINE(SoundBufferGC);

namespace ax = host::audio;
namespace mix = host::audio::mix;

// Half a semitone up, about 1.029, and its inverse, about 0.972: the limits Update3D puts on the
// doppler ratio.
const float SoundBufferGC::max_pitch_mod = std::pow(2.0f, 1.0f / 24.0f);
const float SoundBufferGC::min_pitch_mod = 1.0f / SoundBufferGC::max_pitch_mod;
// Entry 0 is silence; entry i is 100 log10(i / 16), volume treated as power.
const float SoundBufferGC::log_table[17] = {
    -600.0f,  -120.412f, -90.309f, -72.700f, -60.206f, -50.515f, -42.597f, -35.902f, -30.103f,
    -24.988f, -20.412f,  -16.273f, -12.494f, -9.018f,  -5.799f,  -2.803f,  0.0f,
};

namespace {

const float kLn2 = std::log(2.0f);
constexpr uint32_t kRing = StreamBufferManager::kRingBytes;
constexpr uint32_t kBlock = StreamBufferManager::kBlockBytes;

} // namespace

SoundBufferGC::SoundBufferGC(Sound* s, SoundPlayType type) : SoundBuffer(s, type) {}

// ReleaseHWBuffer returns early when there is no voice, so the ring slot and the file are given
// back here as well.
SoundBufferGC::~SoundBufferGC() {
    ReleaseHWBuffer();
    GiveBackSlot();
    CloseStream();
}

SampleGC* SoundBufferGC::ChosenSample() const {
    return sound ? static_cast<SampleGC*>(sound->GetChosenSample()) : nullptr;
}

bool SoundBufferGC::IsStreamed() const {
    SampleGC* s = ChosenSample();
    return s && s->streamed;
}

void SoundBufferGC::GiveBackSlot() {
    StreamBufferManager::GiveBack(slot);
    slot = nullptr;
}

void SoundBufferGC::CloseStream() {
    if (!file) return;
    // A read still under way keeps the file alive until its completion.
    file->Release();
    file = nullptr;
}

// ---- Voice ------------------------------------------------------------------------------------

bool SoundBufferGC::CreateHWBuffer() {
    if (voice) ReleaseHWBuffer();
    SampleGC* sample = ChosenSample();
    if (!sample) return false;
    unsigned long info = 0;
    SoundVoice* v = sample->CreateVoice(info);
    if (!v) return false;
    voice = v;
    voiceLost = false;
    voice->userContext = this;
    if (!sample->streamed) return true;

    stopRequested = false;
    GiveBackSlot();
    slot = StreamBufferManager::sInstance ? StreamBufferManager::sInstance->Take() : nullptr;
    // A stream cannot play without a ring slot, so the voice goes back and the false result leaves
    // the buffer to wait its turn.
    if (!slot) {
        voice = nullptr;
        v->userContext = nullptr;
        SoundEngineGC::ReleaseVoice(v, voiceLost);
        return false;
    }
    CloseStream();
    file = GCFile::Open(static_cast<SampleGCExternal*>(sample)->GetFileName());
    if (file) file->SeekSet(int(sample->dataOffset));
    return true;
}

void SoundBufferGC::ReleaseHWBuffer() {
    if (!voice) return;
    SoundVoice* v = voice;
    voice = nullptr;
    if (v->userContext == this) v->userContext = nullptr;
    SoundEngineGC::ReleaseVoice(v, voiceLost);
    GiveBackSlot();
    if (file) {
        host::os::Report("Releasing streaming buffer!\n");
        CloseStream();
    }
}

// Hands a voice over directly just for bank samples. A streamed buffer also needs a slot and a
// file of its own, and a lost voice is of no use, so in those cases the other's voice is released
// and false sends SetupBuffer on to CreateHWBuffer.
bool SoundBufferGC::TakeOverHWBuffer(SoundBuffer* o) {
    SoundBufferGC* other = static_cast<SoundBufferGC*>(o);
    if (other->voiceLost || IsStreamed()) {
        other->ReleaseHWBuffer();
        return false;
    }
    if (other->voice) {
        if (voice) ReleaseHWBuffer();
        // Interrupts are off so that no audio callback sees the voice between its two owners.
        const bool enabled = host::os::DisableInterrupts();
        voice = other->voice;
        other->voice = nullptr;
        voice->userContext = this;
        voiceLost = false;
        ax::SetVoiceState(voice, ax::kVoiceStop);
        // The channel starts afresh, as a new voice's would: the other playback's pan, surround
        // pan and level must not carry over to this one.
        mix::InitChannel(voice, 0, -904, -960, -960, 64, 127, 0);
        host::os::RestoreInterrupts(enabled);
        return true;
    }
    other->ReleaseHWBuffer();
    ReleaseHWBuffer();
    return CreateHWBuffer();
}

bool SoundBufferGC::Ready() {
    // SoundBuffer::Ready, or a lost voice.
    return voiceLost || (!looping && GetCompleteVal() > 1.0f);
}

// Gives just two answers, 1.1 for finished and 0 for not. While there is a voice the clock alone
// does not decide, since a sound pitched down outlasts its nominal length: one octave down, a 2 s
// sample runs for 4 s.
float SoundBufferGC::GetPlayedFraction() {
    if (startTime < -1000.0f) return 1.1f;
    if (SoundBuffer::GetPlayedFraction() > 1.0f && (!voice || ax::GetVoiceState(voice) == ax::kVoiceStop))
        return 1.1f;
    return 0.0f;
}

// ---- Parameters -------------------------------------------------------------------------------

void SoundBufferGC::SetVolume(float v) {
    volume = v;
}

void SoundBufferGC::SetPitch(float p) {
    pitch = p;
}

void SoundBufferGC::SetPosition(const KedoVector3& v, SoundUpdateType) {
    SetupPosition(v);
}

void SoundBufferGC::SetupPosition(const KedoVector3& v) {
    position = v;
    flags |= kPositionGiven;
}

void SoundBufferGC::SetVelocity(const KedoVector3& v, SoundUpdateType) {
    SetupVelocity(v);
}

void SoundBufferGC::SetupVelocity(const KedoVector3& v) {
    velocity = v;
    flags |= kVelocityGiven;
}

void SoundBufferGC::SetPan(float p) {
    p = p < -1.0f ? -1.0f : (p > 1.0f ? 1.0f : p);
    // Maps -1, 0 and 1 to 0, 63 and 127. Without a voice the value is still stored, and
    // SetupParameters applies it to a flat sound later.
    if (voice) mix::SetPan(voice, int(63.5f * p + 63.5f));
    pan = p;
}

void SoundBufferGC::SetupParameters(SoundUpdateType) {
    if (!sound || !voice || IsStreamed()) return;
    if (playType == SOUND_3D)
        Update();
    else if (pan != 0.0f)
        SetPan(pan);
}

int SoundBufferGC::VolumeToLevel(float v) {
    if (v >= 1.0f) return 0;
    if (v <= 0.000001f) return -600;
    const float x = 16.0f * v;
    const int i = int(x);
    if (i < 0) return int(log_table[0]);
    if (i >= 16) return int(log_table[16]);
    // Interpolates between neighbouring entries: 0.53 gives x = 8.48, so -30.103 + 0.48 * 5.115,
    // about -27.6, which is cut to -27.
    return int(log_table[i] + (x - float(i)) * (log_table[i + 1] - log_table[i]));
}

// ---- Playing ----------------------------------------------------------------------------------

bool SoundBufferGC::Play(float t) {
    SoundBuffer::Play(t);
    const float now = SoundBufferManager::GetTime();
    SampleGC* sample = ChosenSample();
    // A t of 0 starts the clock now, and so does a stream, which reads from its beginning when it
    // gets a voice. Otherwise t is the original start, and a one-shot that waited too long is
    // stopped: a 2 s sample (rate 0.5) started at 10 reaches 1.0 when now is 12.
    if (t == 0.0f || IsStreamed()) {
        startTime = now;
    } else {
        startTime = t;
        if (!voice) return false;
        if (sample && (now - t) * sample->rate >= 1.0f) {
            Stop();
            return false;
        }
    }
    if (!voice || !sample) return true;
    if (sample->streamed) {
        if (!slot) return true;
        sample->SetupVoice(looping, voice, 0.0f, slot->aramAddress);
        StartStream();
        return true;
    }
    sample->SetupVoice(looping, voice, 0.0f, 0);
    if (!voice) return true; // the entry was missing: the voice went back
    // Level, pan and pitch are set before the voice runs, or its first moments would sound with
    // stale settings.
    Update();
    ax::SetVoiceState(voice, ax::kVoiceRun);
    return true;
}

// Clearing looping and moving the start time far into the past makes GetPlayedFraction report the
// buffer as finished. stopRequested keeps a first transfer still under way from starting the voice
// in ARAMCallback1. The voice itself is kept, stopped, until it is taken over or released.
void SoundBufferGC::Stop() {
    stopRequested = true;
    if (voice) ax::SetVoiceState(voice, ax::kVoiceStop);
    looping = false;
    startTime = -100000.0f;
    GiveBackSlot();
    SoundBuffer::Stop();
}

void SoundBufferGC::SettleRead() {
    readDone = false;
    fillState = kReadDone;
    // The release comes last because it may destroy the buffer; for the same reason the callbacks
    // do not touch the buffer after settling.
    Release();
}

void SoundBufferGC::SettleTransfer() {
    transferDone = false;
    // kFinished is left in place, so no read follows the last block of a one-shot stream.
    if (fillState != kFinished) fillState = kIdle;
    Release();
}

bool SoundBufferGC::Update() {
    // Each settle drops a reference taken for the operation; another one keeps this buffer alive
    // until the end of the update.
    AddRef();
    if (readDone) SettleRead();
    if (transferDone) SettleTransfer();
    if (voice) {
        bool carryOn = true;
        if (IsStreamed()) {
            UpdateStream();
            carryOn = voice != nullptr;
        } else if (SoundBufferGC::Ready() && ax::GetVoiceState(voice) == ax::kVoiceStop) {
            // A finished buffer needs no new settings. Since the result is true all the same, it
            // keeps its place in the active list, where SetupBuffer can find its voice.
            carryOn = false;
        }
        if (carryOn) {
            if (playType == SOUND_3D) Update3D();
            const SoundCategory* category = sound ? sound->GetCategory() : nullptr;
            const float v = volume * attenuation * (sound ? sound->GetVolume() : 1.0f) *
                            (category ? category->GetEffectiveVolume() : 1.0f);
            mix::SetInput(voice, VolumeToLevel(v));
            SampleGC* sample = ChosenSample();
            // Relative to 32000 Hz: a 22050 Hz sample at its own pitch advances about 0.689 source
            // samples per output sample.
            const float rateRatio = sample ? float(sample->sampleRate) / 32000.0f : 1.0f;
            const float octaves = pitch + (sound ? sound->GetPitch() : 0.0f);
            const uint32_t bits = std::bit_cast<uint32_t>(octaves);
            // The factor is 2 to the power of octaves, so 1 gives 2 and -1 gives 0.5. It is worked
            // out again just when the bits of the sum change.
            if (!pitchFactorKnown || bits != pitchOctaves) {
                pitchFactor = std::exp(kLn2 * octaves);
                pitchOctaves = bits;
                pitchFactorKnown = true;
            }
            ax::SetVoiceSrcRatio(voice, pitchFactor * doppler * rateRatio);
        }
    }
    Release();
    return true;
}

void SoundBufferGC::Update3D() {
    // A positioned sound stays silent until it has been given a position, rather than being heard
    // from the origin.
    if (!(flags & kPositionGiven)) {
        attenuation = 0.0f;
        doppler = 1.0f;
        return;
    }
    if (flags & k3DOverride) {
        attenuation = 1.0f;
        SetPan(0.0f);
        if (voice) mix::SetSPan(voice, 64);
        doppler = 1.0f;
        return;
    }
    SoundEngine* engine = SoundEngine::sInstance;
    // The nearest enabled listener, else the first; with the offset to it and its distance.
    Listener* nearest = nullptr;
    KedoVector3 r(0.0f, 0.0f, 0.0f);
    float d = 0.0f;
    for (int i = 0; engine && i < SoundEngine::kListeners; ++i) {
        Listener* l = engine->GetListener(i);
        if (!l || !l->Enabled()) continue;
        const KedoVector3 offset = l->GetPos() - position;
        const float distance = std::sqrt(DotProduct(offset, offset));
        if (!nearest || distance < d) {
            nearest = l;
            r = offset;
            d = distance;
        }
    }
    if (!nearest && engine) {
        nearest = engine->GetListener(0);
        if (nearest) {
            r = nearest->GetPos() - position;
            d = std::sqrt(DotProduct(r, r));
        }
    }
    if (!nearest) {
        attenuation = 1.0f;
        doppler = 1.0f;
        return;
    }
    const SoundDesc* desc = sound ? sound->GetDesc() : nullptr;
    const float rollOff = desc ? desc->rollOff : 1.0f;
    // Full volume within the range, then falling with distance: range 20, roll-off 1 and distance
    // 40 give 1 / (1 + 20 * 1 / 20), that is 0.5.
    attenuation = (d > range && range > 0.0f) ? 1.0f / (1.0f + (d - range) * rollOff / range) : 1.0f;
    // Keeps the divisions by d below finite when the sound sits on the listener.
    if (d < 0.01f) d = 0.01f;

    const KedoVector3 side = CrossProduct(nearest->GetFront(), nearest->GetUp());
    SetPan(DotProduct(side, r) / d);
    // r points from the sound to the listener, so a sound straight ahead gives f = -1 and a
    // surround pan of 127, and one straight behind gives 1 and 0.
    float f = DotProduct(nearest->GetFront(), r) / d;
    f = f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f);
    if (voice) mix::SetSPan(voice, int(63.5f - 63.5f * f));

    if (!(flags & kVelocityGiven)) {
        doppler = 1.0f;
        return;
    }
    const KedoVector3 u = r * (1.0f / d);
    float vs = DotProduct(u, velocity);
    const float limit = 0.5f * kSpeedOfSound;
    if (vs > limit)
        vs = 1000.0f;
    else if (vs < -limit)
        vs = -1000.0f;
    const float vl = DotProduct(u, nearest->GetVel());
    float ratio = (kSpeedOfSound + vl) * nearest->GetDopplerFactor() / (kSpeedOfSound - vs);
    doppler = ratio < min_pitch_mod ? min_pitch_mod : (ratio > max_pitch_mod ? max_pitch_mod : ratio);
}

// ---- Streaming --------------------------------------------------------------------------------

void SoundBufferGC::StartRead(int bytes) {
    // Reference, state and count are set before ReadAsync, so the callback finds them in place
    // however soon it comes.
    AddRef(); // the read's
    fillState = kReading;
    ++readCount;
    SoundBufferManager::AddPendingTransfer();
    file->ReadAsync(slot->buffer, bytes, FileCallback1, this);
}

void SoundBufferGC::StartStream() {
    firstFill = true;
    endAddress = 0;
    loopAddress = -1;
    endState = kEndNone;
    stopRequested = false;
    ringBlock = 0;
    lastPosition = 0;
    if (!file) return; // nothing to read: the ring's silence plays until stopped
    StartRead(int(kRing));
}

void SoundBufferGC::FileCallback1(int bytes, void* user) {
    SoundBufferGC* b = static_cast<SoundBufferGC*>(user);
    b->bytesRead = bytes < 0 ? 0 : bytes;
    b->readDone = true;
    SoundBufferManager::RemovePendingTransfer();
    // A buffer without a voice or outside the manager's lists gets no more updates: its read is
    // settled here, or the read's reference would keep it (and its voice) forever.
    if (!b->voice || !b->inList) b->SettleRead();
}

ARAM_QueueCallbackInfo SoundBufferGC::ARAMCallback1(void* user) {
    SoundBufferGC* b = static_cast<SoundBufferGC*>(user);
    b->transferDone = true;
    if (b->voice && b->firstFill && !b->stopRequested) {
        ax::SetVoiceState(b->voice, ax::kVoiceRun);
        b->firstFill = false;
    }
    SoundBufferManager::RemovePendingTransfer();
    if (!b->voice || !b->inList) b->SettleTransfer();
    return ARAM_KEEP_SOURCE;
}

void SoundBufferGC::SetupStreamedData(int n) {
    if (!voice || !slot) return;
    SampleGC* sample = ChosenSample();
    const uint32_t blockSize = firstFill ? kRing : kBlock;
    if (n < 0) n = 0;
    if (uint32_t(n) > blockSize) n = int(blockSize);
    uint8_t* data = slot->buffer;
    // The rest of the block is zeroed, which is silence for signed samples, so a short read does
    // not replay older data.
    std::memset(data + n, 0, blockSize - uint32_t(n));
    // 16-bit samples are swapped from the file's little-endian order to big-endian; an odd n of 5
    // swaps three samples, the last one with a zero byte from the padding. 8-bit samples go from
    // unsigned to signed, 128 becoming 0.
    if (sample && sample->bitsPerSample == 16) {
        const uint32_t samples = (uint32_t(n) + 1) / 2;
        for (uint32_t i = 0; i < samples; ++i) {
            const uint8_t lo = data[2 * i];
            data[2 * i] = data[2 * i + 1];
            data[2 * i + 1] = lo;
        }
    } else {
        for (int i = 0; i < n; ++i) data[i] = uint8_t(data[i] - 128);
    }
    // The transfer reads main memory and not the cache, so the changes above must be written out
    // first.
    host::os::DCFlushRange(data, blockSize);

    const uint32_t ring = slot->aramAddress;
    uint32_t target;
    if (firstFill) {
        target = ring;
    } else {
        target = ring + uint32_t(ringBlock) * kBlock;
        ringBlock = (ringBlock + 1) % StreamBufferManager::kBlocks;
    }
    // A short read marks the end of the data. Data that stops exactly on a block boundary gives a
    // full read here, and the next one, with 0 bytes, puts the end at the start of its own block.
    if (uint32_t(n) < blockSize && endState == kEndNone) {
        endAddress = target + uint32_t(n);
        if (looping) {
            // Reading goes on from the beginning of the data, which the next read brings into the
            // block at loopAddress.
            if (file && sample) file->SeekSet(int(sample->dataOffset));
            loopAddress = int64_t(ring) + int64_t(ringBlock) * kBlock;
            // Data that ends exactly at the end of the ring would give an end at the ring's start,
            // which the play position never lies below: the end is the ring's end instead.
            if (endAddress == ring) endAddress = ring + kRing;
        } else {
            // UpdateStream can set the end just while the position is below it, so an end close to
            // the ring's start is moved on: 100 bytes read into the start of the ring give an end
            // 4096 past it.
            if (endAddress < ring + 4096) endAddress = target + 4096;
            fillState = kFinished;
        }
        endState = kEndFound;
    }
    AddRef(); // the transfer's
    if (fillState != kFinished) fillState = kTransferring;
    SoundBufferManager::AddPendingTransfer();
    ARAM_Queue::PostRequest(uintptr_t(data), target, blockSize, ARAM_PRIORITY_HIGH, ARAMCallback1, this);
}

bool SoundBufferGC::UpdateStream() {
    if (stopped) return true;
    if (voiceLost || GCFile::IsError()) {
        Stop();
        return true;
    }
    if (!slot) return true;
    SampleGC* sample = ChosenSample();
    const bool wide = sample && sample->bitsPerSample == 16;
    const uint32_t unit = wide ? 2 : 1;
    // The voice counts in samples and the code here in bytes: position 5000 of 16-bit data is byte
    // 10000.
    const uint32_t p = ax::GetVoiceCurrentAddr(voice) * unit;
    const uint32_t b = slot->aramAddress;
    const bool running = ax::GetVoiceState(voice) == ax::kVoiceRun;

    // Until now the voice has been circling the whole ring. The new end is set while the position
    // is still below it; otherwise a later update tries again after the wrap. The voice's end
    // address is the last sample played, hence the - 1: byte 10000 of 16-bit data gives 4999.
    if (endState == kEndFound && p < endAddress) {
        const bool enabled = host::os::DisableInterrupts();
        if (looping) {
            ax::SetVoiceLoopAddr(voice, uint32_t(loopAddress) / unit);
            ax::SetVoiceEndAddr(voice, endAddress / unit - 1);
            // Records how the jump will show itself: with the loop start above the end, the
            // position passes loopAddress; otherwise it falls below the last one seen.
            endState = int64_t(endAddress) < loopAddress ? kLoopJumpBelow : kLoopJumpWrap;
        } else {
            ax::SetVoiceLoop(voice, 0);
            ax::SetVoiceEndAddr(voice, endAddress / unit - 1);
            ax::SetVoiceLoopAddr(voice, 0);
            endState = kRunningOut;
        }
        host::os::RestoreInterrupts(enabled);
        endAddress = 0;
    } else if ((endState == kLoopJumpBelow && int64_t(p) > loopAddress) ||
               (endState == kLoopJumpWrap && p < lastPosition)) {
        const bool enabled = host::os::DisableInterrupts();
        // The jump has been made, so the voice goes back to circling the whole ring and a new end
        // can be looked for.
        ax::SetVoiceLoopAddr(voice, b / unit);
        ax::SetVoiceEndAddr(voice, (b + kRing - 1) / unit);
        host::os::RestoreInterrupts(enabled);
        loopAddress = -1;
        endState = kEndNone;
    } else if (endState == kRunningOut && (p == 0 || (!running && !firstFill))) {
        // The host's one-shot voice stops on its end address rather than running on to 0.
        Stop();
        return true;
    }

    if (fillState == kReadDone) {
        SetupStreamedData(bytesRead);
    } else if (fillState == kIdle && p != 0) {
        if (p >= b && p < b + kRing) {
            // A block is refilled once the voice has left it: with ringBlock at 0 nothing is read
            // while the voice plays block 0, and the read starts when it has moved on to block 1.
            if (file && !file->IsBusy() && int32_t((p - b) / kBlock) != ringBlock) StartRead(int(kBlock));
        } else {
            host::os::Report("OUT OF BOUNDS!(%i  %i/%i)\n", int(p), int(b), int(b + kRing));
            Stop();
            return true;
        }
    }
    lastPosition = p;
    return true;
}
