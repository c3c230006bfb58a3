// The script API's sound calls: voice lines, sounds started at once, ambience and music.
#include "game/app/ControlChannels.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/missions/utility/NameAudit.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/paths/PathPoint.h"
#include "game/app/EventTrace.h"
#include "game/app/GameWorlds.h"
#include "game/app/SoundList.h"
#include "game/missions/AmbientDelay.h"
#include "game/missions/AmbientStinger.h"
#include "game/missions/ScriptFeature.h"
#include "game/missions/ScriptPoints.h"
#include "game/missions/ScriptSoundItem.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/Physics.h"
#include "game/views/player/hud/ObjectiveDisplay.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundController.h"
#include "platform/sound/SoundQueue.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "engine/core/KedoFile.h"
#include "platform/sound/MusicController.h"
#include "platform/sound/MusicControllerGC.h"
#include "platform/sound/Sound.h" // SoundEngine.h needs SoundDesc complete
#include "platform/sound/SoundEngine.h"

namespace {

MusicController* Music() {
    return SoundEngine::sInstance ? SoundEngine::sInstance->GetMusicController() : nullptr;
}

} // namespace

void MissionUtility::PlayMusic(const char* cue, bool) {
    EventTrace::Write("music", "%s", cue ? cue : "");
    if (cue && NameAudit::IsOn()) {
        char track[160];
        std::snprintf(track, sizeof track, MusicControllerGC::kTrackFormat, cue);
        NameAudit::Ask(NameAudit::kMusic, cue, KedoFile::FindCookie(track) >= 0);
    }
    if (MusicController* music = Music()) music->Play(cue);
}

void MissionUtility::StopMusic(int time) {
    MusicController* music = Music();
    if (!music) return;
    if (time > 0)
        music->FadeOut(time);
    else
        music->Stop();
}

void MissionUtility::SetMusicLooping(bool loop) {
    if (MusicController* music = Music()) music->SetLooping(loop);
}

// ---- Voice lines, sounds and ambience -----------------------------------------------------------

