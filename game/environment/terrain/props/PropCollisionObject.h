// A proxy that the prop generator places on a nearby foliage or small prop so that units collide
// with it: a game object without a mesh that borrows the prop's collision shape and placement.
#pragma once

#include "game/objects/model/GameObject.h"

class PropObject;

class PropCollisionObject : public GameObject {
public:
    KEDO_TYPE(PropCollisionObject, GameObject)

    // A free proxy: a body that takes collisions but generates none, no player, not on the radar.
    PropCollisionObject();
    ~PropCollisionObject() override;

    // Places the proxy on the prop: its collision shape and its matrix.
    void Setup(PropObject* prop);
    // Takes the proxy off again; without a collision the physics world ignores it.
    void Clear();

    bool IsInUse() const { return mInUse != 0; }

private:
    int mInUse = 0;
};
