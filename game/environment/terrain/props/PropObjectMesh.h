// A mesh prop: the model's mesh standing on the ground, cross-fading into its sprite at a distance,
// with the model's halo and collision. Taken from a fixed pool of 2000.
#pragma once

#include "game/environment/terrain/props/PropObject.h"

class PropModelMesh;

class PropObjectMesh : public PropObject {
public:
    static constexpr int kPoolSize = 2000;

    static PropObjectMesh* Take(PropModelMesh* model, float x, float z, float yaw);
    static void ClearCache();
    static int FreeCount();

    // The alpha of the model's sprite at horizontal distance d: false when no sprite is drawn there.
    static bool SpriteAlpha(const PropModelMesh& model, float d, float& alpha);
    // Whether the mesh is drawn at distance d, and the render alpha it is drawn with.
    static bool MeshAlpha(const PropModelMesh& model, float d, float& alpha);

    void Render(KedoCamera* camera, float depth) override;
    float GetDist() const override;
    void Release() override;
    KedoCollision* GetCollisionObject() const override;
    bool MayCollide() const override;
    const KedoVector3& GetPos() const override { return mMatrix.position; }
    const KedoMatrix& GetMatrix() const override { return mMatrix; }

    // Stands the prop on the ground: height, tilt by the upright factor, sink depth, yaw and scale.
    void Setup();
    bool IsSetUp() const { return mSetUp != 0; }
    PropModelMesh* GetModel() const { return mModel; }

private:
    PropModelMesh* mModel = nullptr;
    KedoMatrix mMatrix;
    float mYaw = 0.0f;
    unsigned char mSetUp = 0;
    short mPoolIndex = 0;
};
