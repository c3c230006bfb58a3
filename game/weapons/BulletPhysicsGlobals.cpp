/*
 * Keeps one reference to the shared dirt spray and a list whose entries each hold one impact
 * sound's controller. AddSound hands an entry to the list, Update drops the entries whose
 * controller is gone or silent, and Release empties both, after which Initialize can run again.
 */
#include "game/weapons/BulletPhysicsGlobals.h"

#include "game/environment/particles/ParticleEmitterDesc.h"
#include "platform/sound/SoundController.h"

ParticleEmitterDesc* BulletPhysicsGlobals::mDirtSprayDesc = nullptr;

BulletImpactSound::~BulletImpactSound() {
    if (controller) controller->Release();
}

KedoVisList<BulletImpactSound*>& BulletPhysicsGlobals::SoundList() {
    static auto* list = new KedoVisList<BulletImpactSound*>;
    return *list;
}

void BulletPhysicsGlobals::Initialize() {
    // Drops the reference from an earlier load, so repeated calls hold just one.
    if (mDirtSprayDesc) mDirtSprayDesc->Release();
    mDirtSprayDesc = ParticleEmitterDesc::Get("dirtspray");
}

void BulletPhysicsGlobals::Release() {
    if (mDirtSprayDesc) mDirtSprayDesc->Release();
    mDirtSprayDesc = nullptr;
    KedoVisList<BulletImpactSound*>& list = SoundList();
    while (auto* node = list.GetFirst()) {
        BulletImpactSound* sound = node->GetValue();
        list.Remove(node);
        sound->Release();
    }
}

void BulletPhysicsGlobals::Update(float) {
    KedoVisList<BulletImpactSound*>& list = SoundList();
    for (auto* node = list.GetFirst(); node;) {
        // The successor is read first, because the node may be removed below.
        auto* next = node->GetNext();
        BulletImpactSound* sound = node->GetValue();
        if (!sound->controller || !sound->controller->IsPlaying()) {
            list.Remove(node);
            sound->Release();
        }
        node = next;
    }
}

void BulletPhysicsGlobals::AddSound(SoundController* controller) {
    auto* sound = new (false) BulletImpactSound(controller);
    // If the list cannot take the entry, releasing it also gives back the controller's reference
    // through the destructor.
    if (!SoundList().Append(sound)) sound->Release();
}
