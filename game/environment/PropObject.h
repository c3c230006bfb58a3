// A foliage or small prop placed by the prop generator. (Stand-in: its collision shape and its
// matrix, which the prop collision proxies copy.)
#pragma once

#include "engine/core/KedoMatrix.h"

class KedoCollision;

class PropObject {
public:
    KedoCollision* GetCollisionObject() const { return collision; }
    const KedoMatrix& GetMatrix() const { return matrix; }

    KedoCollision* collision = nullptr; // not a counted reference
    KedoMatrix matrix;
};
