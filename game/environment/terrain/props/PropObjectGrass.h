// A grass prop: a square of the model's size lying on the ground, drawn as a stack of 2 to 6
// textured shells that thin out with distance. Taken from a fixed pool of 100.
#pragma once

#include "game/environment/terrain/props/GrassSegment.h"
#include "game/environment/terrain/props/PropObject.h"

class PropModelGrass;

class PropObjectGrass : public PropObject {
public:
    static constexpr int kPoolSize = 100;

    // A free grass prop of the model at (x, z) turned by yaw; null when the pool is empty.
    static PropObjectGrass* Take(PropModelGrass* model, float x, float z, float yaw);
    // Every grass prop free again.
    static void ClearCache();
    // Free props left; the whole pool before its first use.
    static int FreeCount();

    // How a square at this view depth is drawn: false beyond the maximum distance; otherwise its
    // alpha byte and shell count.
    static bool ShellLayout(float viewDepth, float maxDist, int& alpha, int& shells);
    // The grey of shell i of n: 20 at the bottom rising to about 255 at the top.
    static int ShellGrey(int i, int n);

    void Render(KedoCamera* camera, float depth) override;
    float GetDist() const override;
    void Release() override;
    const KedoVector3& GetPos() const override { return mPos; }

    // Lays the square on the ground; false when the ground is too steep or too uneven under it.
    bool Setup();

    bool HasFailed() const { return mFailed != 0; }
    bool NeedsSetup() const { return mNeedsSetup != 0; }
    const KedoVector3& GetCorner(int k) const { return mCorners[k]; }
    float GetViewDepth() const { return mViewDepth; }
    PropModelGrass* GetModel() const { return mModel; }

    // The shells at the view depth measured when the prop was queued, straight through the camera
    // (the queued grass segment calls it when the camera reaches it).
    void DrawShells(KedoCamera* camera);

private:
    KedoVector3 mPos{0.0f, 0.0f, 0.0f};
    float mYaw = 0.0f;
    unsigned char mNeedsSetup = 0;
    unsigned char mFailed = 0;
    KedoVector3 mCorners[4] = {};
    KedoVector3 mNormals[4] = {};
    float mViewDepth = 0.0f;
    GrassSegment mSegment{this};
    PropModelGrass* mModel = nullptr;
    short mPoolIndex = 0;
};
