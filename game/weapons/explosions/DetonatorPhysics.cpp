/*
 * Turns a held trigger into a single set-off: each step looks up the shooter by sequence number,
 * reads its pad through IsPressed and compares the result with that of the step before.
 */
#include "game/weapons/explosions/DetonatorPhysics.h"

#include "game/app/GameWorlds.h"
#include "game/app/NetGame.h"
#include "game/app/PlayerPad.h"
#include "game/objects/model/GameObject.h"
#include "game/weapons/explosions/DetonatorClass.h"

KEDO_TYPE_DEFINE(DetonatorPhysics);

DetonatorPhysics::DetonatorPhysics(KedoObject* object, const KedoRigidBodyDesc& body,
                                   const DetonatorClass& cls)
    : GrenadePhysics(object, body, cls) {}

// mChannel and mPressedBefore are not copied: a clone starts on channel 0 with the trigger taken
// as held, so SetChannel has to follow the cloning.
DetonatorPhysics::DetonatorPhysics(const DetonatorPhysics& other, KedoObject* newObject)
    : GrenadePhysics(other, newObject) {}

KedoTransform* DetonatorPhysics::CreateClone(KedoObject* owner, bool) {
    return new (true) DetonatorPhysics(*this, owner);
}

bool DetonatorPhysics::IsPressed(const GameObject* shooter, int channel) {
    if (!shooter || channel < 0 || channel > 2) return false;
    // A computer-driven shooter in a match has no pad of its own (its index is -1): it never
    // reads one, so its detonators go off only by their life span or trigger.
    const int pad = PlayerPad::Of(shooter->GetPlayerIndex());
    const GamePad* packed = NetGame::Turns::GetPad(pad);
    if (!packed) return false;
    SIM_CONTROLS controls{};
    Unpack(*packed, controls);
    const bool triggers[3] = {controls.fire_primary, controls.fire_secondary, controls.fire_special};
    return triggers[channel];
}

void DetonatorPhysics::ApplyDynamics(float dt) {
    GameObject* shooter = gameSimWorld ? gameSimWorld->GetObjectList().FindSequence(GetOwnerSeq()) : nullptr;
    if (!shooter) {
        KillShot();
        return;
    }
    // Only a change from 0 to 1 counts. Triggers read as 1, 1, 0, 1 go off on the fourth step,
    // since mPressedBefore starts at 1 and first falls to 0 on the third.
    const int pressed = IsPressed(shooter, mChannel) ? 1 : 0;
    if (pressed && !mPressedBefore) {
        Detonate(true);
        return;
    }
    mPressedBefore = pressed;
    BulletPhysics::ApplyDynamics(dt);
}
