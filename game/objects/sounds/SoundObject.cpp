/*
 * Holds what sound objects have in common: a counted reference on their sound entry, the reading
 * of an owner's position and velocity, the test of its override flag, and the start of a
 * controlled positioned sound.
 */
#include "game/objects/sounds/SoundObject.h"

#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/sounds/SoundClass.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundController.h"

KEDO_TYPE_DEFINE(SoundObject);

SoundObject::SoundObject(SoundClass* cls) : mClass(cls) {
    if (mClass) mClass->AddRef();
}

SoundObject::~SoundObject() {
    if (mClass) mClass->Release();
}

SoundObject::Place SoundObject::PlaceOf(const KedoObject* owner) {
    Place place;
    place.of = owner;
    // Without an owner the place stays at the origin with no velocity.
    if (owner) {
        place.position = owner->GetWorldPosition();
        place.velocity = owner->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
    }
    return place;
}

bool SoundObject::OwnerOverride(const KedoObject* owner) {
    // An owner that is not a GameObject counts as not overriding.
    const auto* object = KedoCast<GameObject>(owner);
    return object && (object->GetObjectFlags() & OBJECT_FLAG_SOUND_OVERRIDE) != 0;
}

SoundController3D* SoundObject::Start(bool looping, bool overrides) const {
    Sound* sound = mClass ? mClass->GetSound() : nullptr;
    if (!sound) return nullptr;
    sound->PlayInit();
    Sample* sample = sound->GetChosenSample();
    if (!sample) return nullptr;
    // A sound was found, so mClass is set here and needs no second check. Without overrides the
    // sample is given range 0 and volume -1.
    const float range = overrides ? mClass->GetRangeOverride() : 0.0f;
    const float volume = overrides ? mClass->GetVolumeOverride() : -1.0f;
    SoundController* controller = sample->Play3DControlled(sound, looping, range, volume);
    if (!controller) return nullptr;
    if (auto* positioned = KedoCast<SoundController3D>(controller)) return positioned;
    // Only positioned controllers can follow an object.
    controller->Release();
    return nullptr;
}
