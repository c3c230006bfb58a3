// A grass model of a ".prp" layer: a square of textured shells lying on the ground, tiled with the
// grass texture and masked by the alpha texture.
#pragma once

#include "engine/core/KedoSphere.h"
#include "game/environment/terrain/props/PropModel.h"

class KedoMaterial;

class PropModelGrass : public PropModel {
public:
    ~PropModelGrass() override;

    PropObject* CreateObject(float x, float z, float yaw) override;
    // False (and no material, so its props are never drawn) unless both textures loaded.
    bool Load(FScope* scope) override;

    KedoSphere mSphere;
    KedoMaterial* mMaterial = nullptr; // counted
    float mSize = 1.0f;
};
