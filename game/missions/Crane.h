// The one scripted crane of a mission: a crane object whose turntable ("claw_rotate") turns its arm
// toward the next point of a path, whose trolley ("claw_move") runs out along the arm over the point,
// and whose hook ("claw_root") drops to just above the ground, may leave an object of a named class
// there, waits and is hauled back up; then the next point, round the path for ever. A cable is drawn
// from the trolley down to the hook.
//
// A crane object without any of the three parts, or a path without points, leaves the crane inert.
#pragma once

#include "engine/core/KedoVector.h"

class GameObject;
class KedoCamera;
class KedoObject;
class KedoParticleCache;
class Path;

class Crane {
public:
    // Starts (or restarts) the cycle with this crane, path and class of the object left under the hook.
    static void Initialize(GameObject* crane, Path* path, const char* className);
    static void Update(float step);
    static void Render(KedoCamera* camera);
    static void Release();

    static constexpr float kDropSpeed = -250.0f;
    static constexpr float kRiseSpeed = 12.0f;
    static constexpr float kHookClearance = 70.0f;
    static constexpr float kPause = 4.0f;

    static int sCraneHandle;
    static KedoObject* sRotateObj;
    static KedoObject* sTransObj;
    static KedoObject* sRootObj;
    static Path* sPath;
    static KedoParticleCache* sCache;
    static char sExplosionName[80];
    static int sState;
    static int sPathIndex;
    static KedoVector3 sTargetPos;
    static float sBeginPauseTime;
    static float sDropSpeed;
    static float sBeginY;
};
