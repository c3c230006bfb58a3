/*
 * Lends a prop's collision shape and matrix to a game object for as long as the proxy sits on that
 * prop, and takes the shape off again when cleared.
 */
#include "game/environment/terrain/props/PropCollisionObject.h"

#include "engine/core/KedoQuaternion.h"
#include "engine/scene/objects/KedoTransform.h"
#include "game/environment/terrain/props/PropObject.h"
#include "game/objects/model/GameObjectClass.h"

KEDO_TYPE_DEFINE(PropCollisionObject);

PropCollisionObject::PropCollisionObject() {
    auto* body = new (true) KedoTransform(this);
    AttachTransform(body);
    body->Release();
    SetPlayerIndex(-1);
    SetObjectFlags(OBJECT_FLAG_NORADAR);
}

PropCollisionObject::~PropCollisionObject() = default;

void PropCollisionObject::Setup(PropObject* prop) {
    // A null prop leaves the proxy as it was, in use or free.
    if (!prop) return;
    AttachCollision(prop->GetCollisionObject());
    SetObjectMatrix(prop->GetMatrix());
    mInUse = 1;
}

void PropCollisionObject::Clear() {
    AttachCollision(nullptr);
    mInUse = 0;
}
