/*
 * Starts and stops music, builds objects for scripts and turns handles back into objects. A handle
 * is the object's sequence number, with 0 meaning none, so scripts hold numbers rather than
 * pointers and look the object up again each time. Two of these functions are also hooked into
 * DestructionData during static initialization, so wrecks are built the same way.
 */
#include "game/missions/MissionUtility.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoQuaternion.h"
#include "game/app/GameWorlds.h"
#include "game/objects/DestructionData.h"
#include "game/objects/GameObject.h"
#include "game/objects/GameObjectClass.h"
#include "game/objects/GameObjectDescriptor.h"
#include "platform/sound/MusicController.h"
#include "platform/sound/Sound.h" // SoundEngine.h needs SoundDesc complete
#include "platform/sound/SoundEngine.h"

namespace {

MusicController* Music() {
    return SoundEngine::sInstance ? SoundEngine::sInstance->GetMusicController() : nullptr;
}

// Wrecks of destroyed units are placed through the script API.
[[maybe_unused]] const bool kHulksHooked =
    (DestructionData::sCreateObjectWithOffset = MissionUtility::CreateObjectWithOffset,
     DestructionData::sGetPointer = MissionUtility::GetPointer, true);

} // namespace

void MissionUtility::PlayMusic(const char* cue, bool) {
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

int MissionUtility::CreateObjectWithOffset(const char* classFile, const KedoObject* reference,
                                           const char* name, int team, int playerIndex) {
    if (!classFile || !reference || !gameSimWorld) return 0;
    GameObjectClass* cls = GameObjectClass::Find(classFile);
    if (!cls) return 0;
    GameObjectDescriptor desc(classFile);
    desc.cls = cls;
    desc.team = team;
    // A missing name is hashed as empty text.
    desc.name = CalcStrID(name ? name : "", 0);
    desc.playerIndex = playerIndex;
    // Taken before building, so a failed build does not hand its number back.
    desc.seqNo = gameSimWorld->GetObjectList().TakeSequence();
    const KedoMatrix world = reference->GetWorldMatrix();
    desc.orientation = KedoQuaternion(world);
    desc.position = world.position;
    GameObject* object = cls->Build(desc);
    if (!object) return 0;
    // Read before the release, which may drop the last reference held.
    const int handle = int(object->GetSeqNo());
    object->Release();
    return handle;
}

GameObject* MissionUtility::GetPointer(int handle) {
    if (handle == 0 || !gameSimWorld) return nullptr;
    GameObject* object = gameSimWorld->GetObjectList().FindSequence(unsigned(handle));
    // Dead objects and those without physics answer null, so callers may use GetPhysics() on the
    // result without checking it.
    return object && object->IsLive() && object->GetPhysics() ? object : nullptr;
}
