/*
 * Plays one sound at several points by pairing, index by index, a template object with a
 * controller. The constructor turns the entry's name checksums into objects once; Play and
 * EnsurePlaying then start a controller for each point, and Update keeps each at its object and
 * decides what an ended one means. DropControllers is the common way out, used by Kill, the
 * destructor and Update.
 */
#include "game/objects/sounds/PositionedSoundObject.h"

#include "engine/core/KedoCRC.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "platform/sound/SoundController.h"

KEDO_TYPE_DEFINE(PositionedSoundObject);

PositionedSoundObject::PositionedSoundObject(SoundClass* cls, const GameObjectClass& objectClass)
    : SoundObject(cls), mObjectClass(&objectClass) {
    mPointCount = cls ? cls->GetPointNameCount() : 0;
    for (int i = 0; i < mPointCount; ++i) {
        // The entry keeps only checksums, so the name is got back first. A name that can't be
        // resolved leaves a null point but keeps its index: its sound still starts, and Follow
        // skips it.
        const char* name = InvertCRC(cls->GetPointName(i));
        GameObjectClass* point = name ? GameObjectClass::Find(name) : nullptr;
        mPoints[i] = point ? point->GetMesh() : nullptr;
    }
}

PositionedSoundObject::~PositionedSoundObject() {
    DropControllers();
}

void PositionedSoundObject::DropControllers() {
    // The loop variable is a reference so that the slot itself is cleared; a second call, as from
    // the destructor after Kill, then releases nothing twice.
    for (SoundController3D*& c : mControllers) {
        if (c) c->Release();
        c = nullptr;
    }
}

void PositionedSoundObject::Follow(int i) {
    if (!mControllers[i] || !mPoints[i]) return;
    mControllers[i]->SetPosition(mPoints[i]->GetWorldPosition());
    mControllers[i]->SetVelocity(mPoints[i]->GetWorldVelocity(KedoVector3(0.0f, 0.0f, 0.0f)));
}

void PositionedSoundObject::PlayPoint(int i, bool looping) {
    if (mControllers[i]) mControllers[i]->Release();
    mControllers[i] = Start(looping, false);
    Follow(i);
}

void PositionedSoundObject::Kill() {
    DropControllers();
    SoundObject::Kill();
}

SoundObject* PositionedSoundObject::CreateClone(KedoObject*) {
    return new PositionedSoundObject(mClass, *mObjectClass);
}

void PositionedSoundObject::Play(bool looping, float) {
    for (int i = 0; i < mPointCount; ++i) PlayPoint(i, looping);
}

void PositionedSoundObject::EnsurePlaying() {
    if (mControllers[0]) return;
    for (int i = 0; i < mPointCount; ++i) PlayPoint(i, true);
}

void PositionedSoundObject::Update() {
    for (int i = 0; i < mPointCount; ++i) {
        if (!mControllers[i]) continue;
        if (!mControllers[i]->IsPlaying()) {
            if (!mRestart) {
                // Every slot is null after this, which lets EnsurePlaying start the whole set
                // again.
                DropControllers();
                return;
            }
            mControllers[i]->Play(0.0f);
        }
        Follow(i);
    }
}

void PositionedSoundObject::Stop() {
    for (SoundController3D* c : mControllers)
        if (c && c->IsPlaying()) c->Stop();
}

bool PositionedSoundObject::IsPlaying() {
    for (SoundController3D* c : mControllers)
        if (c && c->IsPlaying()) return true;
    return false;
}

void PositionedSoundObject::SetPitch(float pitch) {
    for (SoundController3D* c : mControllers)
        if (c) c->SetPitch(pitch);
}
