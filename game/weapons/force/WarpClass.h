// The class of the warp power (label "warp"): a use slows the whole world, ramping the global time
// scale down from normal speed to 1/"timeScale" over "startTime", holding it for "loopTime" and
// ramping it back over "finishTime" (all in simulated seconds).
#pragma once

#include "game/weapons/force/ForceClass.h"

class WarpClass : public ForceClass {
public:
    KEDO_TYPE(WarpClass, ForceClass)

    explicit WarpClass(const char* label) : ForceClass(label) {}
    WarpClass(const char* name, const WarpClass& prototype, const KedoFile& file);

    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override;

    float fireDelay = 0.0f;
    float timeScale = 1.0f;
    float startTime = 0.0f;
    float loopTime = 0.0f;
    float finishTime = 0.0f;
};

extern WarpClass gWarp;
