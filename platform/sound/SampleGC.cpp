/*
 * Makes samples playable on the console's voices. An internal sample describes an entry of the
 * sound bank and plays from it; an external one is a disc file played through a ring of sound
 * memory. Create runs Init, which works out format and length, and returns null if that fails;
 * CreateVoice later takes a free voice and SetupVoice points it at the data. The Play functions
 * build a buffer, hand it to the manager, start it and drop their own reference, with a controller
 * returned where the caller is to steer the playback.
 */
#include "platform/sound/SampleGC.h"

#include <cstring>

#include "engine/memory/ARAM_Allocater.h"
#include "host/audio/AX.h"
#include "host/audio/MIX.h"
#include "host/audio/SP.h"
#include "host/os/OS.h"
#include "platform/disc/GCFile.h"
#include "platform/sound/SoundBufferGC.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundEngineGC.h"
#include "platform/sound/StreamBufferManager.h"

KEDO_TYPE_DEFINE(SampleGC);
KEDO_TYPE_DEFINE(SampleGCInternal);
KEDO_TYPE_DEFINE(SampleGCExternal);

ARAM_Allocater*& SampleGC::sAllocator = ARAM_Allocater::sShared;

namespace {

// A new channel: no aux mode, input -90.4 dB, both aux sends -96 dB, centred, front, fader 0 dB.
void InitChannel(SoundVoice* voice) {
    host::audio::mix::InitChannel(voice, 0, -904, -960, -960, 64, 127, 0);
}

} // namespace

// ---- Play operations --------------------------------------------------------------------------

namespace {

// An unpositioned playback handed to the manager, whose list keeps it.
SoundBufferGC* Start2D(Sound* sound, bool looping, float volume, float pitch, float pan) {
    SoundBufferGC* b = new SoundBufferGC(sound, SOUND_2D);
    if (!b) return nullptr;
    b->SetLooping(looping);
    SoundBufferManager::SetupBuffer(b);
    // Values that mean no change are not passed on: a volume of 1.0 or more, a pitch of 0 and a
    // pan of 0 leave the buffer's own settings.
    if (volume < 1.0f) b->SetVolume(volume);
    if (pitch != 0.0f) b->SetPitch(pitch);
    if (pan != 0.0f) b->SetPan(pan);
    b->Play(0.0f);
    return b;
}

} // namespace

void SampleGC::Play2D(Sound* sound, float volume, float pitch, float pan) {
    // No controller: releasing one would stop the playback.
    if (SoundBufferGC* b = Start2D(sound, false, volume, pitch, pan)) b->Release();
}

SoundController* SampleGC::Play2DControlled(Sound* sound, bool looping, float volume, float pitch,
                                            float pan) {
    SoundBufferGC* b = Start2D(sound, looping, volume, pitch, pan);
    if (!b) return nullptr;
    SoundController* c = new SoundController2D(b);
    b->Release();
    return c;
}

void SampleGC::Play3D(Sound* sound, const KedoVector3& position, float range, float volume) {
    SoundBufferGC* b = new SoundBufferGC(sound, SOUND_3D);
    if (!b) return;
    const SoundDesc* desc = sound ? sound->GetDesc() : nullptr;
    // A range of 0 or less asks for the default: the description's range, or 20 when there is no
    // description. For volume the default is taken below 0, so a volume of 0 stays silent.
    b->SetRange(range > 0.0f ? range : (desc ? desc->range : 20.0f));
    b->SetVolume(volume >= 0.0f ? volume : 1.0f);
    SoundBufferManager::SetupBuffer(b);
    b->SetupPosition(position);
    b->SetupParameters(SOUND_IMMEDIATE);
    b->Play(0.0f);
    b->Release();
}

SoundController* SampleGC::Play3DControlled(Sound* sound, bool looping, float range, float volume) {
    SoundBufferGC* b = new SoundBufferGC(sound, SOUND_3D);
    if (!b) return nullptr;
    const SoundDesc* desc = sound ? sound->GetDesc() : nullptr;
    b->SetLooping(looping);
    b->SetRange(range > 0.0f ? range : (desc ? desc->range : 20.0f));
    b->SetVolume(volume >= 0.0f ? volume : 1.0f);
    SoundBufferManager::SetupBuffer(b);
    b->SetupParameters(SOUND_DEFERRED);
    b->Play(0.0f);
    SoundController* c = new SoundController3D(b);
    b->Release();
    return c;
}

// ---- Internal samples -------------------------------------------------------------------------

SampleGCInternal* SampleGCInternal::Create(const char* name, int index) {
    SampleGCInternal* sample = new SampleGCInternal(name, index);
    if (sample && !sample->Init(false)) {
        sample->Release();
        return nullptr;
    }
    return sample;
}

