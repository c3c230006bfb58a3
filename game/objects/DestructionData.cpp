/*
 * Removes a dying unit in one go, without any delay between the start of death and the kill. A
 * clone is a fresh record for its new owner.
 */
#include "game/objects/DestructionData.h"

#include "engine/scene/objects/KedoTransform.h"
#include "game/app/GameWorlds.h"
#include "game/objects/GameObject.h"

KEDO_TYPE_DEFINE(DestructionData);

KedoUserData* DestructionData::CreateClone(KedoObject* owner, bool) {
    return new (true) DestructionData(owner);
}

void DestructionData::StartDeath(GameObject* object) {
    RemoveAtOnce(object);
}

void DestructionData::RemoveAtOnce(KedoObject* object) {
    if (!object) return;
    if (gameSimWorld) gameSimWorld->RemoveControl(object);
    if (KedoTransform* body = object->GetTransform()) body->Kill();
    object->Kill();
}
