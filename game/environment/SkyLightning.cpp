/*
 * Storage for the strike list, which starts empty with null entries.
 */
#include "game/environment/SkyLightning.h"

KedoObject* SkyLightning::targetList[SkyLightning::kMaxTargets] = {};
int SkyLightning::targetCount = 0;
