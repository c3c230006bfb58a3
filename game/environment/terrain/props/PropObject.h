// A foliage or small prop placed by the prop generator: a grass square or a mesh standing on the
// ground, taken from a fixed pool and given back when its cluster drops its layer.
#pragma once

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoCollision;

class PropObject {
public:
    virtual ~PropObject() = default;

    // Draws the prop; depth is the cluster's view depth less its radius, the nearest the prop can be.
    // Without drawing, it only sets the prop up, and only at a depth below the model's reach: once
    // visited at one depth, a visit at a depth no smaller does nothing.
    virtual void Render(KedoCamera*, float) {}
    // The model's maximum distance.
    virtual float GetDist() const { return 0.0f; }
    // Gives the prop back to its pool.
    virtual void Release() {}
    // The shape the collision proxies borrow; none unless the prop's model has one. It and the
    // position change only when Render sets the prop up.
    virtual KedoCollision* GetCollisionObject() const { return nullptr; }
    // Whether GetCollisionObject can ever give a shape (once set up); fixed while the prop is out of
    // its pool.
    virtual bool MayCollide() const { return false; }
    virtual const KedoVector3& GetPos() const {
        static const KedoVector3 kNowhere(-10000.0f, 0.0f, -10000.0f);
        return kNowhere;
    }
    virtual const KedoMatrix& GetMatrix() const {
        static const KedoMatrix kIdentity;
        return kIdentity;
    }

    // Frees every object of both prop pools at once (the generator's restart).
    static void ClearObjectCaches();
};
