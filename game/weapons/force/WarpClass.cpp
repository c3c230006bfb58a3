/*
 * Builds warp classes from a prototype, with gWarp as one to start from, and hands the resulting
 * times and scale to a WarpPhysics on the mesh object.
 */
#include "game/weapons/force/WarpClass.h"

#include "engine/core/KedoFile.h"
#include "game/objects/model/GameObject.h"
#include "game/weapons/force/WarpPhysics.h"

KEDO_TYPE_DEFINE(WarpClass);

WarpClass gWarp("warp");

WarpClass::WarpClass(const char* name, const WarpClass& p, const KedoFile& file)
    : ForceClass(name, p, file), fireDelay(p.fireDelay), timeScale(p.timeScale), startTime(p.startTime),
      loopTime(p.loopTime), finishTime(p.finishTime) {
    struct {
        const char* key;
        float* value;
    } const keys[] = {{"fireDelay", &fireDelay},
                      {"timeScale", &timeScale},
                      {"startTime", &startTime},
                      {"loopTime", &loopTime},
                      {"finishTime", &finishTime}};
    // The values already hold the prototype's settings, so a key the file leaves out stays
    // inherited.
    for (const auto& k : keys) file.ReadSectionToken("[Physics]", k.key, " = %f", k.value);
    // Created after the loop so that it is given the final values.
    if (GameObject* object = GetMesh()) ReplaceTemplateBehaviour(new (true) WarpPhysics(object, *this));
}

GameObjectClass* WarpClass::CreateInstance(const char* name, const KedoFile& file) const {
    return new WarpClass(name, *this, file);
}
