// Scorch marks laid on the terrain by explosions, impacts, crashing wrecks and burning debris. The
// game terrain creates the manager when its file loads, ages and draws it once per view (so marks
// age once per view) and destroys it with itself. All marks are drawn in one batch with one
// material; instead of a cap on their number, the batch's size speeds up their ageing.
//
// Invariants: both counters are the sum of the live marks' batch counts; the list is newest first.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoVector.h"

class Decal;
class KedoCamera;
class KedoMaterial;

class DecalManager {
public:
    // Below this count nothing ages; above kFastAgeCount marks age three times as fast.
    static constexpr int kAgeCount = 20;
    static constexpr int kFastAgeCount = 200;

    // A mark of that radius in metres at the point; dropped silently away from the ground.
    static void AddScorchMark(const KedoVector3& point, float size);
    // Starts and ends the decals of a loaded terrain.
    static void Create();
    static void Destroy();
    // Ages the decals by a frame step; draws them for a camera.
    static void Update(float step);
    static void Render(KedoCamera* camera);

    static int GetVertexCount() { return mVertexCount; }
    static int GetIndexCount() { return mIndexCount; }
    static const KedoVisList<Decal*>* GetList() { return mList; }

private:
    static void MakeMaterial();

    static KedoVisList<Decal*>* mList;
    static KedoMaterial* mMaterial;
    static int mVertexCount;
    static int mIndexCount;
};