bool SampleGCInternal::Init(bool) {
    host::audio::sp::SoundEntry entry;
    if (!SoundEngineGC::GetTableEntry(tableIndex, entry)) {
        host::os::Report("Sound bank: entry %d of \"%s\" is missing or unplayable\n", int(tableIndex),
                         GetName() ? GetName() : "?");
        return false;
    }
    sampleRate = entry.sampleRate;
    switch (entry.type) {
    case host::audio::sp::kAdpcm:
    case host::audio::sp::kAdpcmLooped:
        bitsPerSample = 4;
        break;
    case host::audio::sp::kPcm16:
    case host::audio::sp::kPcm16Looped:
        bitsPerSample = 16;
        break;
    default:
        bitsPerSample = 8;
        break;
    }
    // Addresses count samples here. An end at or before the start gives 0, where the unsigned
    // difference could wrap to a huge length.
    const uint32_t n = entry.endAddr > entry.currentAddr ? entry.endAddr - entry.currentAddr : 0;
    // 1000 samples take 500 bytes at 4 bits and 2000 at 16. The product is 64-bit because 16 * n
    // passes 32 bits from n = 268435456 on.
    dataLength = uint32_t(uint64_t(n) * bitsPerSample / 8);
    // An entry of no length or rate cannot be timed; it plays nothing rather than forever. A rate
    // far beyond any recording's is a damaged entry, whose voice would cost the mixer thousands of
    // source samples per output sample.
    if (n == 0 || sampleRate == 0 || sampleRate > kMaxSampleRate) {
        host::os::Report("Sound bank: entry %d has no length or an unplayable rate (%u Hz)\n",
                         int(tableIndex), unsigned(sampleRate));
        return false;
    }
    // 16000 samples at 32000 Hz give 0.5 s and a rate of 2 per second. The test above keeps both
    // divisors from being 0.
    length = float(n) / float(sampleRate);
    rate = 1.0f / length;
    streamed = false;
    return true;
}

SoundVoice* SampleGCInternal::CreateVoice(unsigned long&) {
    SoundVoice* voice = SoundEngineGC::GetFreeVoice();
    if (voice) InitChannel(voice);
    return voice;
}

void SampleGCInternal::SetupVoice(bool, SoundVoice* voice, float, unsigned long) {
    host::audio::sp::SoundEntry entry;
    // The entry is looked up again here instead of being kept from Init. If that fails the voice
    // goes back to the engine, so it is not lost from the free ones.
    if (!SoundEngineGC::GetTableEntry(tableIndex, entry)) {
        SoundEngineGC::ReleaseVoice(voice, false);
        return;
    }
    host::audio::sp::PrepareSound(entry, voice, entry.sampleRate);
}

// ---- External samples -------------------------------------------------------------------------

SampleGCExternal::SampleGCExternal(const char* name) : SampleGC(name) {
    const std::size_t n = std::strlen(name);
    mFileName = new char[n + 1];
    std::memcpy(mFileName, name, n + 1);
}

SampleGCExternal::~SampleGCExternal() {
    delete[] mFileName;
}

SampleGCExternal* SampleGCExternal::Create(const char* name, bool flag) {
    if (!name) return nullptr;
    SampleGCExternal* sample = new SampleGCExternal(name);
    if (sample && !sample->Init(flag)) {
        sample->Release();
        return nullptr;
    }
    return sample;
}

bool SampleGCExternal::Init(bool) {
    // Opened just to learn the size. A file no longer than its header is refused, so dataLength is
    // at least 1 and the division for rate is never by 0.
    GCFile* file = GCFile::Open(mFileName);
    if (!file) return false;
    const int size = file->GetLength();
    file->Release();
    if (size <= int(kHeaderBytes)) return false;
    sampleRate = kSampleRate;
    bitsPerSample = 16;
    streamed = true;
    dataOffset = kHeaderBytes;
    dataLength = uint32_t(size) - kHeaderBytes;
    length = float(dataLength) / float(2 * kSampleRate);
    rate = 1.0f / length;
    return true;
}

SoundVoice* SampleGCExternal::CreateVoice(unsigned long&) {
    SoundVoice* voice = SoundEngineGC::GetFreeVoice();
    if (!voice) return nullptr;
    InitChannel(voice);
    host::audio::SetVoiceSrcType(voice, host::audio::kSrcLinear);
    host::audio::SetVoiceSrc(voice, host::audio::VoiceSrc{});
    // Source samples per output sample: 32000 Hz gives 1.0, 16000 Hz would give 0.5. Set last, so
    // the cleared source state cannot replace it.
    host::audio::SetVoiceSrcRatio(voice, float(sampleRate) / 32000.0f);
    return voice;
}

void SampleGCExternal::SetupVoice(bool, SoundVoice* voice, float t, unsigned long address) {
    const uint32_t ring = StreamBufferManager::kRingBytes;
    const bool wide = bitsPerSample == 16;
    const uint32_t unit = wide ? 2 : 1;
    host::audio::VoiceAddr addr;
    addr.loopFlag = 1;
    addr.format = wide ? host::audio::kFormatPcm16 : host::audio::kFormatPcm8;
    // Voice addresses count samples, not bytes: byte address 0x4000 is 0x2000 for 16-bit data.
    const uint32_t start = uint32_t(address) / unit;
    addr.loopAddress = start;
    // The end address is the last sample itself, hence the - 1; with the loop flag set the voice
    // goes round the ring.
    addr.endAddress = start + ring / unit - 1;
    // t is a fraction of the ring: 0.25 starts a quarter in, and 1.0 wraps to the start instead of
    // pointing past the end.
    addr.currentAddress = start + (uint32_t(t * float(ring)) % ring) / unit;
    host::audio::SetVoiceAddr(voice, addr);
    host::audio::VoiceAdpcm adpcm;
    // The ADPCM block is filled in for PCM voices as well, since it carries the gain, which
    // differs with the sample width.
    adpcm.gain = wide ? 2048 : 256;
    host::audio::SetVoiceAdpcm(voice, adpcm);
}
