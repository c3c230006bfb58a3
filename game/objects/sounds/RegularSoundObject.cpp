/*
 * Keeps at most one controller for a sound tied to an owner. Play and EnsurePlaying start it
 * through Restart; Step, behind both Update and UpdateAt, then handles an ended playback, a
 * changed override flag and the owner's movement, in that order. A null controller means nothing
 * is held, and the methods that use it test for that first.
 */
#include "game/objects/sounds/RegularSoundObject.h"

#include "engine/scene/objects/KedoObject.h"
#include "platform/sound/SoundController.h"

KEDO_TYPE_DEFINE(RegularSoundObject);

RegularSoundObject::RegularSoundObject(SoundClass* cls, KedoObject* owner) : SoundObject(cls), mOwner(owner) {
    mOverride = OwnerOverride(owner);
}

RegularSoundObject::~RegularSoundObject() {
    DropController();
}

void RegularSoundObject::DropController() {
    if (!mController) return;
    mController->Release();
    mController = nullptr;
}

void RegularSoundObject::Restart(bool looping) {
    DropController();
    mController = Start(looping, mOverride);
    if (mController) mController->Set3DOverride(m3DOverride);
}

void RegularSoundObject::Follow(const Place* place) {
    if (!mController || !mOwner) return;
    // A given place counts only if it was worked out for this very owner; with another object's
    // place, or none, the owner's is worked out here.
    const Place here = place && place->of == mOwner ? *place : PlaceOf(mOwner);
    mController->SetPosition(here.position);
    mController->SetVelocity(here.velocity);
}

void RegularSoundObject::Kill() {
    DropController();
    SoundObject::Kill();
}

SoundObject* RegularSoundObject::CreateClone(KedoObject* owner) {
    return new RegularSoundObject(mClass, owner);
}

void RegularSoundObject::Play(bool looping, float) {
    mLooping = looping;
    Restart(looping);
    Follow();
}

void RegularSoundObject::EnsurePlaying() {
    if (!mController) Restart(true);
}

void RegularSoundObject::Update() {
    Step(nullptr);
}

void RegularSoundObject::UpdateAt(const Place& place) {
    Step(&place);
}

void RegularSoundObject::Step(const Place* place) {
    if (!mController) return;
    if (!mController->IsPlaying()) {
        if (mLooping) {
            Restart(true);
        } else {
            // EnsurePlaying leaves mLooping as it was, so a sound started by it alone is dropped
            // here when it ends, and the next EnsurePlaying starts it anew.
            DropController();
            return;
        }
    }
    const bool flag = OwnerOverride(mOwner);
    if (flag != mOverride) {
        // Stored before Restart, which hands mOverride to Start; the next step then finds no
        // difference and leaves the new playback running.
        mOverride = flag;
        Restart(true);
        return;
    }
    Follow(place);
}

void RegularSoundObject::Stop() {
    if (mController && mController->IsPlaying()) mController->Stop();
}

bool RegularSoundObject::IsPlaying() {
    return mController && mController->IsPlaying();
}

void RegularSoundObject::SetPitch(float pitch) {
    if (mController) mController->SetPitch(pitch);
}

void RegularSoundObject::Set3DOverride(bool on) {
    // A controller is handed the flag as it starts: only a change needs passing on.
    if (on == m3DOverride) return;
    m3DOverride = on;
    if (mController) mController->Set3DOverride(on);
}
