#include "game/ai/records/AIFeature.h"

#include "game/ai/RvAI.h"
#include "game/app/GameFeature.h"

void AIFeature::Install() {
    GameFeature::PostLoadAdd(kHookKey, PostLoad);
}

void AIFeature::PostLoad() {
    gResetAlliances();
}
