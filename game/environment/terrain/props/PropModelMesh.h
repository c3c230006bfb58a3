// A mesh model of a ".prp" layer: a mesh standing on the ground that gives way to a camera-facing
// sprite at a distance, with an optional light halo and collision.
#pragma once

#include "engine/core/KedoColor.h"
#include "game/environment/terrain/props/PropModel.h"

class KedoEntity;
class KedoSpriteCache;

class PropModelMesh : public PropModel {
public:
    ~PropModelMesh() override;

    PropObject* CreateObject(float x, float z, float yaw) override;
    // True when the model has a mesh or a sprite.
    bool Load(FScope* scope) override;

    KedoEntity* mMesh = nullptr; // counted
    float mMeshDist = 1000.0f;   // -1 with a sprite alone
    float mSpriteDist = 1000.0f;
    KedoSpriteCache* mSprite = nullptr; // counted
    float mScale = 1.0f;
    float mSinkDepth = 0.0f;
    float mSpritePull = 0.0f;
    KedoColor mHaloColor{255, 255, 255, 255};
    float mHaloSize = 0.0f;
    float mHaloHeight = 0.0f;
};