namespace {

// The mission's voice lines, one reference each: a line's id must stay readable after it ends, and a
// script's id is a number, never the line's address. Line n (from 1) has the id kVoiceLineIds + n:
// the sound list's ids stay below kVoiceLineIds, so a script that asks IsSoundPlaying of a line's
// id is told false instead of being answered for whichever sound has that number.
std::vector<MissionUtility::ScriptSoundItem*> gVoiceLines;
constexpr int kVoiceLineIds = 1 << 30;
constexpr std::size_t kMaxVoiceLines = std::size_t(std::numeric_limits<int>::max() - kVoiceLineIds);

Sound* Find(const char* name) {
    return name && name[0] ? SoundEngine::GetSound(name, false, true) : nullptr;
}

// A sound a script names, kept for the name audit.
Sound* FindAsked(const char* name) {
    Sound* sound = Find(name);
    if (name && name[0]) NameAudit::Ask(NameAudit::kSound, name, sound != nullptr);
    return sound;
}

bool IsVoice(Sound* sound) {
    SoundCategory* category = sound->GetCategory();
    return category && category->FindParent("vo");
}

float LengthOf(const Sample* sample) {
    const float rate = sample ? sample->GetRate() : 0.0f;
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

// Registers the controller in the sound list (which takes the reference); its id, or 0.
int Register(SoundController* controller) {
    if (!controller) return 0;
    SoundList* list = gameVisWorld ? gameVisWorld->GetSoundList() : nullptr;
    const unsigned int id = list ? list->Add(controller) : 0;
    if (id == 0) controller->Release();
    // A sound numbered into the voice lines' range plays on, but unseen by the script.
    return id < unsigned(kVoiceLineIds) ? int(id) : 0;
}

SoundController* Registered(int id) {
    SoundList* list = gameVisWorld && id > 0 && id < kVoiceLineIds ? gameVisWorld->GetSoundList() : nullptr;
    return list ? list->FindSequence(unsigned(id)) : nullptr;
}

// A started sound's event line: its id in the sound list and its name.
int Traced(int id, const char* name) {
    if (id != 0) EventTrace::Write("sound", "%d %s", id, name);
    return id;
}

int StartPositioned(const char* name, const KedoVector3& at, bool loop, float value) {
    Sound* sound = FindAsked(name);
    if (!sound) return 0;
    sound->PlayInit();
    Sample* sample = sound->GetChosenSample();
    SoundController* controller = sample ? sample->Play3DControlled(sound, loop, value, -1.0f) : nullptr;
    sound->Release();
    if (controller && controller->IsTypeID(SoundController3D::rtti)) {
        static_cast<SoundController3D*>(controller)->SetPosition(at);
    }
    return Traced(Register(controller), name);
}

// Plays the sound looping and flat into an ambient stream slot.
void StartStream(int slot, Sound* sound, float balance) {
    ScriptFeature::mAmbientStreams[slot] = sound;
    sound->PlayInit();
    Sample* sample = sound->GetChosenSample();
    ScriptFeature::mAmbientControllers[slot] =
        sample ? sample->Play2DControlled(sound, true, sound->GetVolume(), 0.0f, balance) : nullptr;
}

} // namespace

int MissionUtility::QueueSound(const char* name, float volume, float pitch, float balance, const char* text,
                               int speaker, const char* animation) {
    if (gVoiceLines.size() >= kMaxVoiceLines) return 0;
    Sound* sound = FindAsked(name);
    if (!sound) return 0;
    auto* line = new ScriptSoundItem(sound, volume, pitch, balance, text, speaker, animation);
    sound->Release();
    if (!line) return 0;
    line->SetName(name);
    gVoiceLines.push_back(line); // the construction reference
    if (ScriptFeature::mSoundQueue) ScriptFeature::mSoundQueue->Add(line);
    return kVoiceLineIds + int(gVoiceLines.size());
}

bool MissionUtility::IsQueuedSoundPlaying(int id) {
    if (id <= kVoiceLineIds || id - kVoiceLineIds > int(gVoiceLines.size())) return false;
    return gVoiceLines[std::size_t(id - kVoiceLineIds - 1)]->GetStatus() == SoundQueue::StatusItem::kPlaying;
}

void MissionUtility::FlushSoundQueue() {
    if (ScriptFeature::mSoundQueue) ScriptFeature::mSoundQueue->Flush();
}

void MissionUtility::ReleaseVoiceLines() {
    for (ScriptSoundItem* line : gVoiceLines) line->Release();
    gVoiceLines.clear();
}

int MissionUtility::StartSound(const char* name, bool loop, float volume, float pitch, float balance,
                               const char* text, int speaker, const char* animation) {
    Sound* sound = FindAsked(name);
    if (!sound) return 0;
    sound->PlayInit();
    Sample* sample = sound->GetChosenSample();
    SoundController* controller =
        sample ? sample->Play2DControlled(sound, loop, volume * sound->GetVolume(), pitch, balance) : nullptr;
    const int id = Traced(Register(controller), name);
    // A voice sound without a text shows no subtitle.
    if (IsVoice(sound) && text && text[0]) ObjectiveDisplay::DisplayText(text, LengthOf(sample), -1.0f, true);
    sound->Release();
    GameObject* unit = GetPointer(speaker);
    if (unit && animation && animation[0]) {
        MessagePort& port = unit->GetPhysics()->GetInputPort();
        port.Push(ControlChannel::kAnimName, MessagePort::Value(CalcLowerCRC(animation, 0)), false);
        port.Push(ControlChannel::kAnimRate, 1.0f);
        port.Push(ControlChannel::kAnimCount, MessagePort::Value(1u), false); // once
    }
    return id;
}

int MissionUtility::StartSoundAtObject(const char* name, int handle, bool loop, float value) {
    const GameObject* unit = GetPointer(handle);
    return StartPositioned(name, unit ? unit->GetWorldPosition() : KedoVector3(0.0f, 0.0f, 0.0f), loop,
                           value);
}

int MissionUtility::StartSoundAtPathPoint(const char* name, const char* path, int n, bool loop, float value) {
    const PathPoint* point = ScriptPoints::FindPoint(path, n);
    return StartPositioned(name, point ? point->position : KedoVector3(0.0f, 0.0f, 0.0f), loop, value);
}

bool MissionUtility::StopSound(int id) {
    SoundController* controller = Registered(id);
    if (!controller) return false;
    controller->Stop();
    return true;
}

bool MissionUtility::IsSoundPlaying(int id) {
    SoundController* controller = Registered(id);
    return controller && controller->IsPlaying();
}

void MissionUtility::OverrideSoundRange(int handle, bool on) {
    GameObject* unit = GetPointer(handle);
    if (!unit) return;
    const unsigned int flags = unit->GetObjectFlags();
    unit->SetObjectFlags(on ? flags | OBJECT_FLAG_SOUND_OVERRIDE : flags & ~OBJECT_FLAG_SOUND_OVERRIDE);
}

void MissionUtility::StartAmbiences(const char* ambience, const char* stinger, float minDelay,
                                    float maxDelay) {
    StopAmbiences();
    char name[128];
    std::snprintf(name, sizeof name, "data/sounds/ambient_stream/%s_l.wav", ambience ? ambience : "");
    bool found = true;
    if (Sound* left = Find(name)) {
        StartStream(0, left, -1.0f);
        std::snprintf(name, sizeof name, "data/sounds/ambient_stream/%s_r.wav", ambience ? ambience : "");
        if (Sound* right = Find(name)) StartStream(1, right, 1.0f);
    } else if (Sound* mono = Find(ambience)) {
        StartStream(0, mono, 0.0f);
    } else {
        found = false;
    }
    if (ambience && ambience[0]) NameAudit::Ask(NameAudit::kAmbience, ambience, found);
    // Waits are counted in queue updates, thirty to the second.
    const int lower = int(30.0f * minDelay);
    const int upper = int(30.0f * maxDelay);
    Sound* sting = stinger && stinger[0] ? FindAsked(stinger) : nullptr;
    if (!sting) return;
    auto* item = new AmbientStinger(sting, lower, upper);
    sting->Release();
    if (!item) return;
    auto* delay = new AmbientDelay(item->DrawWait(), item);
    item->Release(); // the delay holds it
    if (!delay) return;
    if (ScriptFeature::mAmbientQueue) ScriptFeature::mAmbientQueue->Add(delay);
    delay->Release();
}

void MissionUtility::StopAmbiences() {
    ScriptFeature::ClearAmbientStreams();
    if (ScriptFeature::mAmbientQueue) ScriptFeature::mAmbientQueue->Flush();
}
